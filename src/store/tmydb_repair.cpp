// What Open does about a store that a crash or a copy left short: a record cut at the end of the
// record file is kept in the backup folder and then removed (an append that never finished, or a
// damaged copy: either way the user keeps the bytes), and tunes whose data lies past the end of the
// data file are named, since they stay listed but cannot be played.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/fileio.h"
#include "store/tmydb.h"

namespace tw {

namespace {

// Titles named in a notice; more are counted, not listed.
constexpr size_t kNamedTitles = 20;

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
  return text.data();
}

// A new file that no earlier backup has: stem + ext, else stem + "-2" + ext, ...
StoreFd CreateUnique(const std::string& stem, const std::string& ext, std::string& path) {
  for (int n = 1; n < 1000; ++n) {
    path = stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ext;
    StoreFd fd = OpenReadWrite(path, true, true);
    if (fd.valid()) return fd;
    if (errno != EEXIST) throw StoreError("Cannot create " + path + ": " + ErrnoText(errno));
  }
  throw StoreError("Cannot create " + path + ": too many backups of that name");
}

// Removes the copies made so far unless the repair got through.
struct CopiesGuard {
  std::vector<std::string> paths;
  bool kept = false;
  ~CopiesGuard() {
    if (!kept) {
      for (const std::string& p : paths) ::unlink(p.c_str());
    }
  }
};

}  // namespace

void TMyDB::RepairCutRecord(uint64_t cutBytes, uint64_t usedEnd) {
  const uint64_t wholeSize = static_cast<uint64_t>(slotCount_) * kTuneRecSize;
  // The cut record's blob was appended last, so it lies past every whole record's data.
  const uint64_t tail = daxSize_ > usedEnd ? daxSize_ - usedEnd : 0;
  std::string folder = BackUpDir;
  if (folder.back() != '/') folder += '/';
  if (!ForceDirectories(folder)) throw StoreError("Cannot create " + folder + ": " + ErrnoText(errno));
  const std::string stem = folder + baseName_ + "-cut-" + TimeStamp();
  // The cut record is less than one record long; what it still tells of itself names it below.
  std::vector<uint8_t> bytes(kTuneRecSize, 0);
  ReadAt(dex_.get(), bytes.data(), static_cast<size_t>(cutBytes), wholeSize);
  CopiesGuard copies;
  std::string dexCopy;
  std::string daxCopy;
  {
    StoreFd out = CreateUnique(stem, ".dex", dexCopy);
    copies.paths.push_back(dexCopy);
    WriteAt(out.get(), bytes.data(), static_cast<size_t>(cutBytes), 0);
    SyncData(out.get(), dexCopy);
  }
  if (tail > 0) {
    StoreFd out = CreateUnique(stem, ".dax", daxCopy);
    copies.paths.push_back(daxCopy);
    CopyRange(dax_.get(), usedEnd, out.get(), 0, tail);
    SyncData(out.get(), daxCopy);
  }
  SyncDirectory(folder);
  if (::ftruncate(dex_.get(), static_cast<off_t>(wholeSize)) != 0) {
    throw StoreError("Cannot repair " + dexPath_ + ": " + ErrnoText(errno));
  }
  SyncData(dex_.get(), dexPath_);
  copies.kept = true;

  TTuneRec rec;
  Decode(bytes.data(), rec);  // the bytes past the cut read as zeros
  std::string notice = "The last record of " + dexPath_ + " was cut short (" + std::to_string(cutBytes) +
                       " of " + std::to_string(kTuneRecSize) + " bytes) and has been removed";
  if (!rec.Title.empty()) notice += ": the title \"" + rec.Title + "\"";
  notice += ". Its bytes are kept in " + dexCopy;
  if (tail > 0) {
    notice +=
        ", and the " + std::to_string(tail) + " bytes of tune data after the last whole record in " + daxCopy;
  }
  openNotice_ = notice + ".";
}

void TMyDB::NoteMissingData() {
  std::vector<std::string> titles;
  size_t missing = 0;
  for (int32_t slot = 1; slot <= slotCount_; ++slot) {
    const SlotInfo& info = info_[static_cast<size_t>(slot - 1)];
    if (!info.live || uint64_t(uint32_t(info.blobOffset)) + uint32_t(info.blobLength) <= daxSize_) continue;
    if (++missing > kNamedTitles) continue;
    TTuneRec rec;
    ReadRec(rec, slot);
    titles.push_back("\"" + rec.Title + "\"");
  }
  if (missing == 0) return;
  std::string text = daxPath_ + " ends before the data of " + std::to_string(missing) +
                     (missing == 1 ? " title" : " titles") +
                     ", which stay listed but cannot be played or saved: ";
  for (size_t i = 0; i < titles.size(); ++i) text += (i ? ", " : "") + titles[i];
  if (missing > titles.size()) text += " and " + std::to_string(missing - titles.size()) + " more";
  text += ".";
  if (!openNotice_.empty()) openNotice_ += "\n\n";
  openNotice_ += text;
}

}  // namespace tw
