#pragma once
// Adding tunes from local disks: the files collected in the local file dialog, and files dropped on
// the main window. The windows show; what is imported, under which names, is decided here.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "acquire/importer.h"
#include "acquire/volumes.h"

namespace tw {

// The main window's progress while files are imported; every member may be empty.
struct ImportProgress {
  std::function<void(const std::string& text)> status;
  std::function<void(int count)> begin;  // progress bar from 0 to count - 1, shown
  std::function<void(int position)> position;
  std::function<void()> end;  // progress bar hidden
  std::function<bool()> shuttingDown;
};

// A dropped file's title: its name up to the first "." (the whole name when it has none).
std::string DroppedFileTitle(const std::string& path);

// The results of a dropped name that is gone by the time it is imported, or that is a folder.
inline constexpr const char* kDroppedFileMissing = "File not found";
inline constexpr const char* kDroppedNotAFile = "Not a file";

// Imports a dropped file under the open category tab's key (0, ALL CATEGORIES: "Windows default"),
// quietly, without the duplicate test; the grids are refreshed afterwards. Returns what the import
// said; a failure is never shown here.
ImportResult ImportDroppedFile(TuneImporter& importer, IImportLists& lists, const std::string& path,
                               int32_t activeCategoryKey);
// Every dropped file in order, with the status texts and the progress bar; the last status line
// says which files were not added and why, as a batch of the file dialog does.
std::vector<ImportResult> ImportDroppedFiles(TuneImporter& importer, IImportLists& lists,
                                             const std::vector<std::string>& paths, int32_t activeCategoryKey,
                                             const ImportProgress& progress);

// The files collected in the dialog, in order, under keys resolved in the dialog. One file may ask
// its questions; several are imported quietly and their failures dropped. Returns the results.
std::vector<ImportResult> ImportLocalFiles(TuneImporter& importer, IImportLists& lists,
                                           const std::vector<std::string>& files, int32_t categoryKey,
                                           int32_t artistKey, bool checkDuplicates,
                                           const ImportProgress& progress);

// The status line at the end of a batch: "Done", or how many files were not added and why, as
// "Done: 2 of 5 files not added (1 damaged, 1 not MIDI)". An archive whose import was cancelled
// leads, with how many of its tunes were added: "Cancelled: 3 of 12 tunes of the archive added",
// then "; 1 of 4 files not added (1 damaged)" when others failed. Files that were not reached (the
// program was closing) are not counted.
std::string ImportBatchSummary(const std::vector<std::string>& files,
                               const std::vector<ImportResult>& results);

// The dialog's target list: sorted, each path once. Paths are compared exactly, so two names that
// differ only in letter case are two files.
class TargetList {
 public:
  // False when the path is there already.
  bool Add(const std::string& path);
  void Clear() { entries_.clear(); }
  const std::vector<std::string>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<std::string> entries_;
};

// A selection from a list of names with their keys, or a typed text.
struct KeyChoice {
  int selectedIndex = -1;         // -1: nothing selected, the text was typed
  std::vector<std::string> keys;  // decimal texts parallel to the items
  std::string text;
};

// The dialog's category and artist: a selected item gives its kept key, a typed category is found or
// created by its exact text, a typed artist is split as "Last, First" and found or created.
void ResolveLocalKeys(IImportLists& lists, const KeyChoice& category, const KeyChoice& artist,
                      int32_t& categoryKey, int32_t& artistKey);

}  // namespace tw
