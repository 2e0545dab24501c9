// Which titles the mail, save and archive commands take, and what they ask first.
#include "app/library/sharecommands.h"

#include <gtest/gtest.h>

#include "library_fixture.h"

namespace tw {
namespace {

using testing::FakeMessageBox;

// Runs the share commands on a small library and records each effect as a line of text, such as
// "mail 1,2", so one comparison covers the action, the titles and their order. A table pairs each
// menu entry with its popup twin and lists the expected log and questions. The later tests cover
// the active side, empty lists and dropped titles. This helper turns the keys into the text after
// the verb; no keys give an empty text, so an empty mail is logged as "mail " with its blank.
std::string Joined(const std::vector<std::string>& keys) {
  std::string out;
  for (const auto& k : keys) out += (out.empty() ? "" : ",") + k;
  return out;
}

// Tunes 1, 2, 3; album "Best" holds 1 and 2 and is the active tab, "Two" holds 3; the active
// category tab shows 1 and 3; title 2 is selected on the album side, 3 on the category side.
struct Share : testing::Workbench {
  // The albums, selections and expected logs name the keys 1, 2 and 3 literally, so they rely on
  // these three being the first tunes added to a fresh library. Adding a tune ahead of them would
  // shift the keys.
  explicit Share(bool filled = true) {
    for (const char* t : {"A", "B", "C"}) keys.push_back(lib.Add(t, 1, 1));
    if (!filled) {
      // Nothing selected, an empty album active, no album listed, empty grids.
      albs.state = AlbumSideState{false, lib.albums.AddAlbum("Empty"), {}, {}};
      cats.page = 1;
      Wire();
      return;
    }
    best = lib.albums.AddAlbum("Best");
    lib.albums.DropTunes(best, {"1", "2"}, std::nullopt);
    lib.albums.DropTunes(lib.albums.AddAlbum("Two"), {"3"}, std::nullopt);
    albs.items = 2;
    albs.state = AlbumSideState{false, best, {}, {}};
    cats.page = 1;
    // The two grids differ only in tune 2, so a command that reads the wrong one shows up in the
    // log as "1,3" against "1,2,3".
    testing::FillGrid(grid, {lib.Read(1), lib.Read(3)});
    testing::FillGrid(mainGrid, {lib.Read(1), lib.Read(2), lib.Read(3)});
    views.AlbumSelKeys = {"2"};
    views.CatSelKeys = {"3"};
    Wire();
  }
  // Both constructor paths must end here, since share is null until then. The actions capture
  // this, so the fixture has to stay where it was built.
  void Wire() {
    ShareActions a;
    a.mail = [this](const std::vector<std::string>& k) { log.push_back("mail " + Joined(k)); };
    a.save = [this](const std::vector<std::string>& k) { log.push_back("save " + Joined(k)); };
    a.archive = [this](const std::vector<std::string>& k) { log.push_back("archive " + Joined(k)); };
    a.beep = [this] { log.push_back("beep"); };
    share = std::make_unique<ShareCommands>(views, cats, albs, lib.albums, mainGrid, box, a);
  }

