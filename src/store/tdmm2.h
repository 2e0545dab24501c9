#pragma once
// The owner of the tune store and the artist list for the program's lifetime, with the three tune
// operations that keep the store, the grids and the albums in step, and the close that finishes the
// artists and packs the store.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/messagebox.h"
#include "store/duration.h"
#include "store/records.h"
#include "store/storeviews.h"
#include "store/tmydb.h"

namespace tw {

class TDMM2 {
 public:
  // Takes the (not yet loaded) artist list; the start-up opens the store and loads the list.
  TDMM2(std::unique_ptr<IArtistList> perfList, IMessageBox* messageBox);
  // Closes the store without packing: only FormClose packs.
  ~TDMM2();
  TDMM2(const TDMM2&) = delete;
  TDMM2& operator=(const TDMM2&) = delete;

  TMyDB MyDB;
  IArtistList* PerfList() const { return perfList_.get(); }

  // Builds the record (key MaxKey + 1, names copied from the category and artist lists) and
  // appends it with the blob file. Throws StoreError as Append does. Returns the stored record.
  TTuneRec AddTune(const std::string& blobFile, const std::string& title, const std::string& origin,
                   const std::string& fileType, int32_t categoryKey, int32_t artistKey, int32_t fileSize,
                   int32_t crc, int32_t seconds, TDateTime dateObtained, bool batch, TDateTime dateStamp);
  // Deletes the tune with its rows in the grids and in every album; false for an unknown key.
  bool DeleteTune(int32_t key);
  // Gives the tune a title, category and artist; false (with a message) when either is unknown.
  bool UpdateTune(int32_t key, const std::string& title, int32_t categoryKey, int32_t artistKey, bool batch);

  // The shut-down: prunes the artists (only when the store is open and the list was loaded, since
  // the prune asks the store which artists are in use), saves and frees the list (only when loaded),
  // packs and closes the store. Every step runs even when an earlier one failed. Runs once.
  void FormClose();

 private:
  std::unique_ptr<IArtistList> perfList_;
  IMessageBox* messageBox_;
  bool closed_ = false;
};

}  // namespace tw
