#pragma once
// TAlbList: the user's albums, "Albums_A.dex" (one record per album, in name order) and
// "Albums_AT.dex" (one tune record per track row, album by album). An album is a name, a key and its
// tracks; its grid, tab, panel and list-view item only show it (IAlbumView). Every change is saved
// at once, so the album files never fall behind "Music.dex".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/messagebox.h"
#include "store/keypositions.h"
#include "store/listpanel.h"
#include "store/liststore.h"
#include "store/records.h"
#include "store/storeviews.h"

namespace tw {

struct TAlbum {
  TAlbRec Rec;
  // In track order; each as the track file holds it: the fields an album row carries, AlbumKey the
  // album's key, no origin and no date stamp.
  std::vector<TTuneRec> Tracks;
};

// An album row made from a tune record: what an album row keeps of a tune.
TTuneRec AlbumRowOf(const TTuneRec& tune, int32_t albumKey);

// Tab captions: the name with five blanks after it when built, two before and seven after once renamed.
std::string AlbumTabCaption(const std::string& name);
std::string RenamedAlbumTabCaption(const std::string& name);
inline constexpr const char* kInitialAlbumPanelText = "0 titles  ---  0:00:00  ---  0kb";

// The window side. Albums are named by key: saving sorts the list, while tabs keep their order.
// Track rows are 0-based positions in the album (grid row = position + 1).
class IAlbumView {
 public:
  virtual ~IAlbumView() = default;
  virtual void AlbumAdded(int32_t /*key*/) {}    // item and tab appended, initial panel text
  virtual void AlbumRenamed(int32_t /*key*/) {}  // renamed caption, item caption
  virtual void AlbumDeleted(int32_t /*key*/) {}  // item and tab gone, ALL ALBUMS active
  virtual void TracksReset(int32_t /*key*/) {}   // the grid shows the tracks anew
  virtual void TracksInserted(int32_t /*key*/, size_t /*at*/, size_t /*count*/, bool /*select*/) {}
  virtual void TracksRemoved(int32_t /*key*/, const std::vector<size_t>& /*rowsAscending*/) {}
  virtual void TracksRefilled(int32_t /*key*/, const std::vector<size_t>& /*rows*/) {}
  virtual void TotalsChanged(int32_t /*key*/) {}  // panel text and the item's Titles and Duration
};

enum class DropResult { Done, NoAlbum, Refused };

class TAlbList : public IAlbumList {
 public:
  explicit TAlbList(std::string appDir);
  TAlbList(const TAlbList&) = delete;
  TAlbList& operator=(const TAlbList&) = delete;

  void SetView(IAlbumView* view) { view_ = view; }
  void SetStore(const IListStore* store) { store_ = store; }
  // Where the drop messages and failed saves are reported; none: they are only kept in LastError().
  void SetMessageBox(IMessageBox* box) { box_ = box; }

  // Without "Albums_A.dex" there are no albums and "Albums_AT.dex" is not read. A damaged or
  // unreadable file is refused: false with the reason, and the list stays unloaded, never saved.
  bool Load(const std::string& baseName, std::string* error = nullptr);
  bool IsLoaded() const { return loaded_; }
  // Sorts by name and writes both files atomically when they differ from the list (a change since
  // the last save, or no album file yet); an unloaded list writes nothing and says so.
  bool Save(std::string* error = nullptr);

  // The album of that name (ASCII case ignored), else a new album with the trimmed name; 0 when the
  // list is not loaded.
  int32_t AddAlbum(const std::string& name);
  int32_t KeyOfName(const std::string& name) const;
  int32_t MaxKey() const;
  int IndexOfKey(int32_t key) const;
  const TAlbum* AlbumOfKey(int32_t key) const;
  const std::vector<TAlbum>& Albums() const { return albums_; }
  void SortByName();

  void DeleteAlbum(int32_t key);
  // Renames, or merges into another album whose name matches ignoring ASCII case.
  void RenameAlbum(int32_t key, const std::string& newName);

  // Adds the tunes (decimal key texts, all of which must parse) to the album: appended when
  // beforeTrack is empty or past the end (unselected), else inserted before that track and
  // selected. Keys without a live tune are skipped.
  DropResult DropTunes(int32_t albumKey, const std::vector<std::string>& keyTexts,
                       std::optional<size_t> beforeTrack);

  // Keeping the tracks in step with the store: every row of these tunes (decimal key texts) goes
  // from every album; every row of the tune is refilled from its record.
  void RemoveKeys(const std::vector<std::string>& keys) override;
  void UpdateTuneRows(const TTuneRec& tune) override;
  // Removes exactly these track positions of one album (the selected rows).
  void RemoveTracks(int32_t albumKey, const std::vector<size_t>& rows);
  // The album's tracks in a new order, as the grid holds them after the user moved rows.
  void ReorderTracks(int32_t albumKey, const std::vector<size_t>& newOrder);

  TuneTotals Totals(int32_t albumKey) const;
  void UpdatePanel(int index);
  std::string PanelText(int32_t albumKey, std::string_view thousandsSep) const;
  std::string ItemTitlesText(int32_t albumKey) const;
  std::string ItemDurationText(int32_t albumKey) const;

  // Some album row carries this category.
  bool CategoryInUse(int32_t categoryKey) const;

  std::vector<std::string> KeysOfAlbum(int32_t albumKey) const;
  std::vector<std::string> GetAllAlbumKeys() const;

  const std::string& LastError() const { return lastError_; }
  size_t AlbumsFoundWhenLoading() const { return foundWhenLoading_; }
  const std::string& AlbumFileName() const { return albumPath_; }
  const std::string& TrackFileName() const { return trackPath_; }

 private:
  TAlbum* Find(int32_t key);
  void DistributeRows(std::vector<TTuneRec>& tracks);
  void EraseTracks(int index, const std::vector<size_t>& rowsAscending);
  void Changed(int index);
  void SaveAfterChange();  // marks the files behind the list, then saves
  void Report(const std::string& text);

  std::string appDir_;
  std::string albumPath_;
  std::string trackPath_;
  std::vector<TAlbum> albums_;
  KeyPositions positions_;  // of albums_ by key
  size_t foundWhenLoading_ = 0;
  bool loaded_ = false;
  bool dirty_ = false;
  const IListStore* store_ = nullptr;
  IAlbumView* view_ = nullptr;
  IMessageBox* box_ = nullptr;
  std::string lastError_;
};

// The album side as the window reports it, for the rules of the current album and the key lists.
struct AlbumSideState {
  bool onAllAlbums = true;
  int32_t activeAlbumKey = 0;             // the album whose tab is active
  std::vector<int32_t> selectedItemKeys;  // selected items of ALL ALBUMS, in the list view's order
  std::vector<size_t> selectedRows;       // selected rows of the active album's grid, top to bottom
};

// -1 when there is none.
int CurrentIndex(const TAlbList& list, const AlbumSideState& state);
// The current album's trimmed name, cut to 25 characters; empty when there is none.
std::string SelectedAlbumName(const TAlbList& list, const AlbumSideState& state);
std::vector<std::string> GetSelectedKeys(const TAlbList& list, const AlbumSideState& state);
std::vector<std::string> GetCurrentAlbumKeys(const TAlbList& list, const AlbumSideState& state);

}  // namespace tw
