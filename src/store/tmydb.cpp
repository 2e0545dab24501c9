/*
 * Opens and locks the two store files, loads a short summary of each record, and does the lookups,
 * appends, rewrites and deletes. Outside a group, a change goes to disk before memory: the blob,
 * then the record pointing at it, then info_, keyIndex_ and origins_, and the grids last. A slot
 * number, counted from 1, fixes both the record's place in the file and its entry in info_. While
 * a group is open, its new records wait in groupBytes_, and ReadSlots hides the difference from
 * callers. Bulk edits run inside a DeferredSync and call FlushRecords once it has ended.
 */
#include "store/tmydb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "platform/fileio.h"
#include "platform/text.h"
#include "store/duration.h"
#include "store/recordfile.h"
#include "store/tmydb_internal.h"

namespace tw {

namespace {

// Ties on the key are broken by slot, so each entry has one exact place. FindRecNo and IndexRemove
// both search by this order, and the index must stay sorted by it.
bool IndexLess(const TIndexRec& a, const TIndexRec& b) {
  return a.Key != b.Key ? a.Key < b.Key : a.RecNo < b.RecNo;
}

// Compares device and inode, because a descriptor stays attached to its old file after another
// file is renamed over the path.
bool NamesSameFile(int fd, const std::string& path) {
  struct stat byFd;
  struct stat byPath;
  return ::fstat(fd, &byFd) == 0 && ::stat(path.c_str(), &byPath) == 0 && byFd.st_dev == byPath.st_dev &&
         byFd.st_ino == byPath.st_ino;
}

std::string CurrentFolder() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) + "/" : std::string("./");
}

}  // namespace

// The origin index reads a slot's origin back through this callback. It captures this, which stays
// valid because the class cannot be copied or moved.
TMyDB::TMyDB() : origins_([this](int32_t slot) { return StoredOrigin(slot); }) {}

TMyDB::~TMyDB() { Close(); }

// Whenever a record's bytes change, its info_ entry must be rebuilt from them, as WriteRec does,
// or the scans by category and artist would use old values.
TMyDB::SlotInfo TMyDB::InfoOf(const uint8_t* bytes) {
  SlotInfo info;
  info.key = GetI32LE(bytes + store_layout::kTuneKeyAt);
  info.category = GetI32LE(bytes + store_layout::kCategoryKeyAt);
  info.artist = GetI32LE(bytes + store_layout::kArtistKeyAt);
  info.blobOffset = GetI32LE(bytes + store_layout::kBlobOffsetAt);
  info.blobLength = GetI32LE(bytes + store_layout::kBlobLengthAt);
  info.live = bytes[store_layout::kLiveAt] != 0;
  return info;
}

void TMyDB::ReadSlots(int32_t first, size_t count, uint8_t* out) const {
  // The open group's records are not in the file until its commit.
  const int32_t inFile = InGroup() ? groupFirstSlot_ : slotCount_;
  // Counts how many of the wanted slots lie in the file; the rest come from groupBytes_. With
  // groupFirstSlot_ 10, first 9 and count 4, slots 9 and 10 are read from the file and 11 and 12
  // are copied from memory.
  const size_t fromFile = first > inFile ? 0 : std::min(count, static_cast<size_t>(inFile - first + 1));
  if (fromFile > 0) {
    ReadAt(dex_.get(), out, fromFile * kTuneRecSize, static_cast<uint64_t>(first - 1) * kTuneRecSize);
  }
  if (fromFile < count) {
    // In that example the place is (9 - 1 - 10) + 2 = 0, the group's first record. The negative
    // middle value wraps as size_t and the addition wraps it back.
    const size_t at = static_cast<size_t>(first - 1 - groupFirstSlot_) + fromFile;
    std::memcpy(out + fromFile * kTuneRecSize, groupBytes_.data() + at * kTuneRecSize,
                (count - fromFile) * kTuneRecSize);
  }
}

