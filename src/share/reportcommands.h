#pragma once
// The six ways to start a report (menus, pop-ups and drops on the Print button): the title each
// proposes for the report, and what a drop on the Print button does.
#include <cstddef>
#include <string>

#include "grid/dropsource.h"

namespace tw {

enum class ReportCommand {
  None,
  AllCategories,   // every title of ALL CATEGORIES
  ActiveCategory,  // every title of the active category tab
  CategoryTitles,  // the titles selected on the categories side
  AlbumSelected,   // every title of the current album
  AlbumTitles,     // the titles selected on the albums side
  Titles,          // Titles > Print: the selection of the active side
};

// What the proposed titles are made of; captions as the tabs and the album list show them.
struct ReportTitleContext {
  std::string firstCategoryCaption;  // ALL CATEGORIES
  std::string activeCategoryCaption;
  bool onCategoryTab = false;  // a category tab, not ALL CATEGORIES, is active
  std::string activeAlbumCaption;
  std::string selectedAlbumCaption;  // the album selected in the list of ALL ALBUMS
  bool onAllAlbums = true;
  bool categoriesSideActive = true;
  size_t keyCount = 0;
};

std::string ProposedReportTitle(ReportCommand command, const ReportTitleContext& c);

// The Print button takes titles and tabs of the side the drag comes from.
bool PrintCatDragOver(const DropContext& c);
ReportCommand PrintCatDragDrop(const DropContext& c);

}  // namespace tw
