// Packing: the live slots and their blobs are written to two temporaries, which are synced and then
// renamed over the store files. The store files are never removed first, so a crash at any moment
// leaves either the old pair or the new one (Open finishes a pack that got past its first rename).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/bytes.h"
#include "platform/fileio.h"
#include "store/tmydb.h"
#include "store/tmydb_internal.h"

namespace tw {

namespace {

// Records are written in runs of this many.
constexpr size_t kRecordRun = 512;
// Writeback of the new data file is started every this many bytes, so the final sync has little
// left to do.
constexpr uint64_t kWritebackStep = uint64_t{64} << 20;

// Copies blobs to the end of the new data file. Blobs that lie side by side in the old file go in
// one kernel copy; writeback of the new file starts as it grows, so the final sync is short.
class BlobMover {
 public:
  BlobMover(int from, int to) : from_(from), to_(to) {}

  // Queues a blob; returns its offset in the new file.
  uint64_t Add(uint64_t offset, uint64_t length) {
    if (pending_ > 0 && offset != pendingFrom_ + pending_) Flush();
    if (pending_ == 0) pendingFrom_ = offset;
    pending_ += length;
    const uint64_t at = out_;
    out_ += length;
    return at;
  }

  void Flush() {
    if (pending_ == 0) return;
    CopyRange(from_, pendingFrom_, to_, out_ - pending_, pending_);
    pending_ = 0;
    if (out_ - writebackFrom_ < kWritebackStep) return;
    ::sync_file_range(to_, static_cast<off_t>(writebackFrom_), static_cast<off_t>(out_ - writebackFrom_),
                      SYNC_FILE_RANGE_WRITE);
    writebackFrom_ = out_;
  }

 private:
  int from_;
  int to_;
  uint64_t pendingFrom_ = 0;
  uint64_t pending_ = 0;
  uint64_t out_ = 0;
  uint64_t writebackFrom_ = 0;
};

StoreFd CreateTemporary(const std::string& path) {
  StoreFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.valid()) throw StoreError("Cannot create " + path + ": " + ErrnoText(errno));
  // Renamed over the store file later, it keeps the store locked without a gap.
  if (!TryLockExclusive(fd.get())) throw StoreError("Cannot lock " + path);
  return fd;
}

void RemoveTemporaries(const std::string& infoTemp, const std::string& dataTemp) {
  // DataTemp.bak first: alone it would read as a committed pack.
  ::unlink(dataTemp.c_str());
  SyncDirectory(ExtractFilePath(dataTemp));
  ::unlink(infoTemp.c_str());
}

}  // namespace

void TMyDB::Notify(PackPoint point) const {
  if (PackProbe) PackProbe(point);
}

void TMyDB::ShowPlain(const std::string& text) {
  if (MessageBox) MessageBox->ShowMessage(text);
}

bool TMyDB::PackHasRoom() {
  const uint64_t needed = FileSizeOf(dex_.get()) + FileSizeOf(dax_.get());
  const uint64_t free = FreeSpaceProbe ? FreeSpaceProbe(folder_) : FreeSpaceOf(folder_);
  // 1.25 x needed > free, in whole numbers.
  if (needed * 5 <= free * 4) return true;
  if (MessageBox) {
    MessageBox->ShowMessageDlg("Insufficient free space on " + MountPointOf(folder_) +
                                   " to pack database!\r\n\r\nNo data has been lost, but you should clear some "
                                   "space on your system after Tunewright closes.",
                               MsgDlgType::Error, kButtonsOK, 0);
  }
  return false;
}

bool TMyDB::PackBlobsInRange() {
  uint64_t packedSize = 0;
  for (int32_t slot = 1; slot <= slotCount_; ++slot) {
    if (!SlotLive(slot)) continue;
    const SlotInfo& info = info_[static_cast<size_t>(slot - 1)];
    const int64_t offset = info.blobOffset;
    const int64_t length = info.blobLength;
    const bool inside = offset >= 0 && length >= 0 && static_cast<uint64_t>(offset + length) <= daxSize_;
    // Records of a damaged store may share blobs; the new offsets must still fit 32 bits.
    if (inside) packedSize += static_cast<uint64_t>(length);
    if (inside && packedSize <= static_cast<uint64_t>(INT32_MAX)) continue;
    TTuneRec rec;
    ReadRec(rec, slot);
    const std::string problem = inside ? "would lie beyond 2 GiB in the packed " + daxPath_
                                       : "lies beyond the end of " + daxPath_;
    if (MessageBox) {
      MessageBox->ShowMessageDlg("Cannot pack database: the data of \"" + rec.Title + "\" (key " +
                                     std::to_string(rec.TuneKey) + ") " + problem + ".\r\n\r\nNo data has been lost.",
                                 MsgDlgType::Error, kButtonsOK, 0);
    }
    return false;
  }
  return true;
}