// An origin as every reader of the record sees it: bytes that are not valid UTF-8 (files written by
// the Windows version, or a file name that is not UTF-8) read as Windows-1252.
std::string_view TMyDB::OriginOf(const uint8_t* bytes, std::string& scratch) {
  const uint8_t* field = bytes + store_layout::kOriginAt;
  // The field holds a length byte followed by the text. The result points into bytes or into
  // scratch, so both must outlive it.
  const std::string_view text(reinterpret_cast<const char*>(field + 1), std::min<size_t>(field[0], kOriginLen));
  if (IsValidUtf8(text)) return text;
  scratch = DecodeStoredText(text);
  return scratch;
}

std::string_view TMyDB::StoredOrigin(int32_t slot) const {
  uint8_t bytes[kTuneRecSize];
  ReadSlots(slot, 1, bytes);
  // The text is copied because bytes is local to this call. The returned view holds only until the
  // next call, which overwrites originScratch_.
  originScratch_ = std::string(OriginOf(bytes, originScratch_));
  return originScratch_;
}

void TMyDB::Open(const std::string& pathAndBaseName) {
  // Drops an earlier store and its locks first. The flags below are reset here because Close
  // leaves them as they were.
  Close();
  hasDeleted_ = false;
  unusedTail_ = false;
  openNotice_.clear();
  folder_ = ExtractFilePath(pathAndBaseName);
  if (folder_.empty()) folder_ = CurrentFolder();
  else if (folder_.front() != '/') folder_ = CurrentFolder() + folder_;
  const std::string name = ExtractFileName(pathAndBaseName);
  // For "/music/My.Tunes.dex" the base name is "My" and the record file "/music/My.dex". A name
  // that starts with a dot leaves nothing and becomes "Default".
  baseName_ = name.substr(0, name.find('.'));
  if (baseName_.empty()) baseName_ = "Default";
  dexPath_ = folder_ + baseName_ + ".dex";
  daxPath_ = folder_ + baseName_ + ".dax";
  try {
    OpenFiles();
    LoadSlots();
    NoteMissingData();
  } catch (...) {
    // A failure part way leaves files locked and indexes half filled; Close drops both before the
    // error goes on to the caller.
    Close();
    throw;
  }
  isOpen_ = true;
}

void TMyDB::OpenFiles() {
  const std::string inUse = "The tune store " + dexPath_ + " is in use by another process.";
  const std::string infoTemp = folder_ + kInfoTempName;
  // The lock of the record file guards the store, the pack's recovery included.
  for (int attempt = 0; !dex_.valid(); ++attempt) {
    // Eight rounds are tried, numbered 0 to 7. A round ends without a file when another process
    // replaces or creates it in between, and the next one looks again.
    if (attempt == 8) throw StoreError("Cannot open " + dexPath_ + ": it keeps being replaced");
    StoreFd dex = OpenReadWrite(dexPath_, false);
    if (dex.valid()) {
      if (!TryLockExclusive(dex.get())) throw StoreError(inUse);
      // A pack of another process may have renamed a new file in between the open and the lock.
      if (NamesSameFile(dex.get(), dexPath_)) dex_ = std::move(dex);
      continue;
    }
    // Only a missing file leads on to recovery or creation. Any other error, such as denied
    // access, must not end in a new empty store.
    if (errno != ENOENT) throw StoreError("Cannot open " + dexPath_ + ": " + ErrnoText(errno));
    // Older versions removed the store files before renaming the pack's temporaries: a record file
    // that is missing beside InfoTemp.bak is that pack, committed; finish it.
    StoreFd info = OpenReadWrite(infoTemp, false);
    if (info.valid()) {
      if (!TryLockExclusive(info.get())) throw StoreError(inUse);
      if (::rename(infoTemp.c_str(), dexPath_.c_str()) != 0) {
        throw StoreError("Cannot rename " + infoTemp + ": " + ErrnoText(errno));
      }
      SyncDirectory(folder_);
      dex_ = std::move(info);
      continue;
    }
    StoreFd created = OpenReadWrite(dexPath_, true, true);
    if (!created.valid()) {
      // Another process created the file after the open above failed, so go round again and open
      // that one.
      if (errno == EEXIST) continue;
      throw StoreError("Cannot create " + dexPath_ + ": " + ErrnoText(errno));
    }
    if (!TryLockExclusive(created.get())) throw StoreError(inUse);
    SyncDirectory(folder_);
    dex_ = std::move(created);
  }
  // This may change both store files, so it must come after the lock on the record file and before
  // the data file is opened.
  FinishInterruptedPack(folder_, daxPath_);
  dax_ = OpenReadWriteOrThrow(daxPath_, true);
  if (!TryLockExclusive(dax_.get())) throw StoreError(inUse);
}

