#pragma once
// The tune store: "Music.dex" (one 672-byte TTuneRec per slot, deleted slots included until a pack)
// and "Music.dax" (the tunes' one-entry ZIP archives, concatenated). In memory each slot is a few
// numbers (key, category, artist, data place, live mark); records are read from the record file when
// needed. A key index of the live slots sorted by key and an origin index serve lookups and the
// duplicate test; both files stay open and exclusively locked while the store is open. The store
// keeps the views in step through the interfaces of storeviews.h; any of them may be unset.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fileio.h"
#include "platform/messagebox.h"
#include "store/originindex.h"
#include "store/records.h"
#include "store/storefiles.h"
#include "store/storeviews.h"

namespace tw {

// The moments of a pack at which a test may stop the process.
enum class PackPoint {
  TemporariesCreated,   // both temporaries exist, nothing written yet
  BlobsCopied,          // every live blob is in DataTemp.bak, not yet synced
  TemporariesSynced,    // both temporaries complete and on disk, nothing renamed
  RecordFileReplaced,   // InfoTemp.bak renamed over the record file, DataTemp.bak not yet renamed
  DataFileReplaced,     // both renamed
};

// The moments of a group commit at which a test may stop the process.
enum class GroupPoint {
  BlobsWritten,    // the group's blobs are in the data file, not yet synced; no record written
  BlobsSynced,     // the blobs are on disk; no record written
  RecordsWritten,  // the records are written, not yet synced
};

class TMyDB {
 public:
  TMyDB();
  ~TMyDB();
  TMyDB(const TMyDB&) = delete;
  TMyDB& operator=(const TMyDB&) = delete;

  // Opens folder + base name + ".dex"/".dax" from a path whose file-name part up to its first "." is
  // the base name. Missing files are created empty (an existing one is never truncated), a pack that
  // a crash interrupted is finished or rolled back, and both files are locked. Throws StoreError,
  // also when another process has the store open.
  void Open(const std::string& pathAndBaseName);
  // Releases both files and their locks; the store is closed.
  void Close();
  // Fills the all-tunes grid and the category grids from the live slots.
  void LoadViews();

  int32_t RecordCount() const { return slotCount_; }
  bool ReadRec(TTuneRec& rec, int32_t slot) const;           // live or deleted slot
  bool ReadByKey(TTuneRec& rec, int32_t key) const;          // live tunes only
  int32_t FindRecNo(int32_t key) const;                      // 0 when no live tune has the key
  int32_t MaxKey() const;                                    // 0 when there is no live tune
  // The first live slot in slot order whose origin equals the text in its stored form (trimmed, cut
  // to 255 bytes at a character boundary, bytes that are not UTF-8 read as Windows-1252), case-sensitive; key -1 and false when
  // there is none. When the stored form is cut, different files can share it: a duplicate then also
  // needs the file's size and CRC-32, and without them (file null) none is found.
  bool FindByOrigin(std::string_view origin, int32_t& key, const OriginFile* file = nullptr) const;
  // True when an origin does not fit its stored form, so that FindByOrigin needs the file.
  static bool OriginIsCut(std::string_view origin);
  bool CategoryInUse(int32_t categoryKey) const;
  bool ArtistInUse(int32_t artistKey) const;