void TMyDB::PackWriteTemporaries(const std::string& infoTemp, const std::string& dataTemp, StoreFd& info,
                                 StoreFd& data, int32_t& keptCount) {
  info = CreateTemporary(infoTemp);
  // InfoTemp.bak is on disk before DataTemp.bak exists (see FinishInterruptedPack).
  SyncDirectory(folder_);
  data = CreateTemporary(dataTemp);
  Notify(PackPoint::TemporariesCreated);

  std::unique_ptr<uint8_t[]> run(new uint8_t[kRecordRun * kTuneRecSize]);
  size_t inRun = 0;
  uint64_t recordsOut = 0;
  const auto flushRun = [&] {
    WriteAt(info.get(), run.get(), inRun * kTuneRecSize, recordsOut);
    recordsOut += inRun * kTuneRecSize;
    inRun = 0;
  };
  // The records come in runs as well, the deleted ones read and passed over.
  std::unique_ptr<uint8_t[]> in(new uint8_t[kRecordRun * kTuneRecSize]);
  int32_t inFirst = 0;  // the first slot of the run in `in`; 0: none yet
  BlobMover mover(dax_.get(), data.get());
  for (int32_t slot = 1; slot <= slotCount_; ++slot) {
    if (SlotLive(slot)) {
      if (inFirst == 0 || slot >= inFirst + static_cast<int32_t>(kRecordRun)) {
        inFirst = slot;
        ReadSlots(slot, std::min(kRecordRun, static_cast<size_t>(slotCount_ - slot + 1)), in.get());
      }
      uint8_t* rec = run.get() + inRun * kTuneRecSize;
      std::memcpy(rec, in.get() + static_cast<size_t>(slot - inFirst) * kTuneRecSize, kTuneRecSize);
      const uint64_t at = mover.Add(static_cast<uint64_t>(GetI32LE(rec + store_layout::kBlobOffsetAt)),
                                    static_cast<uint64_t>(GetI32LE(rec + store_layout::kBlobLengthAt)));
      PutI32LE(rec + store_layout::kBlobOffsetAt, static_cast<int32_t>(at));
      ++keptCount;
      if (++inRun == kRecordRun) flushRun();
    }
    if (MainWindow) MainWindow->SetProgressPosition(slot);
  }
  mover.Flush();
  if (inRun > 0) flushRun();
  Notify(PackPoint::BlobsCopied);
  SyncData(info.get(), infoTemp);
  SyncData(data.get(), dataTemp);
  Notify(PackPoint::TemporariesSynced);
}

bool TMyDB::PackCommit(const std::string& infoTemp, const std::string& dataTemp, StoreFd& info,
                       StoreFd& data) {
  if (::rename(infoTemp.c_str(), dexPath_.c_str()) != 0) {
    ShowPlain("could not rename infotempfile");
    RemoveTemporaries(infoTemp, dataTemp);
    return false;
  }
  SyncDirectory(folder_);
  Notify(PackPoint::RecordFileReplaced);
  const bool renamed = ::rename(dataTemp.c_str(), daxPath_.c_str()) == 0;
  if (renamed) {
    SyncDirectory(folder_);
    Notify(PackPoint::DataFileReplaced);
  } else {
    // The next Open finishes the pack from DataTemp.bak.
    ShowPlain("could not rename datatempfile");
  }
  // The slots in memory describe the old files: the store is done.
  Close();
  info.reset();
  data.reset();
  return renamed;
}

void TMyDB::Pack(int32_t& deletedCount, int32_t& keptCount) {
  deletedCount = 0;
  keptCount = slotCount_;
  if (!isOpen_ || (!hasDeleted_ && !unusedTail_)) return;
  if (!PackHasRoom() || !PackBlobsInRange()) return;
  const std::string infoTemp = folder_ + kInfoTempName;
  const std::string dataTemp = folder_ + kDataTempName;
  const int32_t slotCount = slotCount_;
  keptCount = 0;
  SetStatus("Packing database...");
  if (MainWindow) {
    MainWindow->SetProgressRange(0, slotCount);
    MainWindow->SetProgressPosition(0);
    MainWindow->SetProgressVisible(true);
  }
  StoreFd info;
  StoreFd data;
  try {
    PackWriteTemporaries(infoTemp, dataTemp, info, data, keptCount);
  } catch (...) {
    data.reset();
    info.reset();
    RemoveTemporaries(infoTemp, dataTemp);
    keptCount = slotCount;
    EndProgress();
    SetStatus("Error packing!");
    throw;
  }
  deletedCount = slotCount - keptCount;
  const bool packed = PackCommit(infoTemp, dataTemp, info, data);
  EndProgress();
  SetStatus(packed ? "Done" : "Error packing!");
}

}  // namespace tw