void TMyDB::LoadSlots() {
  const uint64_t size = FileSizeOf(dex_.get());
  if (size > kMaxRecordFileSize) throw StoreError(dexPath_ + " is too large to be a tune store");
  // Only whole records count: 1400 bytes at 672 each give 2 slots and 56 bytes left over, which go
  // to the repair below.
  const size_t count = static_cast<size_t>(size / kTuneRecSize);
  slotCount_ = static_cast<int32_t>(count);
  daxSize_ = FileSizeOf(dax_.get());
  info_.reserve(count);
  keyIndex_.reserve(count);
  origins_.Reserve(count);
  // Read in runs: only what the store keeps of each slot stays in memory. A run's buffer is small:
  // fresh pages cost more than the reads, more so on a virtual machine.
  constexpr size_t kRun = 1024;
  std::vector<uint8_t> run(std::min(count, kRun) * kTuneRecSize);
  std::string scratch;
  uint64_t usedEnd = 0;
  // For 2500 slots the runs hold 1024, 1024 and 452 records.
  for (size_t first = 0; first < count; first += kRun) {
    const size_t n = std::min(kRun, count - first);
    ReadAt(dex_.get(), run.data(), n * kTuneRecSize, first * kTuneRecSize);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* p = run.data() + i * kTuneRecSize;
      const auto slot = static_cast<int32_t>(first + i + 1);
      const SlotInfo& info = info_.emplace_back(InfoOf(p));
      if (info.live) {
        keyIndex_.push_back(TIndexRec{slot, info.key});
        // Only live slots enter the indexes, so a deleted tune is neither found by key nor taken
        // for a duplicate.
        origins_.Insert(slot, OriginOf(p, scratch));
      } else {
        hasDeleted_ = true;
      }
      // Added in 64 bits, since two large 32-bit values could overflow. Deleted slots count too:
      // their blobs stay in the data file until a pack.
      const int64_t end = int64_t{info.blobOffset} + info.blobLength;
      if (end > 0) usedEnd = std::max(usedEnd, static_cast<uint64_t>(end));
    }
  }
  // A run killed while appending leaves a blob whose record never reached the record file: bytes
  // that no record holds, which the pack at the end of the run gives back.
  unusedTail_ = daxSize_ > usedEnd;
  if (size % kTuneRecSize != 0 && !BackUpDir.empty()) RepairCutRecord(size % kTuneRecSize, usedEnd);
  // Keys are given in rising order, so the index is usually sorted already.
  if (!std::is_sorted(keyIndex_.begin(), keyIndex_.end(), IndexLess)) {
    std::sort(keyIndex_.begin(), keyIndex_.end(), IndexLess);
  }
}

// Also runs from the destructor, at the start of Open and after a failed Open, so it must work on
// a store that was never opened.
void TMyDB::Close() {
  groupFirstSlot_ = -1;  // an open group is lost with the store, as with a crash
  dax_.reset();
  // Closed after the data file, because this file's lock is the one that guards the store.
  dex_.reset();
  info_.clear();
  info_.shrink_to_fit();
  groupBytes_.clear();
  slotCount_ = 0;
  daxSize_ = 0;
  keyIndex_.clear();
  keyIndex_.shrink_to_fit();
  origins_.Clear();
  isOpen_ = false;
}

