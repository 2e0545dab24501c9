/*
 * Fills in TTuneRec records for new and edited tunes, taking names from the category and artist
 * lists, and hands them to MyDB, which writes the files and updates the grids. AddTune stores
 * whatever names the lookups give, while UpdateTune refuses an edit whose category or performer
 * name comes back empty, before anything is written. FormClose ends the run in a fixed order: the
 * artist list is finished first, because its prune needs the open store, and the store is packed
 * and closed last.
 */
#include "store/tdmm2.h"

#include "platform/text.h"

namespace tw {

TDMM2::TDMM2(std::unique_ptr<IArtistList> perfList, IMessageBox* messageBox)
    : perfList_(std::move(perfList)), messageBox_(messageBox) {
  MyDB.MessageBox = messageBox;
}

TDMM2::~TDMM2() = default;

TTuneRec TDMM2::AddTune(const std::string& blobFile, const std::string& title, const std::string& origin,
                        const std::string& fileType, int32_t categoryKey, int32_t artistKey, int32_t fileSize,
                        int32_t crc, int32_t seconds, TDateTime dateObtained, bool batch, TDateTime dateStamp) {
  TTuneRec rec;
  rec.FileType = fileType;
  rec.CategoryKey = categoryKey;
  rec.ArtistKey = artistKey;
  // With live keys 3, 7 and 8 the new tune gets 9. If 8 has been deleted, MaxKey is 7 and key 8 is
  // given out again.
  rec.TuneKey = MyDB.MaxKey() + 1;
  if (MyDB.CatList) rec.CategoryName = MyDB.CatList->NameOfKey(categoryKey);
  if (perfList_) perfList_->NamesOfKey(artistKey, rec.FirstName, rec.LastName);
  rec.FullName = MakeFullName(rec.FirstName, rec.LastName);
  rec.Title = Trim(title);
  // Stored trimmed, so the duplicate test (which trims the candidate too) finds it again.
  rec.Origin = Trim(origin);
  rec.Seconds = seconds;
  rec.FileSize = fileSize;
  rec.Crc = crc;
  rec.DurationText = SecondsToDurationText(seconds);
  rec.DateObtained = dateObtained;
  rec.DateStamp = dateStamp;
  return MyDB.Append(rec, blobFile, batch);
}

bool TDMM2::DeleteTune(int32_t key) {
  const int32_t slot = MyDB.FindRecNo(key);
  if (slot == 0) return false;
  const bool deleted = MyDB.DeleteRec(slot, true, true);
  // Keys can be reused, so an album that kept this one could later show a different tune.
  if (MyDB.AlbList) MyDB.AlbList->RemoveKeys({std::to_string(key)});
  return deleted;
}

bool TDMM2::UpdateTune(int32_t key, const std::string& title, int32_t categoryKey, int32_t artistKey,
                       bool batch) {
  TTuneRec rec;
  // Starting from the stored record keeps the origin, size, CRC, duration and dates, which the
  // caller does not pass.
  if (!MyDB.ReadByKey(rec, key)) return false;
  const std::string categoryName = MyDB.CatList ? MyDB.CatList->NameOfKey(categoryKey) : std::string();
  if (categoryName.empty()) {
    if (messageBox_) messageBox_->ShowMessage("New category for CK = " + std::to_string(categoryKey) + " not found");
    return false;
  }
  std::string first;
  std::string last;
  if (perfList_) perfList_->NamesOfKey(artistKey, first, last);
  const std::string fullName = MakeFullName(first, last);
  if (fullName.empty()) {
    if (messageBox_) messageBox_->ShowMessage("New performer for PK = " + std::to_string(artistKey) + " not found");
    return false;
  }
  rec.CategoryName = categoryName;
  rec.FirstName = Trim(first);
  rec.LastName = Trim(last);
  rec.FullName = fullName;
  rec.Title = title;
  rec.CategoryKey = categoryKey;
  rec.ArtistKey = artistKey;
  return MyDB.UpdateRecord(rec, batch);
}

void TDMM2::FormClose() {
  // The flag is set before the work, so a second call returns even if it comes while the first is
  // still running.
  if (closed_) return;
  closed_ = true;
  // Each step on its own: a failure must not keep the store from being packed and closed.
  const bool listLoaded = perfList_ && perfList_->Loaded();
  // With the store closed (a start that failed before opening it) no artist would count as in
  // use, and the prune would drop them all.
  if (listLoaded && MyDB.IsOpen()) {
    try {
      perfList_->Prune();
    } catch (...) {
    }
  }
  if (listLoaded) {
    try {
      perfList_->Save();
    } catch (...) {
    }
  }
  try {
    perfList_.reset();
  } catch (...) {
  }
  try {
    int32_t deleted = 0;
    int32_t kept = 0;
    MyDB.Pack(deleted, kept);
  } catch (...) {
  }
  try {
    // A successful pack has closed the store already; this call covers an aborted or failed one.
    MyDB.Close();
  } catch (...) {
  }
}

}  // namespace tw
