#pragma once
// The recursive file search that the main program and the uninstall assistant share.
#include <string>
#include <vector>

namespace tw {

// Appends to list the path of every regular file below folder (folder itself included) whose name
// matches mask (MatchesMask), depth first: a folder's files, sorted by name, before those of its
// subfolders, which are taken in name order. Hidden files (names beginning with ".") are left out.
// The start folder is opened as the caller names it; symbolic links met on the way are never
// followed, neither to files nor to folders. A folder that cannot be read is passed over. The
// process's current folder is never changed. When unreadable is given, every folder that could not be
// opened (the start folder included) is appended there. With LinkFiles::List, symbolic links whose
// names match are listed as files too (they are still never entered): browsers load plug-ins
// through links, so the plug-in folders must see them.
enum class LinkFiles { Skip, List };
void FindFiles(const std::string& folder, const std::string& mask, std::vector<std::string>& list,
               std::vector<std::string>* unreadable = nullptr, LinkFiles links = LinkFiles::Skip);

}  // namespace tw
