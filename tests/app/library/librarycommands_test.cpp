// The editing commands against a real library: what they ask, with which box and buttons, and what
// each answer does to the store files and the lists.
#include <gtest/gtest.h>

#include "library_fixture.h"
#include "store/recordfile.h"

namespace tw {
namespace {

using testing::Keys;
using testing::Workbench;

// The set is a combination of bits, so the comparisons below don't depend on the order of the
// buttons.
constexpr MsgDlgButtons kOkCancel = Btn(mbOK) | Btn(mbCancel);

// Jazz (1) with tunes a and b, Rock (2) with c; an album "Best" holding a and c.
struct Fixture : Workbench {
  // The order follows the keys: a tune needs its category and artist, the album needs the tunes,
  // and the grid is filled from the stored records. Grid rows 1, 2 and 3 therefore hold a, b and
  // c.
  Fixture() {
    jazz = lib.categories.AddCategory("Jazz");
    rock = lib.categories.AddCategory("Rock");
    bach = lib.artists->AddArtist("Johann S.", "Bach");
    a = lib.Add("Air", jazz, bach);
    b = lib.Add("Bourree", jazz, bach);
    c = lib.Add("Chaconne", rock, bach);
    best = lib.albums.AddAlbum("Best");
    lib.albums.DropTunes(best, Keys({a, c}), std::nullopt);
    testing::FillGrid(grid, {lib.Read(a), lib.Read(b), lib.Read(c)});
  }
  void OnCategory(int32_t key) {
    // The page has to leave 0, or FakeCategorySide would go on reporting key 0. The same page
    // number serves both categories, since the key alone tells them apart.
    cats.page = 1;
    cats.activeKey = key;
  }
  std::vector<int32_t> AlbumTrackKeys(int32_t album) const {
    std::vector<int32_t> out;
    // The album must exist: AlbumOfKey gives nullptr for a deleted one, and its result is
    // dereferenced here.
    for (const auto& t : lib.albums.AlbumOfKey(album)->Tracks) out.push_back(t.TuneKey);
    return out;
  }
  int32_t jazz = 0, rock = 0, bach = 0, a = 0, b = 0, c = 0, best = 0;
};

TEST(DeleteTitles, TitlesMenuTakesTheSelectionNowAndDropsTheTunesEverywhere) {
  Fixture f;
  f.grid.SelectOnlyRow(1);
  // Records row 1 (Air) as the selection. The grid then moves to row 3 with no event to the views,
  // so a question about "Chaconne" proves that Delete4Click reads the grid again.
  f.views.CategoriesChange();
  f.grid.SelectOnlyRow(3);  // moved by the keyboard since
  f.lib.box.answers = {mrCancel};
  f.commands->Delete4Click();
  ASSERT_EQ(f.lib.box.shown.size(), 1u);
  EXPECT_EQ(f.lib.box.shown[0].text, "Permanently delete \"Chaconne\" from the database and all albums?");
  EXPECT_EQ(f.lib.box.shown[0].kind, MsgDlgType::Confirmation);
  EXPECT_EQ(f.lib.box.shown[0].buttons, kOkCancel);
  EXPECT_TRUE(f.lib.Live(f.c));
  EXPECT_TRUE(f.removedFromProgram.empty());

  f.lib.box.answers = {mrOk};
  f.commands->Delete4Click();
  EXPECT_FALSE(f.lib.Live(f.c));
  EXPECT_TRUE(f.lib.Live(f.a));
  // Best held a and c; deleting c from the store also takes it out of the album, and a keeps its
  // place.
  EXPECT_EQ(f.AlbumTrackKeys(f.best), std::vector<int32_t>{f.a});
  EXPECT_EQ(f.removedFromProgram, Keys({f.c}));
  EXPECT_EQ(f.programRefreshes, 1);
}

TEST(DeleteTitles, BothRoutesAskTheirOwnWayAndBothLeaveTheProgram) {
  Fixture f;
  // Several dragged titles: one question naming the count.
  f.views.FromCategories = true;
  // Delete1Click works on the dragged keys, so they are set by hand along with the side flag, and
  // no grid selection is needed.
  f.views.DragKeys = Keys({f.a, f.b});
  f.lib.box.answers = {mrOk};
  f.commands->Delete1Click();
  EXPECT_EQ(f.lib.box.shown.back().text,
            "Permanently delete these 2 titles from the database and all albums?");
  EXPECT_FALSE(f.lib.Live(f.a) || f.lib.Live(f.b));

  // Categories > Delete > Titles selected: a warning with OK and Abort.
  f.grid.SelectOnlyRow(3);
  f.lib.box.answers = {mrAbort};
  f.commands->Titlesselected6Click();
  // This route states a count even for a single title, where the other two quote the title when
  // there is just one.
  EXPECT_EQ(f.lib.box.shown.back().text,
            "Permanently delete these 1 titles from the database and all albums?");
  EXPECT_EQ(f.lib.box.shown.back().kind, MsgDlgType::Warning);
  EXPECT_EQ(f.lib.box.shown.back().buttons, Btn(mbOK) | Btn(mbAbort));
  EXPECT_TRUE(f.lib.Live(f.c));
  f.lib.box.answers = {mrOk};
  f.commands->Titlesselected6Click();
  EXPECT_FALSE(f.lib.Live(f.c));
  EXPECT_TRUE(f.AlbumTrackKeys(f.best).empty());
  EXPECT_EQ(f.removedFromProgram, Keys({f.a, f.b, f.c}));
  // Three tunes went in two confirmed commands, and the aborted one adds nothing: the refresh
  // comes once per command, not once per tune.
  EXPECT_EQ(f.programRefreshes, 2);

  // Nothing selected: nothing asked.
  f.grid.UnselectAllRows();
  // The box keeps every message of the test, so silence is checked as an unchanged count rather
  // than an empty list.
  const size_t asked = f.lib.box.shown.size();
  f.commands->Titlesselected6Click();
  EXPECT_EQ(f.lib.box.shown.size(), asked);
}

TEST(DeleteTitles, OneLongTitleIsCutInTheQuestionOnly) {
  Fixture f;
  const std::string title(150, 'x');
  const int32_t key = f.lib.Add(title, f.jazz, f.bach);
  f.views.FromCategories = true;
  f.views.DragKeys = Keys({key});
  f.commands->Delete1Click();  // answered Cancel
  // The limit of 145 covers the opening words and the title together. Permanently delete and the
  // opening quote take 20 characters, which leaves 125 of the 150 x's; the closing words are then
  // added whole.
  const std::string expected =
      "Permanently delete \"" + std::string(145 - 20, 'x') + "\" from the database and all albums?";
  EXPECT_EQ(f.lib.box.shown.back().text, expected);
  EXPECT_TRUE(f.lib.Live(key));
}

TEST(DeleteCategory, CancelAtEitherQuestionLeavesEveryFileAsItWas) {
  // One case stops at the first question, the other agrees once and stops at the second. Each gets
  // a fresh Fixture, so nothing carries over, and the number of answers in the failure message
  // tells which case broke.
  for (const std::deque<int>& answers : {std::deque<int>{mrCancel}, std::deque<int>{mrOk, mrCancel}}) {
    Fixture f;
    f.OnCategory(f.jazz);
    // Taken after the set-up has written its files, so any difference comes from the command
    // alone.
    const auto before = f.lib.Files();
    f.lib.box.answers = answers;
    f.commands->Activecategory1Click();
    EXPECT_EQ(f.lib.Files(), before) << answers.size();
    EXPECT_TRUE(f.removedFromProgram.empty());
  }
}

TEST(DeleteCategory, TwoQuestionsThenTheCategoryAndItsTunesGo) {
  Fixture f;
  f.OnCategory(f.jazz);
  f.lib.box.answers = {mrOk, mrOk};
  f.commands->Activecategory1Click();
  ASSERT_EQ(f.lib.box.shown.size(), 2u);
  EXPECT_EQ(f.lib.box.shown[0].text, "Permanently delete all \"Jazz\" titles from the database?");
  EXPECT_EQ(f.lib.box.shown[0].kind, MsgDlgType::Confirmation);
  // The second question repeats the name in capitals, while the first shows it as stored.
  EXPECT_EQ(f.lib.box.shown[1].text, "All \"JAZZ\" titles will be deleted!");
  EXPECT_EQ(f.lib.box.shown[1].kind, MsgDlgType::Warning);
  EXPECT_EQ(f.lib.box.shown[1].buttons, kOkCancel);
  EXPECT_EQ(f.lib.categories.IndexOfKey(f.jazz), -1);
  EXPECT_FALSE(f.lib.Live(f.a) || f.lib.Live(f.b));
  EXPECT_TRUE(f.lib.Live(f.c));
  // Only a was of Jazz, so Best keeps c. The album itself stays even though one of its tunes went
  // with the category.
  EXPECT_EQ(f.AlbumTrackKeys(f.best), std::vector<int32_t>{f.c});
  // Both tunes of the category are reported to the program one by one, in key order, but the
  // window is refreshed once.
  EXPECT_EQ(f.removedFromProgram, Keys({f.a, f.b}));
  EXPECT_EQ(f.programRefreshes, 1);
}

TEST(CategoryCommands, AllCategoriesIsRefusedNamesAreCutBeforeTheyAreLookedUp) {
  Fixture f;
  // The page is still 0 here, so there is no single category to act on. Both commands answer with
  // a message and stop before the renamer is called.
  f.commands->Activecategory1Click();
  f.commands->Renameexisting1Click();
  EXPECT_EQ(f.lib.box.texts(),
            (std::vector<std::string>{"\"ALL CATEGORIES\" is not a delete-able single category!",
                                      "\"ALL CATEGORIES\" is not a renameable single category"}));
  EXPECT_EQ(f.lib.box.shown[0].kind, MsgDlgType::Information);
  EXPECT_TRUE(f.renamerCalls.empty());

  // The same long name twice makes one category.
  const std::string longName = "A category name that runs well past forty bytes";
  f.renamerAnswer = longName;
  // The name has 47 bytes and is cut to 40, ending in "past fort". The second call finds that cut
  // name in the list; looking up the full 47 bytes would miss it and add a fourth category. Jazz,
  // Rock and this one make three.
  f.commands->Createnew2Click();
  f.commands->Createnew2Click();
  EXPECT_EQ(f.lib.categories.Items().size(), 3u);
  EXPECT_EQ(f.lib.categories.Items().back().Rec.Name, longName.substr(0, 40));
  EXPECT_EQ(f.lib.box.shown.back().text,
            "Please note this category will be purged after this session\r\n            unless you add "
            "titles to it!");
  EXPECT_EQ(f.renamerCalls.back().caption, "Enter new category name");
  EXPECT_EQ(f.renamerCalls.back().text, "");
  EXPECT_EQ(f.renamerCalls.back().hint, "Type in new category name");

  // Rename offers the name; Cancel (an empty answer) changes nothing.
  f.OnCategory(f.rock);
  f.renamerAnswer.clear();
  // The snapshot follows the two creations above, so it already includes the new category and
  // isolates what the cancelled rename does.
  const auto before = f.lib.Files();
  f.commands->Renameexisting1Click();
  EXPECT_EQ(f.renamerCalls.back().text, "Rock");
  EXPECT_EQ(f.lib.Files(), before);
  f.renamerAnswer = "Hard Rock";
  f.playingKey = f.c;  // Chaconne, of Rock, is playing: the panel follows the rename
  f.commands->Renameexisting1Click();
  EXPECT_EQ(f.lib.categories.NameOfKey(f.rock), "Hard Rock");
  // The new name is also seen through the tune's record, so a rename reaches the tunes and not
  // just the category list.
  EXPECT_EQ(f.lib.Read(f.c).CategoryName, "Hard Rock");
  EXPECT_EQ(f.playerTexts, (std::vector<std::string>{"Chaconne", "Johann S. Bach", "Hard Rock"}));
  // A tune of another category playing: the panel is left alone.
  f.playerTexts.clear();
  f.playingKey = f.a;
  f.renamerAnswer = "Rock";
  f.commands->Renameexisting1Click();
  EXPECT_TRUE(f.playerTexts.empty());
}

TEST(AlbumCommands, NewRenameAndDeleteTheCurrentAlbum) {
  Fixture f;
  f.renamerAnswer = "Road Trip";
  f.commands->NewAlb2Click();
  const int32_t trip = f.lib.albums.KeyOfName("Road Trip");
  // The later steps all work on this key, so the test stops here if the album was not created.
  ASSERT_GT(trip, 0);
  EXPECT_EQ(f.renamerCalls.back().caption, "Enter new album name");
  EXPECT_EQ(
      f.lib.box.shown.back().text,
      "To add titles to album \"Road Trip\", use the mouse to drag them\r\nfrom any category on the right."
      "\r\n\r\nPress the shift key to select and drag several titles at once.\r\n\r\n"
      "Drag titles within an album to reorder them.");

  // The rename offers the whole name, so OK without a change keeps it whole.
  const std::string longName = "Music for a long and winding road";
  f.lib.albums.RenameAlbum(trip, longName);
  // Puts the new album's tab in front with nothing selected; the current album comes from this
  // state, not from the last one created.
  f.albs.state = AlbumSideState{false, trip, {}, {}};
  f.renamerAnswer = longName;
  f.commands->RenameCurrentAlbum();
  EXPECT_EQ(f.renamerCalls.back().text, longName);
  EXPECT_EQ(f.lib.albums.AlbumOfKey(trip)->Rec.Name, longName);

  f.lib.box.answers = {mrCancel};
  f.commands->DeleteCurrentAlbum();
  // Only the question is cut: it shows the first 25 of the name's 33 characters, while the check
  // above found the stored name whole.
  EXPECT_EQ(f.lib.box.shown.back().text, "Permanently delete album \"Music for a long and wind\" ?");
  EXPECT_EQ(f.lib.box.shown.back().buttons, kOkCancel);
  EXPECT_NE(f.lib.albums.AlbumOfKey(trip), nullptr);
  f.lib.box.answers = {mrOk};
  f.commands->DeleteCurrentAlbum();
  EXPECT_EQ(f.lib.albums.AlbumOfKey(trip), nullptr);

  // On ALL ALBUMS without a selected album there is nothing to rename or delete.
  f.albs.state = AlbumSideState{};
  // By now trip is deleted, and the default state names no album, so both commands must return
  // without a message.
  const size_t asked = f.lib.box.shown.size();
  f.commands->DeleteCurrentAlbum();
  f.commands->RenameCurrentAlbum();
  EXPECT_EQ(f.lib.box.shown.size(), asked);
}

TEST(AlbumCommands, RemovingTitlesKeepsThemInTheStore) {
  Fixture f;
  // Rows on the album side count from 0, unlike the grid's: row 1 is c and row 0 is a.
  f.albs.state = AlbumSideState{false, f.best, {}, {1}};
  // Makes the albums side the active one. The same Delete4Click that deletes from the store on the
  // category side now only takes titles out of the album, and its question says so.
  f.views.AlbumsChange();
  f.lib.box.answers = {mrCancel};
  f.commands->Delete4Click();  // the albums side is active
  ASSERT_FALSE(f.lib.box.shown.empty());
  EXPECT_EQ(f.lib.box.shown.back().text, "Delete this title from album \"Best\" ?");
  EXPECT_EQ(f.lib.box.shown.back().kind, MsgDlgType::Information);
  EXPECT_EQ(f.AlbumTrackKeys(f.best), (std::vector<int32_t>{f.a, f.c}));
  f.lib.box.answers = {mrOk};
  // Changed without another AlbumsChange; the count of 2 in the next question shows that the
  // command takes the rows as they are now.
  f.albs.state.selectedRows = {0, 1};
  f.commands->Titlesselected3Click();
  EXPECT_EQ(f.lib.box.shown.back().text, "Delete these 2 titles from album \"Best\" ?");
  EXPECT_TRUE(f.AlbumTrackKeys(f.best).empty());
  // Both tunes left the album but can still be read from the store.
  EXPECT_TRUE(f.lib.Live(f.a) && f.lib.Live(f.c));
}

TEST(AlbumCommands, DeleteAllAlbumsAsksTwice) {
  Fixture f;
  // Gives a count of 2 next to Best, which both questions must state.
  f.lib.albums.AddAlbum("Second");
  const auto before = f.lib.Files();
  // Yes passes the first question and Abort stops at the second; the two boxes offer different
  // buttons, so the answers differ as well.
  f.lib.box.answers = {mrYes, mrAbort};
  f.commands->Allalbums4Click();
  EXPECT_EQ(f.lib.box.texts(), (std::vector<std::string>{"Are you sure you want to delete all 2 albums?",
                                                         "Deletion of all 2 albums will proceed!"}));
  EXPECT_EQ(f.lib.box.shown[0].buttons, Btn(mbYes) | Btn(mbCancel));
  EXPECT_EQ(f.lib.box.shown[1].buttons, Btn(mbOK) | Btn(mbAbort));
  EXPECT_EQ(f.lib.Files(), before);

  // Filled by hand, so that an empty list afterwards shows the command dropping keys that pointed
  // into albums now gone.
  f.views.AlbumSelKeys = Keys({f.a});
  f.lib.box.answers = {mrYes, mrOk};
  f.commands->Allalbums4Click();
  EXPECT_TRUE(f.lib.albums.Albums().empty());
  EXPECT_TRUE(f.views.AlbumSelKeys.empty());
  std::vector<TAlbRec> onDisk;
  // Reads the album file back, since an empty list in memory alone would not show that the
  // deletion was written.
  ReadRecordFile(f.lib.dir.file("Albums_A.dex"), onDisk);
  EXPECT_TRUE(onDisk.empty());
}

TEST(DropCommands, EditAndDeleteActOnWhatWasDragged) {
  Fixture f;
  // A category tab dropped on Delete asks twice before the category goes.
  f.OnCategory(f.rock);
  // Must follow OnCategory, because the drag starts from the category that is active at that
  // moment.
  f.views.CategoriesStartDrag();
  f.lib.box.answers = {mrOk, mrOk};
  // The tab drop goes through two questions, as deleting the active category from the menu does,
  // so two answers are queued.
  f.commands->DropOnDelete(DropSource::CategoriesTabs);
  EXPECT_EQ(f.lib.categories.IndexOfKey(f.rock), -1);
  EXPECT_FALSE(f.lib.Live(f.c));

  // ALL CATEGORIES dropped on Edit does nothing.
  f.cats.page = 0;
  f.views.CategoriesStartDrag();
  // With page 0 active there is no category to rename, so the renamer must not open even though
  // the source is a tab.
  f.commands->DropOnEdit(DropSource::CategoriesTabs);
  EXPECT_TRUE(f.renamerCalls.empty());

  // Album titles dropped on Delete leave the album only.
  f.albs.state = AlbumSideState{false, f.best, {}, {0}};
  f.views.AllAlbLVStartDrag();
  f.lib.box.answers = {mrOk};
  f.commands->DropOnDelete(DropSource::AlbumGrid);
  EXPECT_TRUE(f.AlbumTrackKeys(f.best).empty());
  EXPECT_TRUE(f.lib.Live(f.a));
}

}  // namespace
}  // namespace tw