bool TMyDB::ReadRec(TTuneRec& rec, int32_t slot) const {
  // Deleted slots are readable on purpose: the delete methods read the record after marking it, to
  // find its grid rows.
  if (slot < 1 || slot > slotCount_) return false;
  uint8_t bytes[kTuneRecSize];
  ReadSlots(slot, 1, bytes);
  Decode(bytes, rec);
  return true;
}

bool TMyDB::ReadByKey(TTuneRec& rec, int32_t key) const {
  const int32_t slot = FindRecNo(key);
  return slot != 0 && ReadRec(rec, slot);
}

int32_t TMyDB::FindRecNo(int32_t key) const {
  // Slot 0 sorts before any real slot, so the search lands on the first entry with this key, the
  // lowest slot if several share it.
  const auto it = std::lower_bound(keyIndex_.begin(), keyIndex_.end(), TIndexRec{0, key}, IndexLess);
  return (it != keyIndex_.end() && it->Key == key) ? it->RecNo : 0;
}

int32_t TMyDB::MaxKey() const { return keyIndex_.empty() ? 0 : keyIndex_.back().Key; }

bool TMyDB::OriginIsCut(std::string_view origin) {
  return CutWhenStored(Trim(origin), kOriginLen);
}

bool TMyDB::FindByOrigin(std::string_view origin, int32_t& key, const OriginFile* file) const {
  key = -1;
  const std::string trimmed = Trim(origin);
  // The candidate as it would read back once stored, as the index holds every stored origin.
  const std::string candidate = StoredForm(trimmed, kOriginLen);
  const bool cut = CutWhenStored(trimmed, kOriginLen);
  std::function<bool(int32_t)> sameFile;
  if (cut) {
    // Two long origins can be cut to the same text, so the text alone proves nothing and the
    // file's size and CRC must decide.
    if (!file) return false;
    sameFile = [this, file](int32_t slot) {
      uint8_t bytes[kTuneRecSize];
      ReadSlots(slot, 1, bytes);
      return GetI32LE(bytes + store_layout::kFileSizeAt) == static_cast<int32_t>(file->size) &&
             static_cast<uint32_t>(GetI32LE(bytes + store_layout::kCrcAt)) == file->crc;
    };
  }
  const int32_t slot = origins_.Find(candidate, sameFile);
  if (slot != 0) key = SlotKey(slot);
  return slot != 0;
}

// Scans the summaries in memory without reading the file. Deleted slots are passed over, so a
// category with only deleted tunes counts as free.
bool TMyDB::CategoryInUse(int32_t categoryKey) const {
  for (int32_t slot = 1; slot <= slotCount_; ++slot) {
    if (SlotLive(slot) && SlotCategory(slot) == categoryKey) return true;
  }
  return false;
}

bool TMyDB::ArtistInUse(int32_t artistKey) const {
  for (int32_t slot = 1; slot <= slotCount_; ++slot) {
    if (SlotLive(slot) && info_[static_cast<size_t>(slot - 1)].artist == artistKey) return true;
  }
  return false;
}

void TMyDB::IndexAdd(int32_t slot, const uint8_t* bytes) {
  const TIndexRec entry{slot, GetI32LE(bytes + store_layout::kTuneKeyAt)};
  // A key above all others goes at the end, so appending tunes in rising key order moves no
  // entries.
  keyIndex_.insert(std::upper_bound(keyIndex_.begin(), keyIndex_.end(), entry, IndexLess), entry);
  std::string scratch;
  origins_.Insert(slot, OriginOf(bytes, scratch));
}

void TMyDB::IndexRemove(int32_t slot, const uint8_t* bytes) {
  // By slot, never by key alone: two live slots may share a key in a damaged store.
  const TIndexRec entry{slot, GetI32LE(bytes + store_layout::kTuneKeyAt)};
  const auto it = std::lower_bound(keyIndex_.begin(), keyIndex_.end(), entry, IndexLess);
  if (it != keyIndex_.end() && it->RecNo == slot && it->Key == entry.Key) keyIndex_.erase(it);
  std::string scratch;
  origins_.Remove(slot, OriginOf(bytes, scratch));
}

