/*
 * Turns a report command into a proposed title, and a drag onto the Print button into a command.
 * PrintCatDragOver says whether the drag is accepted, PrintCatDragDrop picks the command, and
 * ProposedReportTitle words it from the captions and the number of keys. The functions keep no
 * state and work from the context passed in.
 */
#include "share/reportcommands.h"

#include "platform/text.h"

namespace tw {

namespace {

std::string AlbumCaption(const ReportTitleContext& c) {
  return Trim(c.onAllAlbums ? c.selectedAlbumCaption : c.activeAlbumCaption);
}

}  // namespace

std::string ProposedReportTitle(ReportCommand command, const ReportTitleContext& c) {
  const bool one = c.keyCount == 1;
  switch (command) {
    case ReportCommand::AllCategories:
      return Trim(c.firstCategoryCaption);
    case ReportCommand::ActiveCategory:
      return "Category: " + Trim(c.activeCategoryCaption);
    case ReportCommand::CategoryTitles:
      return (one ? "One title from category: " : "Selected titles from category: ") +
             Trim(c.activeCategoryCaption);
    case ReportCommand::AlbumSelected:
      return "Custom album: " + AlbumCaption(c);
    case ReportCommand::AlbumTitles:
      return (one ? "One title from custom album: " : "Selected titles from custom album: ") +
             Trim(c.activeAlbumCaption);
    // The active side is tested first; the category tab matters only on the categories side.
    case ReportCommand::Titles: {
      std::string title = one ? "One title" : "Selected titles";
      if (!c.categoriesSideActive) return title + " from custom album: " + AlbumCaption(c);
      if (c.onCategoryTab) return title + " from category: " + Trim(c.activeCategoryCaption);
      return title + " from: " + Trim(c.firstCategoryCaption);
    }
    case ReportCommand::None:
      break;
  }
  return {};
}

bool PrintCatDragOver(const DropContext& c) {
  if (c.fromCategories && (IsPageControl(c.source) || IsGrid(c.source))) return true;
  return c.fromAlbums && (c.source == DropSource::AlbumList || IsPageControl(c.source) || IsGrid(c.source));
}

ReportCommand PrintCatDragDrop(const DropContext& c) {
  // A grid means its titles, whichever side it is on, so this comes before the tests for tabs and
  // lists.
  if (IsGrid(c.source)) return ReportCommand::Titles;
  const bool pageBeyondFirst = (c.source == DropSource::AlbumsTabs && !c.onAllAlbums) ||
                               (c.source == DropSource::CategoriesTabs && c.onCategoryTab);
  if (c.fromAlbums && (c.source == DropSource::AlbumList || pageBeyondFirst))
    return ReportCommand::AlbumSelected;
  if (c.fromCategories && IsPageControl(c.source))
    return c.onCategoryTab ? ReportCommand::ActiveCategory : ReportCommand::AllCategories;
  // Reached, for example, by a drag of the albums tabs from the albums side alone while ALL ALBUMS
  // is active.
  return ReportCommand::None;
}

}  // namespace tw
