#include "acquire/scans.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <thread>

#include "platform/fileio.h"
#include "platform/prompttext.h"
#include "platform/text.h"
#include "store/artistname.h"

namespace tw {

namespace {

// Busy from the start of a scan to its end, with the grids re-sorted once the import has begun,
// whatever way the scan ends.
class ScanScope {
 public:
  explicit ScanScope(const ScanServices& s) : s_(s) {
    if (s_.busy) s_.busy(true);
  }
  ~ScanScope() {
    if (refresh_ && s_.lists) {
      s_.lists->ResortGrids();
      s_.lists->UpdatePanels();
    }
    if (s_.busy) s_.busy(false);
  }
  ScanScope(const ScanScope&) = delete;
  ScanScope& operator=(const ScanScope&) = delete;
  void RefreshAtEnd() { refresh_ = true; }

 private:
  const ScanServices& s_;
  bool refresh_ = false;
};

bool SameFolder(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The other places where the start folder's file system is mounted (however the start was named):
// each is searched as a drive of its own. Mounts of other devices are left alone here (the search
// stays on its device anyway), so that a network mount that does not answer is never asked.
std::vector<std::string> PassOver(const ScanServices& s, const std::vector<MountedVolume>& mounts,
                                  const std::string& start) {
  std::vector<std::string> out;
  struct stat st;
  const std::string device = ::stat(start.c_str(), &st) == 0
                                 ? std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev))
                                 : std::string();
  for (const MountedVolume& m : mounts) {
    if (m.device != device || m.mountPoint == start || SameFolder(m.mountPoint, start)) continue;
    out.push_back(m.mountPoint);
  }
  if (!s.appDir.empty()) out.push_back(s.appDir);
  return out;
}

// One folder's search, with the counts shown as it goes. False when it did not run to its end.
WalkEnd Search(const ScanServices& s, IScanView& view, const std::string& start,
               const std::vector<MountedVolume>& mounts, size_t row, std::vector<std::string>& finds) {
  WalkCounters counters;
  WalkOptions options;
  options.passOver = PassOver(s, mounts, start);
  options.stop = &view.Stops().search;
  options.counters = &counters;
  options.maxFinds = s.maxFinds;
  options.threads = s.threads;
  const size_t before = finds.size();
  WalkEnd end = WalkEnd::Missing;
  const auto job = [&] { end = WalkForMidiFiles(start, options, finds); };
  const auto tick = [&] {
    const int64_t files = counters.files.load();
    view.ShowCounts(row, counters.folders.load(), files, before + static_cast<size_t>(files));
  };
  if (s.runSearch) {
    s.runSearch(job, tick);
  } else {
    job();
    tick();
  }
  if (end == WalkEnd::Full) {
    view.ShowMessageDlg(kScanListFull, MsgDlgType::Information, kButtonsOK, 0);
    view.Stops().search = true;  // the run ends as if stopped: what was found is imported
  }
  return end;
}

bool IsStoreFailure(const ImportResult& r) {
  return r.text.rfind(kImportStoreFailedPrefix, 0) == 0;
}

// Imports the sorted finds; true when every one was offered to the store.
bool ImportFinds(const ScanServices& s, IScanView& view, const std::vector<std::string>& finds,
                 int32_t categoryKey, int32_t artistKey, bool checkDuplicates, ScanOutcome& out) {
  std::vector<ImportRequest> requests;
  requests.reserve(finds.size());
  for (const std::string& path : finds) {
    ImportRequest r;
    r.fileName = path;
    r.title = ExtractFileName(path);
    r.origin = path;
    r.categoryKey = categoryKey;
    r.artistKey = artistKey;
    r.quiet = true;
    r.checkDuplicates = checkDuplicates;
    requests.push_back(std::move(r));
  }
  bool ended = false;
  const auto after = [&](size_t i, const ImportResult& result) {
    view.SetImportPosition(static_cast<int>(i + 1));
    ++(result.ok() ? out.imported : out.notAdded);
    if (IsStoreFailure(result)) {
      // The store cannot take tunes: one box, not one for each file still to come.
      view.ShowMessageDlg(CouldNotAddText(finds[i], StoreFailureReason(result)), MsgDlgType::Error,
                          Btn(mbCancel), 0);
      ended = true;
      return false;
    }
    view.Pump();
    return !view.Stops().import.load();
  };
  view.Pump();
  if (view.Stops().import) return false;
  const auto results = s.importer->ImportFiles(requests, after);
  return !ended && !view.Stops().import && results.size() == requests.size();
}

void BeginImport(IScanView& view, std::vector<std::string>& finds) {
  view.EnterImportPhase();
  view.SetImportRange(0, static_cast<int>(finds.size()));
  SortFinds(finds);
}

}  // namespace

