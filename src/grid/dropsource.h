#pragma once
// Where a drag of titles or tabs comes from, as the drop targets of the library window (Edit, Delete,
// Print, the album side) tell sources apart. Kept beside the grids so that the commands of every layer
// above them decide a drop from the same description.
namespace tw {

enum class DropSource { Other, CategoryGrid, AlbumGrid, CategoriesTabs, AlbumsTabs, AlbumList };

struct DropContext {
  bool fromCategories = false;
  bool fromAlbums = false;
  DropSource source = DropSource::Other;
  bool onCategoryTab = false;  // a category tab, not ALL CATEGORIES, is active
  bool onAllAlbums = true;     // ALL ALBUMS is the active album page
};

inline bool IsGrid(DropSource s) { return s == DropSource::CategoryGrid || s == DropSource::AlbumGrid; }
inline bool IsPageControl(DropSource s) { return s == DropSource::CategoriesTabs || s == DropSource::AlbumsTabs; }

}  // namespace tw