  // Appends the blob file's bytes to the data file and the record as a new live slot; the record's
  // live flag, slot number, blob offset and length are filled here. Returns the stored record.
  // Throws StoreError (an unreadable blob file, a failed write).
  TTuneRec Append(TTuneRec rec, const std::string& blobFile, bool batch);
  // A group of appends: until CommitGroup, Append writes each blob without waiting for the disk and
  // holds its record back (the tune is in the index and the views already). CommitGroup syncs the
  // blobs once, then writes and syncs the records once, so that a crash loses at most the open group
  // and never leaves a record without its blob. When the commit fails the whole group is undone
  // (records, blobs, index and rows) and StoreError is thrown.
  void BeginGroup();
  void CommitGroup();
  bool InGroup() const { return groupFirstSlot_ >= 0; }
  // Rewrites a live slot; the stored blob offset, length and slot number win over the record's.
  // False for a slot number out of range or a deleted slot. Throws StoreError on a failed write.
  bool WriteRec(TTuneRec& rec, int32_t slot);
  // Rewrites the live tune with the record's key and moves its rows between category grids.
  bool UpdateRecord(const TTuneRec& rec, bool batch);
  bool SetTuneTimeFMK(int32_t seconds, int32_t key);
  // Marks a live slot deleted; false for a slot out of range or one already deleted.
  bool DeleteRec(int32_t slot, bool updateViews, bool fromCategoryGrid);
  void DeleteByKeys(const std::vector<std::string>& keys);
  int32_t DeleteCategoryTunes(int32_t categoryKey, std::vector<std::string>& keys);
  int32_t RenameCategoryInTunes(int32_t categoryKey, const std::string& newName);
  int32_t MoveCategoryTunes(int32_t oldKey, int32_t newKey, const std::string& newName,
                            ITuneGrid* targetGrid);

  // Writes the live tune's blob to a file (created or truncated). False for an unknown key or a blob
  // that lies outside the data file (the file then stays, possibly empty). Throws StoreError when
  // the file cannot be created.
  bool ExtractBlob(TTuneRec& rec, const std::string& fileName, int32_t key);
  // Writes the tune's MIDI file to fileName, or with asZip to fileName + ".mid" and a one-entry
  // archive fileName + ".zip". An existing target is replaced only by a complete new file; links
  // tells what becomes of a target that is a symbolic link.
  bool ExportTune(int32_t key, const std::string& fileName, bool asZip,
                  AtomicLinks links = AtomicLinks::Replace);
  // Removes deleted slots and their blobs. On success the store is closed; when it is aborted (too
  // little free space, a blob outside the data file, a failed write) both store files are as they
  // were. Throws StoreError when a temporary cannot be written.
  void Pack(int32_t& deletedCount, int32_t& keptCount);

  bool IsOpen() const { return isOpen_; }
  bool HasDeleted() const { return hasDeleted_; }
  // The data file ends in bytes that no record holds (an append cut short); the pack reclaims them.
  bool HasUnusedTail() const { return unusedTail_; }
  int32_t LiveCount() const { return static_cast<int32_t>(keyIndex_.size()); }
  const std::string& Folder() const { return folder_; }
  const std::string& DexPath() const { return dexPath_; }
  const std::string& DaxPath() const { return daxPath_; }

  // Row helpers: the tune's row in its category's grid (a category not in the list is passed over)
  // and in the all-tunes grid.
  void AddToCategoryGrid(const TTuneRec& rec, bool batch);
  void UpdateInCategoryGrid(const TTuneRec& rec, bool batch);
  void RemoveFromCategoryGrid(const TTuneRec& rec);
  void UpdateInMainGrid(const TTuneRec& rec, bool batch);
  void RemoveFromMainGrid(const TTuneRec& rec);

  // Set by the start-up: the category list before Open, the album list once albums are loaded.
  ICategoryList* CatList = nullptr;
  IAlbumList* AlbList = nullptr;
  IStoreWindow* MainWindow = nullptr;
  IMessageBox* MessageBox = nullptr;
  // The work folder through which exports pass.
  std::string TempTrashDir;
  // Set before Open: the folder where a record cut at the end of the record file (an import cut by
  // a crash) is kept, with the data-file bytes that no whole record holds, before Open removes the
  // cut record. Empty: the cut record is left in the file and ignored.
  std::string BackUpDir;
  // What Open repaired or found missing, for the user to be told once; empty when all was whole.
  const std::string& OpenNotice() const { return openNotice_; }

  // Seams for tests: the free space of the store's file system, and a call at each pack step.
  std::function<uint64_t(const std::string& folder)> FreeSpaceProbe;
  std::function<void(PackPoint)> PackProbe;
  std::function<void(GroupPoint)> GroupProbe;

