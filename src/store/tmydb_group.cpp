// Group commits: a scan imports thousands of tunes, and waiting for the disk twice for each of them
// is most of its time. A group waits twice for all of its tunes.
#include <unistd.h>

#include "store/tmydb.h"

namespace tw {

void TMyDB::BeginGroup() {
  if (!isOpen_ || InGroup()) return;
  groupFirstSlot_ = slotCount_;
  groupDaxSize_ = daxSize_;
}

void TMyDB::CommitGroup() {
  if (!InGroup()) return;
  const int32_t first = groupFirstSlot_;
  const uint64_t daxSize = groupDaxSize_;
  groupFirstSlot_ = -1;
  const int32_t count = slotCount_ - first;
  if (count <= 0 || !isOpen_) return;
  try {
    if (GroupProbe) GroupProbe(GroupPoint::BlobsWritten);
    SyncData(dax_.get(), daxPath_);
    if (GroupProbe) GroupProbe(GroupPoint::BlobsSynced);
    WriteAt(dex_.get(), SlotBytes(first + 1), static_cast<size_t>(count) * kTuneRecSize,
            static_cast<uint64_t>(first) * kTuneRecSize);
    if (GroupProbe) GroupProbe(GroupPoint::RecordsWritten);
    SyncData(dex_.get(), dexPath_);
  } catch (...) {
    UndoGroup(first, daxSize);
    throw;
  }
}

void TMyDB::UndoGroup(int32_t firstSlot, uint64_t daxSize) {
  for (int32_t slot = slotCount_; slot > firstSlot; --slot) {
    TTuneRec rec;
    Decode(SlotBytes(slot), rec);
    IndexRemove(slot);
    RemoveFromMainGrid(rec);
    RemoveFromCategoryGrid(rec);
  }
  slotCount_ = firstSlot;
  daxSize_ = daxSize;
  [[maybe_unused]] const int rcDex =
      ::ftruncate(dex_.get(), static_cast<off_t>(static_cast<uint64_t>(firstSlot) * kTuneRecSize));
  [[maybe_unused]] const int rcDax = ::ftruncate(dax_.get(), static_cast<off_t>(daxSize));
}

}  // namespace tw
