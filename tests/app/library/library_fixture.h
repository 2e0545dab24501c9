#pragma once
// A real library in a temporary folder (store, categories, albums, artists) with the window's two
// sides and its menus as small stand-ins, for the views and the editing commands.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/library/librarycommands.h"
#include "app/library/libraryviews.h"
#include "fake_messagebox.h"
#include "grid/mygrid.h"
#include "store/alblist.h"
#include "store/catlist.h"
#include "store/liststore.h"
#include "store/perflist.h"
#include "store/tdmm2.h"
#include "temp_dir.h"

namespace tw::testing {

// The maps hold only what was set, so a test that must tell an untouched entry from an enabled one
// looks at enabled_ itself; Enabled() answers true for both.
class FakeMenus : public IMenuEntries {
 public:
  void SetEnabled(const std::string& name, bool enabled) override { enabled_[name] = enabled; }
  bool Enabled(const std::string& name) const override {
    const auto it = enabled_.find(name);
    return it == enabled_.end() || it->second;  // entries start enabled
  }
  void SetCaption(const std::string& name, const std::string& caption) override { captions_[name] = caption; }
  std::string Caption(const std::string& name) const override {
    const auto it = captions_.find(name);
    return it == captions_.end() ? std::string() : it->second;
  }
  std::map<std::string, bool> enabled_;
  std::map<std::string, std::string> captions_;
};

class FakeCategorySide : public ICategorySide {
 public:
  int ActivePageIndex() const override { return page; }
  // Page 0 is ALL CATEGORIES and reports key 0 whatever activeKey holds: with activeKey 5, page 0
  // gives 0 and page 2 gives 5.
  int32_t ActiveCategoryKey() const override { return page == 0 ? 0 : activeKey; }
  TMyStringGrid* ActiveGrid() override { return grid; }
  void FocusActiveGrid() override { ++focused; }
  int PageCount() const override { return pages; }
  void SetTabsVisible(bool visible) override { tabsVisible = visible; }
  void ShowFirstPage() override { page = 0; }

  int page = 0;
  int32_t activeKey = 0;
  TMyStringGrid* grid = nullptr;
  int pages = 1;
  bool tabsVisible = true;
  int focused = 0;
};

class FakeAlbumSide : public IAlbumSide {
 public:
  AlbumSideState State() const override { return state; }
  int ItemCount() const override { return items; }
  void FocusActive() override {}
  int PageCount() const override { return pages; }
  void SetTabsVisible(bool visible) override { tabsVisible = visible; }
  void ShowFirstPage() override { state.onAllAlbums = true; }

  AlbumSideState state;
  int items = 0;
  int pages = 1;
  bool tabsVisible = true;
};

// A grid with rows for these tunes, as a category grid shows them.
inline void FillGrid(TMyStringGrid& grid, const std::vector<TTuneRec>& tunes) {
  // The titles are the nine columns of the ALL CATEGORIES page, category first. Tunes land in rows
  // counted from 1, so SelectOnlyRow(1) picks the first one.
  grid.SetColumnTitles(
      {"Category", "Artist", "Title", "Duration", "Type", "Size", "Date stamp", "Origin", "Date obtained"});
  for (const TTuneRec& t : tunes) grid.AppendRow(t);
}

// The views keep their key lists as decimal text, so Keys({11, 12}) yields "11" and "12" for
// direct comparison.
inline std::vector<std::string> Keys(std::initializer_list<int32_t> keys) {
  std::vector<std::string> out;
  for (const int32_t k : keys) out.push_back(std::to_string(k));
  return out;
}

// The store and the three lists, loaded and wired as the start-up does, without windows.
struct Library {
  Library() : categories(dir.slash()), albums(dir.slash()) {
    auto perf = std::make_unique<TPerfList>(dir.slash());
    // Taken before std::move(perf) below leaves the local pointer empty. It is borrowed: the list
    // belongs to the store from then on.
    artists = perf.get();
    artists->Load("Artists");
    store = std::make_unique<TDMM2>(std::move(perf), &box);
    categories.Load("Categories");
    store->MyDB.CatList = &categories;
    store->MyDB.Open(dir.file("Music"));
    // The adapter is built on MyDB, so the lists can get their store only once the database exists
    // and is open.
    adapter = std::make_unique<StoreOfLists>(store->MyDB);
    categories.SetStore(adapter.get());
    artists->SetStore(adapter.get());
    albums.Load("Albums");
    albums.SetStore(adapter.get());
    store->MyDB.AlbList = &albums;
    categories.SetAlbums(&albums);
  }
  // The body runs before any member is destroyed, so the database closes while the category and
  // album lists it points to still exist.
  ~Library() { store->MyDB.Close(); }