void TMyDB::WriteRecordBytes(int32_t slot, const uint8_t* bytes) {
  WriteAt(dex_.get(), bytes, kTuneRecSize, static_cast<uint64_t>(slot - 1) * kTuneRecSize);
  // ReadSlots serves the open group's slots from groupBytes_, so a rewrite must change that copy
  // as well.
  if (InGroup() && slot > groupFirstSlot_) {
    std::memcpy(groupBytes_.data() + static_cast<size_t>(slot - groupFirstSlot_ - 1) * kTuneRecSize, bytes,
                kTuneRecSize);
  }
  if (deferredSyncs_ == 0) SyncData(dex_.get(), dexPath_);
  else recordsDirty_ = true;
}

// Does nothing while a DeferredSync is alive, which is why the bulk methods close its scope before
// calling this.
void TMyDB::FlushRecords() {
  if (deferredSyncs_ == 0 && recordsDirty_ && dex_.valid()) {
    recordsDirty_ = false;
    SyncData(dex_.get(), dexPath_);
  }
}

TTuneRec TMyDB::Append(TTuneRec rec, const std::string& blobFile, bool batch) {
  if (!isOpen_) throw StoreError("The tune store is not open");
  const int fd = ::open(blobFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw StoreError("Cannot open " + blobFile + ": " + ErrnoText(errno));
  StoreFd blob(fd);
  const uint64_t length = FileSizeOf(blob.get());
  // Offsets and lengths in the records are 32-bit.
  if (daxSize_ + length > static_cast<uint64_t>(INT32_MAX)) {
    throw StoreError("Cannot append " + blobFile + ": " + daxPath_ + " would exceed 2 GiB");
  }
  const uint64_t offset = daxSize_;
  try {
    CopyRange(blob.get(), 0, dax_.get(), offset, length);
    // The blob is on disk before any record points at it (a group syncs its blobs at its commit).
    if (!InGroup()) SyncData(dax_.get(), daxPath_);
  } catch (...) {
    // Cuts off the partly written blob, so the data file ends where daxSize_ says it does.
    [[maybe_unused]] const int rc = ::ftruncate(dax_.get(), static_cast<off_t>(offset));
    throw;
  }
  daxSize_ = offset + length;
  rec.Live = true;
  rec.SlotNo = slotCount_ + 1;
  rec.BlobOffset = static_cast<int32_t>(offset);
  rec.BlobLength = static_cast<int32_t>(length);
  uint8_t bytes[kTuneRecSize];
  Encode(rec, bytes);
  try {
    if (!InGroup()) {
      // The record for slot n starts at (n - 1) * 672: with 3 slots present, the fourth goes at
      // byte 2016.
      WriteAt(dex_.get(), bytes, kTuneRecSize, static_cast<uint64_t>(slotCount_) * kTuneRecSize);
      SyncData(dex_.get(), dexPath_);
    }
  } catch (...) {
    [[maybe_unused]] const int rc =
        ::ftruncate(dex_.get(), static_cast<off_t>(static_cast<uint64_t>(slotCount_) * kTuneRecSize));
    throw;
  }
  if (InGroup()) groupBytes_.append(reinterpret_cast<const char*>(bytes), kTuneRecSize);
  // info_ and slotCount_ must include the new slot before IndexAdd, since the origin index can
  // read the slot back through ReadSlots.
  info_.push_back(InfoOf(bytes));
  ++slotCount_;
  IndexAdd(slotCount_, bytes);
  TTuneRec stored;
  // Decoded from the stored bytes, so the grids and the caller see the text as it was kept, with
  // long fields cut.
  Decode(bytes, stored);
  if (MainWindow) MainWindow->MainGrid().AddTuneRow(stored, !batch);
  AddToCategoryGrid(stored, batch);
  if (!batch && CatList) CatList->UpdatePanels();
  return stored;
}

bool TMyDB::WriteRec(TTuneRec& rec, int32_t slot) {
  // A deleted slot stays deleted: bringing it back here would leave it out of the index.
  if (slot < 1 || slot > slotCount_ || !SlotLive(slot)) return false;
  uint8_t stored[kTuneRecSize];
  // The old bytes serve twice: they supply the slot number and blob place, which a caller must not
  // change, and they are what IndexRemove needs to find the old entries.
  ReadSlots(slot, 1, stored);
  rec.Live = true;
  rec.SlotNo = GetI32LE(stored + store_layout::kSlotNoAt);
  rec.BlobOffset = GetI32LE(stored + store_layout::kBlobOffsetAt);
  rec.BlobLength = GetI32LE(stored + store_layout::kBlobLengthAt);
  uint8_t bytes[kTuneRecSize];
  Encode(rec, bytes);
  WriteRecordBytes(slot, bytes);
  // Compares the raw key and the origin with its length byte. An edit that leaves both alone, such
  // as a new title, skips the index work.
  const bool reindex =
      std::memcmp(bytes + store_layout::kTuneKeyAt, stored + store_layout::kTuneKeyAt, 4) != 0 ||
      std::memcmp(bytes + store_layout::kOriginAt, stored + store_layout::kOriginAt, kOriginLen + 1) != 0;
  if (reindex) IndexRemove(slot, stored);
  info_[static_cast<size_t>(slot - 1)] = InfoOf(bytes);
  if (reindex) IndexAdd(slot, bytes);
  // The caller's record is refreshed to match what is stored, so it can go straight to the grids.
  Decode(bytes, rec);
  if (AlbList) AlbList->UpdateTuneRows(rec);
  return true;
}

bool TMyDB::UpdateRecord(const TTuneRec& rec, bool batch) {
  const int32_t slot = FindRecNo(rec.TuneKey);
  if (slot == 0) return false;
  TTuneRec old;
  // Read before the write, because removing the row from the old category's grid needs the old
  // category.
  ReadRec(old, slot);
  TTuneRec updated = rec;
  if (!WriteRec(updated, slot)) return false;
  if (updated.CategoryKey == old.CategoryKey) {
    UpdateInCategoryGrid(updated, batch);
  } else {
    RemoveFromCategoryGrid(old);
    AddToCategoryGrid(updated, batch);
  }
  UpdateInMainGrid(updated, batch);
  return true;
}

bool TMyDB::SetTuneTimeFMK(int32_t seconds, int32_t key) {
  const int32_t slot = FindRecNo(key);
  if (slot == 0) return false;
  TTuneRec rec;
  ReadRec(rec, slot);
  rec.Seconds = seconds;
  rec.DurationText = SecondsToDurationText(seconds);
  // Besides writing, this fills rec with the stored form that the two grid updates below use.
  WriteRec(rec, slot);
  UpdateInMainGrid(rec, true);
  UpdateInCategoryGrid(rec, true);
  if (CatList) CatList->UpdatePanels();
  return true;
}

bool TMyDB::DeleteSlot(int32_t slot) {
  if (slot < 1 || slot > slotCount_ || !SlotLive(slot)) return false;
  uint8_t bytes[kTuneRecSize];
  ReadSlots(slot, 1, bytes);
  // Only the live mark changes; the rest of the record and its blob stay until a pack. If the
  // write throws, the indexes and info_ still hold the tune as live.
  bytes[store_layout::kLiveAt] = 0;
  WriteRecordBytes(slot, bytes);
  IndexRemove(slot, bytes);  // the key and origin as indexed: only the mark changed
  info_[static_cast<size_t>(slot - 1)].live = false;
  hasDeleted_ = true;
  return true;
}

bool TMyDB::DeleteRec(int32_t slot, bool updateViews, bool fromCategoryGrid) {
  if (!DeleteSlot(slot)) return false;
  if (updateViews) {
    TTuneRec rec;
    ReadRec(rec, slot);
    RemoveFromMainGrid(rec);
    if (fromCategoryGrid) RemoveFromCategoryGrid(rec);
    if (CatList) CatList->UpdatePanels();
  }
  return true;
}

// Marks the tunes deleted without touching any grid or panel, so the views are left to the caller.
void TMyDB::DeleteByKeys(const std::vector<std::string>& keys) {
  {
    DeferredSync sync(*this);
    for (const std::string& text : keys) {
      const std::string trimmed = Trim(text);
      int32_t key = 0;
      const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), key);
      // The whole text must be a number: " 12 " is trimmed and accepted, while "12x" stops at the
      // x and is skipped.
      if (ec != std::errc() || end != trimmed.data() + trimmed.size()) continue;
      // An unknown key gives slot 0, which DeleteSlot refuses, so a key listed twice does no harm.
      DeleteSlot(FindRecNo(key));
    }
  }
  FlushRecords();
}