  std::vector<int32_t> keys;
  int32_t best = 0;
  TMyStringGrid mainGrid;
  FakeMessageBox box;
  std::vector<std::string> log;
  // Declared last and so destroyed first, while the log, the box and the grid it was given still
  // exist.
  std::unique_ptr<ShareCommands> share;
};

struct Case {
  const char* menu;
  const char* popup;
  // Zero means that the row expects no question.
  int answer;  // to the question, when one is asked
  std::vector<std::string> log;
  std::vector<std::string> questions;
};

const std::string kMailAll = "Are you sure you want to mail 3 title(s)?";
// This one says "titles" where the other two say "title(s)". The texts are compared whole, so the
// difference counts.
const std::string kSaveAllAlbums = "Are you sure you want to save 3 titles to disk?";
const std::string kSaveAllCategories = "Are you sure you want to save 3 title(s) to disk?";

// Mailing all albums and saving all categories beep before they ask, so the beep stays in the log
// after a cancel. Saving all albums asks without a beep, and mailing all categories or archiving
// everything asks nothing.
const Case kCases[] = {
    {"Titlesselected1", "Titlesselected20", 0, {"mail 2"}, {}},
    {"Albumselected1", "Albumselected8", 0, {"mail 1,2"}, {}},
    {"Allalbums2", "Allalbums9", mrOk, {"beep", "mail 1,2,3"}, {kMailAll}},
    {"Allalbums2", "Allalbums9", mrCancel, {"beep"}, {kMailAll}},
    {"Titlesselected2", "Titlesselected22", 0, {"save 2"}, {}},
    {"Albumselected2", "Albumselected10", 0, {"save 1,2"}, {}},
    {"Allalbums3", "Allalbums11", mrOk, {"save 1,2,3"}, {kSaveAllAlbums}},
    {"Allalbums3", "Allalbums11", mrCancel, {}, {kSaveAllAlbums}},
    {"Titlesselected9", "Titlesselected21", 0, {"archive 2"}, {}},
    {"Albumsselected1", "Albumselected9", 0, {"archive 1,2"}, {}},
    {"Allalbums6", "Allalbums10", 0, {"archive 1,2,3"}, {}},
    {"Titlesselected4", "Titlesselected14", 0, {"mail 3"}, {}},
    {"Category2", "Activecategory6", 0, {"mail 1,3"}, {}},
    {"Allcategories1", "Allcategories7", 0, {"mail 1,2,3"}, {}},
    {"Titlesselected5", "Titlesselected16", 0, {"save 3"}, {}},
    {"Categoryselected2", "Activecategory8", 0, {"save 1,3"}, {}},
    {"Allcategories2", "Allcategories9", mrYes, {"beep", "save 1,2,3"}, {kSaveAllCategories}},
    {"Allcategories2", "Allcategories9", mrCancel, {"beep"}, {kSaveAllCategories}},
    {"Titlesselected10", "Titlesselected15", 0, {"archive 3"}, {}},
    {"Activecategory3", "Activecategory7", 0, {"archive 1,3"}, {}},
    {"Allcategories4", "Allcategories8", 0, {"archive 1,2,3"}, {}},
    {"Save1", "Savetodisk3", 0, {"save 3"}, {}},
    {"Mail3", "Mail4", 0, {"mail 3"}, {}},
};

TEST(ShareCommands, EachCommandTakesItsTitlesAndAsksItsQuestion) {
  for (const Case& c : kCases) {
    for (const char* name : {c.menu, c.popup}) {
      // A new fixture for each name, so that the log and the shown questions start empty and the
      // popup entry is tested on its own.
      Share s;
      // Queued only for rows that expect a question; in the others an unexpected question fails
      // the comparison of texts below.
      if (c.answer) s.box.answers = {c.answer};
      EXPECT_TRUE(s.share->Run(name));
      EXPECT_EQ(s.log, c.log) << name;
      EXPECT_EQ(s.box.texts(), c.questions) << name;
      for (const auto& b : s.box.shown) {
        EXPECT_EQ(b.kind, MsgDlgType::Warning) << name;
        // Wrapping the literal in std::string makes this compare characters, not pointers. Only
        // the save of all categories offers Yes and Cancel.
        EXPECT_EQ(b.buttons, c.menu == std::string("Allcategories2") ? Btn(mbYes) | Btn(mbCancel)
                                                                     : Btn(mbOK) | Btn(mbCancel))
            << name;
      }
      // The category commands must leave this flag cleared as well.
      EXPECT_FALSE(s.views.FromCategories) << name;
    }
  }
  // The table has 23 rows, and three of them repeat an entry with Cancel as the answer, which
  // leaves 20 distinct menu commands.
  EXPECT_EQ(ShareMenuCommands().size(), std::size(kCases) - 3);  // every entry in the table above
}

TEST(ShareCommands, TheSideDecidesTheTitlesMenusOwnAndEmptyListsDoNothing) {
  Share s;
  s.views.CategoriesSideActive = false;
  s.views.AlbumsSideActive = true;
  // Deliberately out of numeric order: Save1 then takes 2 alone, while Mail4 takes both keys in
  // the order of the selection.
  s.views.AlbumSelKeys = {"2", "1"};
  s.share->Run("Save1");
  s.share->Run("Mail4");
  EXPECT_EQ(s.log, (std::vector<std::string>{"save 2", "mail 2,1"}));

  Share e(false);
  // The expected log follows the order of the command list, so reordering that list can change it.
  for (const ShareCommand& c : ShareMenuCommands()) e.share->Run(c.menuName);
  // Only the album's own mail and archive go on with an empty album: an empty message, and the
  // archive's own "nothing to archive"; the Titles menu's Mail mails what it has.
  EXPECT_EQ(e.log, (std::vector<std::string>{"mail ", "archive ", "mail "}));
  EXPECT_TRUE(e.box.shown.empty());
  EXPECT_TRUE(e.views.DragKeys.empty());

  Share first;
  first.cats.page = 0;  // ALL CATEGORIES: no active category
  for (const char* n : {"Category2", "Categoryselected2", "Activecategory3"}) first.share->Run(n);
  EXPECT_TRUE(first.log.empty());
  // Run reports by its result whether the name is one of its own.
  EXPECT_FALSE(first.share->Run("Titlesselected3"));  // a delete entry, not one of these
}

TEST(ShareCommands, DropsActOnTheLibrarysOwnDragsOnly) {
  Share s;
  DropContext fromGrid;
  fromGrid.fromCategories = true;
  DropContext fromAlbum;
  fromAlbum.fromAlbums = true;
  s.share->Drop(ShareKind::Save, fromGrid, {"1"});
  s.share->Drop(ShareKind::Archive, fromAlbum, {"2", "3"});
  s.share->Drop(ShareKind::Mail, fromAlbum, {"3"});
  s.share->Drop(ShareKind::Archive, DropContext{}, {"1"});
  s.share->Drop(ShareKind::Archive, fromGrid, {});
  // Five drops leave three entries: the one with neither source flag set and the one without keys
  // do nothing.
  EXPECT_EQ(s.log, (std::vector<std::string>{"save 1", "archive 2,3", "mail 3"}));
}

}  // namespace
}  // namespace tw
