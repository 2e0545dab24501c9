/*
 * Keeps a play list of decimal text entries and the current position in it, and converts the list
 * to and from file text. Entries are turned into numbers only when a key is needed, all through
 * ProgramKey, so matching ignores differences such as leading zeros. List, index and active flag
 * are references to the owner's fields, so each change is seen there at once.
 */
#include "player/program.h"

#include <charconv>

#include "platform/text.h"

namespace tw {

std::optional<int32_t> ProgramKey(std::string_view entry) {
  const std::string trimmed = Trim(entry);
  if (trimmed.empty()) return std::nullopt;
  int32_t key = 0;
  const char* first = trimmed.data();
  const char* last = first + trimmed.size();
  const auto [end, ec] = std::from_chars(first, last, key);
  // Rejects overflow through ec and trailing characters through end, so "12a" is no key, while
  // "-5" is one.
  if (ec != std::errc() || end != last) return std::nullopt;
  return key;
}

std::vector<std::string>& TProgram::Entries() {
  if (!list_) list_.emplace();
  return *list_;
}

int32_t TProgram::KeyAt(int index) const {
  if (index < 0 || index >= Count()) return -1;
  return ProgramKey((*list_)[static_cast<size_t>(index)]).value_or(-1);
}

int TProgram::RemoveFromProgram(int32_t key) {
  if (!list_) return 0;
  int removed = 0;
  // Going backward keeps the unvisited positions valid after an erase. With 5,7,5,9, index 2 and
  // key 5, the index drops to 1, then 0, on the 7, and a forward step reaches the 9.
  for (int i = Count() - 1; i >= 0; --i) {
    if (ProgramKey((*list_)[static_cast<size_t>(i)]) != key) continue;
    list_->erase(list_->begin() + i);
    if (i <= index_) --index_;
    ++removed;
  }
  return removed;
}

int TProgram::InsertAtProgramTop(const std::vector<std::string>& keys) {
  auto& entries = Entries();
  entries.insert(entries.begin(), keys.begin(), keys.end());
  return Count();
}

int TProgram::AppendToProgram(const std::vector<std::string>& keys) {
  auto& entries = Entries();
  entries.insert(entries.end(), keys.begin(), keys.end());
  return Count();
}

void TProgram::Erase() {
  if (list_) list_->clear();
  active_ = false;
}

bool TProgram::Step(bool forward, bool looping) {
  const int count = Count();
  if (count == 0) return false;
  bool endReached = false;
  if (forward) {
    ++index_;
    if (index_ >= count && !looping) endReached = true;
    // Wraps even when the end is reported. The range test also catches an index left over from a
    // longer list, and -1 steps to 0.
    if (index_ >= count || index_ < 0) index_ = 0;
  } else {
    --index_;
    if (index_ < 0 || index_ >= count) index_ = count - 1;
  }
  return endReached;
}

void TProgram::Shuffle(std::mt19937& random) {
  if (Empty()) return;
  const std::optional<int32_t> firstKey = ProgramKey(list_->front());
  std::vector<std::string> pool(list_->rbegin(), list_->rend());
  std::vector<std::string> result;
  result.reserve(pool.size());
  // Draws without replacement; the last entry needs no draw.
  while (pool.size() > 1) {
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    const size_t at = pick(random);
    result.push_back(std::move(pool[at]));
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
  }
  result.push_back(std::move(pool.front()));
  *list_ = std::move(result);
  if (list_->size() >= 2 && firstKey && ProgramKey(list_->front()) == firstKey) {
    (*list_)[0] = std::move((*list_)[1]);
    (*list_)[1] = std::to_string(*firstKey);
  }
}

std::string FormatProgramFile(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) text += entry + "\r\n";
  return text;
}

std::vector<std::string> ParseProgramFile(std::string_view text,
                                          const std::function<bool(int32_t)>& keyExists) {
  std::vector<std::string> entries;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::optional<int32_t> key = ProgramKey(text.substr(pos, end - pos));
    // Must precede the continue, or a skipped line would be read forever.
    pos = end + 1;
    if (!key || (keyExists && !keyExists(*key))) continue;
    entries.push_back(std::to_string(*key));
  }
  return entries;
}

}  // namespace tw