int32_t TMyDB::DeleteCategoryTunes(int32_t categoryKey, std::vector<std::string>& keys) {
  keys.clear();
  {
    DeferredSync sync(*this);
    for (int32_t slot = 1; slot <= slotCount_; ++slot) {
      if (!SlotLive(slot) || SlotCategory(slot) != categoryKey) continue;
      DeleteSlot(slot);
      TTuneRec rec;
      // Reads the slot just deleted; its bytes still hold the key and names needed for the grid
      // row and for keys.
      ReadRec(rec, slot);
      RemoveFromMainGrid(rec);
      keys.push_back(std::to_string(rec.TuneKey));
    }
  }
  FlushRecords();
  // Once for the whole category rather than once per tune.
  if (!keys.empty() && CatList) CatList->UpdatePanels();
  return static_cast<int32_t>(keys.size());
}

int32_t TMyDB::RenameCategoryInTunes(int32_t categoryKey, const std::string& newName) {
  int32_t count = 0;
  {
    DeferredSync sync(*this);
    for (int32_t slot = 1; slot <= slotCount_; ++slot) {
      if (!SlotLive(slot) || SlotCategory(slot) != categoryKey) continue;
      TTuneRec rec;
      ReadRec(rec, slot);
      // Each record carries its own copy of the category name, so a rename has to rewrite every
      // live tune in the category.
      rec.CategoryName = newName;
      WriteRec(rec, slot);
      ++count;
    }
  }
  FlushRecords();
  return count;
}

