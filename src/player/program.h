#pragma once
// The program (play list): tune keys as decimal text in play order, the index of the current title
// and whether a program is being played. The fields live with the main window's core; TProgram works
// on them in place so every part of the program sees one list.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

using ProgramList = std::optional<std::vector<std::string>>;

// The key of an entry: trimmed and read as a decimal integer; nullopt when it is not one.
std::optional<int32_t> ProgramKey(std::string_view entry);

// The three fields, for owners that keep them together (tests, the play-list window's checks).
struct ProgramFields {
  ProgramList list;
  int index = -1;
  bool active = false;
};

class TProgram {
 public:
  TProgram(ProgramList& list, int& index, bool& active) : list_(list), index_(index), active_(active) {}
  explicit TProgram(ProgramFields& f) : TProgram(f.list, f.index, f.active) {}

  // A list that does not exist yet counts as empty.
  int Count() const { return list_ ? static_cast<int>(list_->size()) : 0; }
  bool Empty() const { return Count() == 0; }
  // The list, created when it does not exist yet.
  std::vector<std::string>& Entries();
  const std::vector<std::string>* EntriesOrNull() const { return list_ ? &*list_ : nullptr; }
  int Index() const { return index_; }
  void SetIndex(int index) { index_ = index; }
  bool Active() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  // The key of the entry at the index; -1 when the index is outside the list or the entry no key.
  int32_t KeyAt(int index) const;

  // Removes every occurrence of the key, from the last entry to the first; each removal at or below
  // the index moves the index back by one, so the position stays on the same title (or, for the
  // current title, on the one before it). Returns the number removed.
  int RemoveFromProgram(int32_t key);
  // The keys go to the top in their order, ahead of the old entries. Returns the new count.
  int InsertAtProgramTop(const std::vector<std::string>& keys);
  // The keys join the end in their order. Returns the new count.
  int AppendToProgram(const std::vector<std::string>& keys);
  // Erases the program: no titles, not active. The index keeps its value.
  void Erase();
  // Moves the index one title on; true when going forward passed the end without looping. Going
  // backward from the first title reaches the last, looping or not. Nothing for an empty list.
  bool Step(bool forward, bool looping);
  // A random order in which the title that was first is not first (unless every entry is its key).
  void Shuffle(std::mt19937& random);

 private:
  ProgramList& list_;
  int& index_;
  bool& active_;
};

// "LastPlayList.txt": one entry per line, each ended by CR LF.
std::string FormatProgramFile(const std::vector<std::string>& entries);
// The entries of a saved program: lines that are not keys are skipped, and keys that keyExists
// refuses (tunes no longer in the store) are dropped. An empty keyExists keeps every key.
std::vector<std::string> ParseProgramFile(std::string_view text,
                                          const std::function<bool(int32_t)>& keyExists);

}  // namespace tw
