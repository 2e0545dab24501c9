// Group commits: a scan imports thousands of tunes, and waiting for the disk twice for each of them
// is most of its time. A group waits twice for all of its tunes.
#include <unistd.h>

#include "store/tmydb.h"
#include "store/tmydb_internal.h"

namespace tw {

void TMyDB::BeginGroup() {
  if (!isOpen_ || InGroup()) return;
  groupFirstSlot_ = slotCount_;
  groupDaxSize_ = daxSize_;
  groupBytes_.clear();
}

void TMyDB::CommitGroup() {
  if (!InGroup()) return;
  const int32_t first = groupFirstSlot_;
  const uint64_t daxSize = groupDaxSize_;
  groupFirstSlot_ = -1;
  const int32_t count = slotCount_ - first;
  if (count <= 0 || !isOpen_) {
    groupBytes_.clear();
    return;
  }
  try {
    if (GroupProbe) GroupProbe(GroupPoint::BlobsWritten);
    SyncData(dax_.get(), daxPath_);
    if (GroupProbe) GroupProbe(GroupPoint::BlobsSynced);
    WriteAt(dex_.get(), groupBytes_.data(), static_cast<size_t>(count) * kTuneRecSize,
            static_cast<uint64_t>(first) * kTuneRecSize);
    if (GroupProbe) GroupProbe(GroupPoint::RecordsWritten);
    SyncData(dex_.get(), dexPath_);
  } catch (...) {
    UndoGroup(first, daxSize);
    throw;
  }
  groupBytes_.clear();
}

void TMyDB::UndoGroup(int32_t firstSlot, uint64_t daxSize) {
  // The group's records are its bytes in memory; the file may hold only some of them.
  for (int32_t slot = slotCount_; slot > firstSlot; --slot) {
    const auto* bytes =
        reinterpret_cast<const uint8_t*>(groupBytes_.data()) + static_cast<size_t>(slot - firstSlot - 1) * kTuneRecSize;
    TTuneRec rec;
    Decode(bytes, rec);
    IndexRemove(slot, bytes);
    RemoveFromMainGrid(rec);
    RemoveFromCategoryGrid(rec);
  }
  slotCount_ = firstSlot;
  info_.resize(static_cast<size_t>(firstSlot));
  groupBytes_.clear();
  daxSize_ = daxSize;
  [[maybe_unused]] const int rcDex =
      ::ftruncate(dex_.get(), static_cast<off_t>(static_cast<uint64_t>(firstSlot) * kTuneRecSize));
  [[maybe_unused]] const int rcDax = ::ftruncate(dax_.get(), static_cast<off_t>(daxSize));
}

}  // namespace tw
