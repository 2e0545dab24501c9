#include "acquire/localimport.h"

#include <algorithm>
#include <exception>

#include "platform/fileio.h"
#include "platform/text.h"

namespace tw {

namespace {

void RefreshLists(IImportLists& lists) {
  lists.ResortGrids();
  lists.UpdatePanels();
}

bool Stopping(const ImportProgress& progress) {
  return progress.shuttingDown && progress.shuttingDown();
}

}  // namespace

std::string DroppedFileTitle(const std::string& path) {
  const std::string name = ExtractFileName(path);
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

ImportResult ImportDroppedFile(TuneImporter& importer, IImportLists& lists, const std::string& path,
                               int32_t activeCategoryKey) {
  if (!FileExists(path)) {
    ImportResult gone;
    gone.text = DirectoryExists(path) ? kDroppedNotAFile : kDroppedFileMissing;
    return gone;
  }
  try {
    ImportRequest request;
    request.fileName = path;
    request.title = DroppedFileTitle(path);
    request.origin = path;
    // By key, not by the tab's caption: a caption is a shown form of the name and may differ from it.
    if (activeCategoryKey > 0)
      request.categoryKey = activeCategoryKey;
    else
      request.categoryName = kCategoryWindowsDefault;
    request.artistName = kArtistUnknown;
    request.quiet = true;
    ImportResult result = importer.ImportFile(request);
    RefreshLists(lists);
    return result;
  } catch (const std::exception& e) {
    // A dropped file that cannot be added is passed over, like one that is not a tune.
    ImportResult failed;
    failed.text = kImportStoreFailedPrefix + std::string(e.what());
    return failed;
  }
}

std::vector<ImportResult> ImportDroppedFiles(TuneImporter& importer, IImportLists& lists,
                                             const std::vector<std::string>& paths, int32_t activeCategoryKey,
                                             const ImportProgress& progress) {
  std::vector<ImportResult> results;
  if (!paths.empty()) {
    if (progress.status) progress.status("Importing drag/drop files...");
    if (progress.begin) progress.begin(static_cast<int>(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i) {
      if (Stopping(progress)) break;
      results.push_back(ImportDroppedFile(importer, lists, paths[i], activeCategoryKey));
      if (progress.position) progress.position(static_cast<int>(i));
    }
  }
  if (progress.end) progress.end();
  // Dropped files are added without a word each, as a batch of the file dialog is: what was left
  // out is told once, here, in the same words.
  if (progress.status) progress.status(ImportBatchSummary(paths, results));
  return results;
}

std::vector<ImportResult> ImportLocalFiles(TuneImporter& importer, IImportLists& lists,
                                           const std::vector<std::string>& files, int32_t categoryKey,
                                           int32_t artistKey, bool checkDuplicates,
                                           const ImportProgress& progress) {
  std::vector<ImportResult> results;
  if (files.empty()) return results;
  const bool multi = files.size() > 1;
  if (progress.status) progress.status("Importing files...");
  if (progress.begin) progress.begin(static_cast<int>(files.size()));
  for (size_t i = 0; i < files.size(); ++i) {
    if (Stopping(progress)) break;
    if (progress.position) progress.position(static_cast<int>(i));
    ImportRequest request;
    request.fileName = files[i];
    request.title = ExtractFileName(files[i]);
    request.origin = files[i];
    request.categoryKey = categoryKey;
    request.artistKey = artistKey;
    request.quiet = multi;
    request.checkDuplicates = checkDuplicates;
    results.push_back(importer.ImportFile(request));
  }
  if (!Stopping(progress) && (multi || ChooseImportRoad(files.front()) == ImportRoad::Zip))
    RefreshLists(lists);
  // Several files are imported without a word each: what was left out is told once, here. One file
  // has said what went wrong itself, but not that its archive was cancelled.
  const bool cancelled = !results.empty() && results.front().cancelled;
  if (progress.status)
    progress.status(multi || cancelled ? ImportBatchSummary(files, results) : std::string("Done"));
  if (progress.end) progress.end();
  return results;
}

namespace {

// Why a quiet import left a file out, in a few words for the status line.
std::string NotAddedReason(const std::string& file, const ImportResult& r) {
  if (r.text == kImportDuplicate) return "already in the library";
  if (r.text == kDroppedFileMissing) return "not found";
  if (r.text == kDroppedNotAFile) return "not a file";
  if (r.text == kImportCorrupted || r.text == kImportCorruptZip || r.text == kImportErrorDecompressing)
    return "damaged";
  if (r.text == kImportInvalidSize) return "unreadable or too short";
  if (r.text.rfind(kImportStoreFailedPrefix, 0) == 0) return "not stored";
  if (r.text.empty() && ChooseImportRoad(file) != ImportRoad::None) return "not imported";
  if (r.text.empty() || r.text.find(" is not MIDI file, has ") != std::string::npos) return "not MIDI";
  return r.text;  // an archive's own account, as "No MIDI files in archive"
}

}  // namespace

std::string ImportBatchSummary(const std::vector<std::string>& files,
                               const std::vector<ImportResult>& results) {
  std::vector<std::pair<std::string, size_t>> reasons;  // in the order first met
  size_t notAdded = 0;
  size_t archives = 0, archiveTunes = 0, archiveAdded = 0;  // those cancelled
  for (size_t i = 0; i < results.size() && i < files.size(); ++i) {
    if (results[i].cancelled) {
      // Told on its own: partly added, and not for a fault of the file.
      ++archives;
      archiveTunes += results[i].archiveTunes;
      archiveAdded += results[i].keys.size();
      continue;
    }
    if (results[i].ok()) continue;
    ++notAdded;
    const std::string why = NotAddedReason(files[i], results[i]);
    const auto it =
        std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.first == why; });
    if (it == reasons.end())
      reasons.emplace_back(why, 1);
    else
      ++it->second;
  }
  std::string text;
  if (archives > 0) {
    text = "Cancelled: " + std::to_string(archiveAdded) + " of " + std::to_string(archiveTunes) +
           (archiveTunes == 1 ? " tune" : " tunes") + " of " +
           (archives == 1 ? std::string("the archive") : std::to_string(archives) + " archives") + " added";
    if (notAdded == 0) return text;
    text += "; ";
  } else if (notAdded == 0) {
    return "Done";
  } else {
    text = "Done: ";
  }
  text += std::to_string(notAdded) + " of " + std::to_string(files.size()) +
          (files.size() == 1 ? " file" : " files") + " not added (";
  for (size_t i = 0; i < reasons.size(); ++i) {
    text += (i ? ", " : "") + std::to_string(reasons[i].second) + " " + reasons[i].first;
  }
  return text + ")";
}

bool TargetList::Add(const std::string& path) {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), path);
  if (at != entries_.end() && *at == path) return false;
  entries_.insert(at, path);
  return true;
}

void ResolveLocalKeys(IImportLists& lists, const KeyChoice& category, const KeyChoice& artist,
                      int32_t& categoryKey, int32_t& artistKey) {
  const auto kept = [](const KeyChoice& c, int32_t& key) {
    if (c.selectedIndex < 0 || static_cast<size_t>(c.selectedIndex) >= c.keys.size()) return false;
    try {
      key = static_cast<int32_t>(std::stol(Trim(c.keys[static_cast<size_t>(c.selectedIndex)])));
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  if (!kept(category, categoryKey)) categoryKey = lists.AddCategory(category.text);
  if (!kept(artist, artistKey)) {
    std::string first;
    std::string last;
    SplitArtistName(artist.text, first, last);
    // "Smith, John" is how the lists show John Smith: trimmed, it finds him again.
    artistKey = lists.AddArtist(Trim(first), Trim(last));
  }
}

}  // namespace tw