 private:
  // What the store keeps of a slot in memory. The records themselves are read from the record file
  // when needed (the page cache keeps them at hand), those of an open group from groupBytes_ until
  // its commit writes them.
  struct SlotInfo {
    int32_t key = 0, category = 0, artist = 0;
    int32_t blobOffset = 0, blobLength = 0;  // the tune's data in the data file
    bool live = false;
  };
  static SlotInfo InfoOf(const uint8_t* bytes);
  // Records first .. first + count - 1 into out (count * kTuneRecSize bytes).
  void ReadSlots(int32_t first, size_t count, uint8_t* out) const;
  bool SlotLive(int32_t slot) const { return info_[static_cast<size_t>(slot - 1)].live; }
  int32_t SlotKey(int32_t slot) const { return info_[static_cast<size_t>(slot - 1)].key; }
  int32_t SlotCategory(int32_t slot) const { return info_[static_cast<size_t>(slot - 1)].category; }
  // A record's origin as every reader sees it; scratch holds it when it had to be decoded.
  static std::string_view OriginOf(const uint8_t* bytes, std::string& scratch);
  std::string_view StoredOrigin(int32_t slot) const;
  mutable std::string originScratch_;  // the origin StoredOrigin last returned

  void OpenFiles();
  void LoadSlots();
  // Keeps a cut last record and the data it pointed to in BackUpDir, then removes it from the record
  // file. Throws StoreError when the copy cannot be made (then nothing is removed).
  void RepairCutRecord(uint64_t cutBytes, uint64_t usedEnd);
  // The notice about live tunes whose data lies past the end of the data file.
  void NoteMissingData();
  // ReadRec for each slot (ascending), on several threads for a large batch; recs sized as slots.
  // runs: a read buffer per slice, kept by the caller from batch to batch.
  void DecodeSlots(const std::vector<int32_t>& slots, std::vector<TTuneRec>& recs,
                   std::vector<std::vector<uint8_t>>& runs) const;
  void IndexAdd(int32_t slot, const uint8_t* bytes);
  void IndexRemove(int32_t slot, const uint8_t* bytes);  // bytes: the record as indexed
  bool DeleteSlot(int32_t slot);  // the delete mark alone, no views
  void WriteRecordBytes(int32_t slot, const uint8_t* bytes);
  void FlushRecords();
  // Bulk rewrites sync the record file once, at their end.
  struct DeferredSync {
    explicit DeferredSync(TMyDB& db) : db_(db) { ++db_.deferredSyncs_; }
    ~DeferredSync() { --db_.deferredSyncs_; }
    DeferredSync(const DeferredSync&) = delete;
    DeferredSync& operator=(const DeferredSync&) = delete;
    TMyDB& db_;
  };
  void Notify(PackPoint point) const;

  // Pack steps.
  bool PackHasRoom();
  bool PackBlobsInRange();
  void PackWriteTemporaries(const std::string& infoTemp, const std::string& dataTemp, StoreFd& info,
                            StoreFd& data, int32_t& keptCount);
  bool PackCommit(const std::string& infoTemp, const std::string& dataTemp, StoreFd& info, StoreFd& data);
  void ShowPlain(const std::string& text);
  void SetStatus(const std::string& text);
  void EndProgress();

  StoreFd dex_;
  StoreFd dax_;
  std::string folder_;
  std::string baseName_;
  std::string dexPath_;
  std::string daxPath_;
  std::vector<SlotInfo> info_;  // one per slot
  std::string groupBytes_;      // the records of the open group, in slot order
  int32_t slotCount_ = 0;
  uint64_t daxSize_ = 0;
  std::vector<TIndexRec> keyIndex_;  // live slots, sorted by key, then slot
  OriginIndex origins_;
  void UndoGroup(int32_t firstSlot, uint64_t daxSize);
  int32_t groupFirstSlot_ = -1;  // slots after this one are the open group's; -1: no group
  uint64_t groupDaxSize_ = 0;
  int deferredSyncs_ = 0;
  bool recordsDirty_ = false;
  bool isOpen_ = false;
  bool hasDeleted_ = false;
  bool unusedTail_ = false;  // the data file ends in bytes no record holds
  std::string openNotice_;
};

}  // namespace tw
