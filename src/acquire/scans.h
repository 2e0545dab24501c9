#pragma once
// The system scan and the drive scan: search, then import everything found through the one import
// road, under the scan's category and artist. The dialogs show; what is searched, filed and
// remembered is decided here.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acquire/importer.h"
#include "acquire/scanwalk.h"
#include "acquire/volumes.h"
#include "platform/messagebox.h"

namespace tw {

inline constexpr const char* kScanMask = "*.mid";
inline constexpr const char* kScanPending = "Pending";
inline constexpr const char* kScanInProcess = "In process";
inline constexpr const char* kScanDone = "Done";
inline constexpr const char* kScanListFull = "ERROR: FileCount > TStringList capacity.";
inline constexpr const char* kFullScanCategoryPrefix = "FullScan ";
inline constexpr const char* kFullScanArtist = "TBD";
inline constexpr const char* kNoSuchDirectory = "Could not find directory: ";
inline constexpr const char* kArtistPrompt = "<Select or enter an artist>";
inline constexpr const char* kCategoryPrompt = "<Select or enter a category>";
inline constexpr const char* kInvalidScanEntries =
    "Please enter a valid artist and category for scanned MIDIs";

// The Stop buttons of a scan dialog.
struct ScanStops {
  std::atomic<bool> search{false};
  std::atomic<bool> import{false};
};

// A scan dialog as the scans drive it, always on the calling thread.
class IScanView {
 public:
  virtual ~IScanView() = default;
  virtual ScanStops& Stops() = 0;
  // The system scan's list: a row per volume, then its action.
  virtual void AddRow(const std::string& drive, const std::string& type) = 0;
  virtual void SetAction(size_t row, const std::string& action) = 0;
  // The search's counts: the current row's folders and finds, and every find so far.
  virtual void ShowCounts(size_t row, int64_t folders, int64_t files, size_t total) = 0;
  // The search is over: its Stop disabled, the import's enabled.
  virtual void EnterImportPhase() = 0;
  virtual void SetImportRange(int min, int max) = 0;
  virtual void SetImportPosition(int position) = 0;
  // Lets pending window events run (the Stop buttons among them).
  virtual void Pump() = 0;
  virtual int ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons,
                             int helpContext) = 0;
};

// Runs a search job while the window stays live: tick runs on the calling thread now and then while
// the job runs, and once after it. Empty: the job runs on the calling thread, then tick.
using SearchRunner = std::function<void(const std::function<void()>& job, const std::function<void()>& tick)>;

struct ScanServices {
  TuneImporter* importer = nullptr;
  IImportLists* lists = nullptr;
  std::string mountInfo;                // the mountinfo text: the volumes and their mount points
  RemovableLookup removable;            // empty: every disk counts as fixed
  std::string appDir;                   // never searched
  std::function<std::string()> today;   // the date in the user's short form
  std::function<void(bool busy)> busy;  // the main commands and the hourglass
  std::function<void()> repaint;        // the main window
  SearchRunner runSearch;
  size_t maxFinds = kMaxScanFinds;
  unsigned threads = 0;
};

struct ScanOutcome {
  size_t found = 0;
  size_t imported = 0;  // stored ("OK")
  size_t notAdded = 0;  // offered to the store and refused: duplicates, files that cannot be read or stored
  bool searchComplete = false;
  bool importComplete = false;
  // The system scan ran to its end: every volume searched, and all that was found offered to the store.
  bool fullScanDone = false;
};

// Searches every fixed volume in mount-point order and imports the finds under "FullScan " + today
// and the artist "TBD".
ScanOutcome ImportSystemScan(const ScanServices& services, IScanView& view, bool checkDuplicates);
// Searches one folder (on its own file system) and imports the finds under the names given.
ScanOutcome ImportDriveScan(const ScanServices& services, IScanView& view, const std::string& directory,
                            bool checkDuplicates, const std::string& categoryName,
                            const std::string& firstName, const std::string& lastName);

// The drive scan's artist and category: an item of the lists, or a typed text that says something
// and no longer holds the box's prompt.
struct ScanEntries {
  bool artistValid = false;
  bool categoryValid = false;
  std::string categoryName;
  std::string firstName;
  std::string lastName;
  bool ok() const { return artistValid && categoryValid; }
};
ScanEntries ValidateEntries(const std::string& artistText, const std::string& categoryText,
                            const std::vector<std::string>& artistItems,
                            const std::vector<std::string>& categoryItems);

}  // namespace tw
