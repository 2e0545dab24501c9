/*
 * Checks in two tables the title proposed for a print command and the command that a drop on the
 * print button leads to. Both depend only on a small context struct describing the active side,
 * tab and selection, so no window is needed. The captions carry blanks at both ends to show that
 * the titles trim them.
 */
#include "share/reportcommands.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(ReportCommands, ProposedTitles) {
  ReportTitleContext cats;
  cats.firstCategoryCaption = " ALL CATEGORIES ";
  cats.activeCategoryCaption = " Jazz ";
  cats.onCategoryTab = true;
  cats.activeAlbumCaption = " Best ";
  cats.selectedAlbumCaption = " Listed ";
  cats.onAllAlbums = false;
  // The order of the copies matters: this one is taken before cats gets its key count of 2, while
  // the contexts below are copied afterwards and inherit the 2.
  ReportTitleContext one = cats;
  one.keyCount = 1;
  cats.keyCount = 2;
  ReportTitleContext allCats = cats;
  allCats.onCategoryTab = false;
  ReportTitleContext albums = cats;
  albums.categoriesSideActive = false;
  ReportTitleContext allAlbums = albums;
  // With all albums showing, the active tab names no single album, so the titles take the caption
  // selected in the list: Listed instead of Best.
  allAlbums.onAllAlbums = true;
  allAlbums.keyCount = 1;

  const struct {
    ReportCommand command;
    // The rows refer to the contexts above and do not copy them, so a context changed later would
    // change its rows too.
    const ReportTitleContext& context;
    const char* title;
  } cases[] = {
      {ReportCommand::AllCategories, cats, "ALL CATEGORIES"},
      {ReportCommand::ActiveCategory, cats, "Category: Jazz"},
      {ReportCommand::CategoryTitles, one, "One title from category: Jazz"},
      {ReportCommand::CategoryTitles, cats, "Selected titles from category: Jazz"},
      {ReportCommand::AlbumSelected, albums, "Custom album: Best"},
      {ReportCommand::AlbumSelected, allAlbums, "Custom album: Listed"},
      {ReportCommand::AlbumTitles, one, "One title from custom album: Best"},
      {ReportCommand::AlbumTitles, cats, "Selected titles from custom album: Best"},
      {ReportCommand::Titles, one, "One title from category: Jazz"},
      {ReportCommand::Titles, allCats, "Selected titles from: ALL CATEGORIES"},
      {ReportCommand::Titles, albums, "Selected titles from custom album: Best"},
      {ReportCommand::Titles, allAlbums, "One title from custom album: Listed"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProposedReportTitle(c.command, c.context), c.title) << c.title;
}

TEST(ReportCommands, DropsOnPrintButton) {
  using S = DropSource;
  using R = ReportCommand;
  // On the category tabs, onCategoryTab decides between the active category and all of them. An
  // accepted drop can still lead to no command, as the second AlbumsTabs row shows.
  const struct {
    bool fromCategories, fromAlbums;
    S source;
    bool onCategoryTab, onAllAlbums;
    bool accepted;
    R command;
  } cases[] = {
      {true, false, S::CategoryGrid, true, true, true, R::Titles},
      {false, true, S::AlbumGrid, false, false, true, R::Titles},
      {true, false, S::CategoriesTabs, true, true, true, R::ActiveCategory},
      {true, false, S::CategoriesTabs, false, true, true, R::AllCategories},
      {false, true, S::AlbumList, false, true, true, R::AlbumSelected},
      {false, true, S::AlbumsTabs, false, false, true, R::AlbumSelected},
      {false, true, S::AlbumsTabs, false, true, true, R::None},  // ALL ALBUMS itself names no album
      {true, false, S::AlbumList, false, true, false, R::None},
      {false, false, S::CategoryGrid, false, true, false, R::None},
      {true, true, S::Other, true, false, false, R::None},
  };
  for (const auto& c : cases) {
    DropContext d;
    d.fromCategories = c.fromCategories;
    d.fromAlbums = c.fromAlbums;
    d.source = c.source;
    d.onCategoryTab = c.onCategoryTab;
    d.onAllAlbums = c.onAllAlbums;
    SCOPED_TRACE(static_cast<int>(c.source));
    EXPECT_EQ(PrintCatDragOver(d), c.accepted);
    // PrintCatDragDrop is asked only after an accepted drag; in the refused rows R::None just
    // fills the column.
    if (c.accepted) {
      EXPECT_EQ(PrintCatDragDrop(d), c.command);
    }
  }
}

}  // namespace
}  // namespace tw