int32_t TMyDB::MoveCategoryTunes(int32_t oldKey, int32_t newKey, const std::string& newName,
                                 ITuneGrid* targetGrid) {
  int32_t count = 0;
  // Each BeginRowsUpdate needs its EndRowsUpdate, which is why the catch block calls it too before
  // passing the error on.
  if (targetGrid) targetGrid->BeginRowsUpdate();
  try {
    {
      DeferredSync sync(*this);
      for (int32_t slot = 1; slot <= slotCount_; ++slot) {
        if (!SlotLive(slot) || SlotCategory(slot) != oldKey) continue;
        TTuneRec rec;
        ReadRec(rec, slot);
        rec.CategoryKey = newKey;
        rec.CategoryName = newName;
        // WriteRec also puts newKey into info_, so the tune counts under its new category at once.
        // The slot stays where it is and the walk is not disturbed.
        WriteRec(rec, slot);
        if (targetGrid) targetGrid->AppendRow(rec);
        ++count;
      }
    }
    FlushRecords();
  } catch (...) {
    if (targetGrid) targetGrid->EndRowsUpdate();
    throw;
  }
  if (targetGrid) {
    targetGrid->EndRowsUpdate();
    // Rows were appended in slot order, so the grid is sorted once at the end and not per row.
    targetGrid->Sort(0);
  }
  return count;
}

}  // namespace tw