  // Adds a tune with a small blob; returns its key.
  int32_t Add(const std::string& title, int32_t category, int32_t artist) {
    // Each call rewrites the same blob.bin, with contents that differ by title, such as "PK-Air".
    const std::string blob = dir.file("blob.bin");
    WriteBytes(blob, "PK-" + title);
    return store
        ->AddTune(blob, title, "/music/" + title + ".mid", "MIDI", category, artist, 1000, 0, 60, 45000.0,
                  false, 40000.0)
        .TuneKey;
  }
  // The result of ReadByKey is dropped here, so use this for keys known to exist and Live() to ask
  // whether one does.
  TTuneRec Read(int32_t key) const {
    TTuneRec rec;
    store->MyDB.ReadByKey(rec, key);
    return rec;
  }
  bool Live(int32_t key) const {
    TTuneRec rec;
    return store->MyDB.ReadByKey(rec, key);
  }
  LibraryModel Model() { return LibraryModel{store.get(), &categories, &albums, artists}; }
  // Maps each name to the full bytes of the file, so one comparison of two snapshots shows whether
  // any of these six changed.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> out;
    for (const char* name :
         {"Music.dex", "Music.dax", "Categories.dex", "Artists.dex", "Albums_A.dex", "Albums_AT.dex"})
      out[name] = ReadBytes(dir.file(name));
    return out;
  }

  // First, so that it exists when the lists take its path and is destroyed last, after everything
  // that works in the folder.
  TempDir dir;
  FakeMessageBox box;
  TPerfList* artists = nullptr;
  std::unique_ptr<TDMM2> store;
  TCatList categories;
  TAlbList albums;
  std::unique_ptr<StoreOfLists> adapter;
};

// The library with its views and commands, every hook recorded.
struct Workbench {
  Workbench() : views(cats, albs, lib.albums, menus) {
    views.startupDone = [] { return true; };
    views.shuttingDown = [] { return false; };
    cats.grid = &grid;
    CommandHooks hooks;
    hooks.renamer = [this](const std::string& caption, const std::string& text, const std::string& hint) {
      renamerCalls.push_back({caption, text, hint});
      // An empty answer, the initial value, stands for Cancel.
      return renamerAnswer;
    };
    hooks.tuneDialog = [this](TuneAdderModel& model, TuneChoice& choice) {
      shownModel = &model;
      // Edits the model as a user would before OK is tried; shownModel is valid only until this
      // hook returns.
      if (editDialog) editDialog(model);
      const bool ok = model.Ok(choice);
      shownModel = nullptr;
      return ok;
    };
    hooks.removeFromProgram = [this](const std::string& key) { removedFromProgram.push_back(key); };
    hooks.refreshProgramWindow = [this] { ++programRefreshes; };
    hooks.playingKey = [this] { return playingKey; };
    hooks.playerTexts = [this](const std::string& title, const std::string& artist, const std::string& category) {
      playerTexts = {title, artist, category};
    };
    commands = std::make_unique<LibraryCommands>(views, cats, albs, lib.Model(), lib.box, std::move(hooks));
  }

  struct RenamerCall {
    std::string caption, text, hint;
  };

  Library lib;
  FakeCategorySide cats;
  FakeAlbumSide albs;
  FakeMenus menus;
  TMyStringGrid grid;
  LibraryViews views;
  std::unique_ptr<LibraryCommands> commands;
  std::vector<RenamerCall> renamerCalls;
  int32_t playingKey = 0;                // the tune the player holds (0: none)
  std::vector<std::string> playerTexts;  // what the player panel was last told
  std::string renamerAnswer;
  std::function<void(TuneAdderModel&)> editDialog;
  TuneAdderModel* shownModel = nullptr;
  std::vector<std::string> removedFromProgram;
  int programRefreshes = 0;
};

}  // namespace tw::testing