ScanOutcome ImportSystemScan(const ScanServices& s, IScanView& view, bool checkDuplicates) {
  ScanOutcome out;
  ScanScope scope(s);
  const std::vector<MountedVolume> mounts = ParseMountInfo(s.mountInfo);
  const std::vector<MountedVolume> fixed = FixedVolumes(s.mountInfo, s.removable);
  for (const MountedVolume& v : fixed) view.AddRow(v.mountPoint, Trim(kScanMask));
  std::vector<std::string> finds;
  bool complete = true;
  for (size_t row = 0; row < fixed.size(); ++row) {
    if (view.Stops().search) {
      complete = false;  // this volume and the ones after it stay "Pending"
      break;
    }
    view.ShowCounts(row, 0, 0, finds.size());
    view.SetAction(row, kScanInProcess);
    const WalkEnd end = Search(s, view, fixed[row].mountPoint, mounts, row, finds);
    // A volume that cannot be opened has nothing to find; it does not make the scan incomplete.
    if (end == WalkEnd::Stopped || end == WalkEnd::Full) complete = false;
    view.SetAction(row, kScanDone);
  }
  out.searchComplete = complete && !view.Stops().search;
  out.found = finds.size();
  if (finds.empty()) {
    out.importComplete = true;
    out.fullScanDone = out.searchComplete;
    return out;
  }
  BeginImport(view, finds);
  out.found = finds.size();
  scope.RefreshAtEnd();
  const std::string date = s.today ? s.today() : std::string();
  const int32_t categoryKey = s.lists ? s.lists->AddCategory(kFullScanCategoryPrefix + date) : 0;
  const int32_t artistKey = s.lists ? s.lists->AddArtist("", kFullScanArtist) : 0;
  if (s.repaint) s.repaint();
  out.importComplete = ImportFinds(s, view, finds, categoryKey, artistKey, checkDuplicates, out);
  out.fullScanDone = out.searchComplete && out.importComplete;
  return out;
}

ScanOutcome ImportDriveScan(const ScanServices& s, IScanView& view, const std::string& directory,
                            bool checkDuplicates, const std::string& categoryName,
                            const std::string& firstName, const std::string& lastName) {
  ScanOutcome out;
  ScanScope scope(s);
  if (!DirectoryExists(directory)) {
    view.ShowMessageDlg(kNoSuchDirectory + directory, MsgDlgType::Error, kButtonsOK, 0);
    return out;
  }
  const std::vector<MountedVolume> mounts = ParseMountInfo(s.mountInfo);
  std::vector<std::string> finds;
  const WalkEnd end = Search(s, view, directory, mounts, 0, finds);
  out.searchComplete = end == WalkEnd::Complete;
  out.found = finds.size();
  if (finds.empty()) return out;
  BeginImport(view, finds);
  out.found = finds.size();
  scope.RefreshAtEnd();
  const int32_t categoryKey = s.lists ? s.lists->AddCategory(categoryName) : 0;
  const int32_t artistKey = s.lists ? s.lists->AddArtist(Trim(firstName), Trim(lastName)) : 0;
  if (s.repaint) s.repaint();
  out.importComplete = ImportFinds(s, view, finds, categoryKey, artistKey, checkDuplicates, out);
  return out;
}

ScanEntries ValidateEntries(const std::string& artistText, const std::string& categoryText,
                            const std::vector<std::string>& artistItems,
                            const std::vector<std::string>& categoryItems) {
  ScanEntries e;
  const auto listed = [](const std::vector<std::string>& items, const std::string& text) {
    return std::any_of(items.begin(), items.end(),
                       [&](const std::string& item) { return EqualsIgnoreAsciiCase(item, text); });
  };
  // A prompt with letters typed into it is no more a name than the prompt itself.
  if (!HoldsPrompt(artistText, kArtistPrompt)) {
    SplitArtistName(artistText, e.firstName, e.lastName);
    if (listed(artistItems, artistText)) {
      e.artistValid = true;
    } else {
      const std::string trimmed = Trim(artistText);
      e.artistValid = trimmed.size() >= 2 || (trimmed.size() == 1 && trimmed != ",");
    }
  }
  if (!HoldsPrompt(categoryText, kCategoryPrompt)) {
    if (listed(categoryItems, categoryText)) {
      e.categoryName = categoryText;
      e.categoryValid = true;
    } else {
      e.categoryName = Trim(categoryText);
      e.categoryValid = !e.categoryName.empty() && e.categoryName.find('&') == std::string::npos;
    }
  }
  return e;
}

}  // namespace tw
