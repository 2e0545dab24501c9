#pragma once
// The download queue of the web window and the run that works it on a worker thread: each complete
// queued row whose link is not stored yet is fetched into the trash folder and handed to the import;
// every entry ends as one result row. The run reaches the window and the store only through
// IDownloadHost, whose calls are blocking hand-overs to the user-interface thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acquire/importer.h"

namespace tw {

class HttpClient;

inline constexpr const char* kQueueTbd = "** TBD **";
inline constexpr const char* kDefaultDownloadCategory = "Unknown";
inline constexpr const char* kDefaultDownloadArtist = "Various";
inline constexpr const char* kWebUnableToRetrieve = "Unable to retrieve file";
inline constexpr const char* kWebDuplicate = "Duplicate";
inline constexpr uint64_t kMaxDownloadBytes = uint64_t{256} * 1024 * 1024;
inline constexpr uint64_t kMaxPageBytes = uint64_t{16} * 1024 * 1024;

// One queued file. A row a drop has just added is incomplete until its dialog is confirmed.
struct QueueRow {
  std::string category;
  std::string artist;  // display form: first name, blank, last name
  std::string title;
  std::string link;
  std::string artistTyped;  // "Last, First" as typed
  bool complete = false;
};

// The queue as the window holds it, row 0 first.
class IQueueRows {
 public:
  virtual ~IQueueRows() = default;
  virtual size_t Count() const = 0;
  virtual QueueRow Row(size_t index) const = 0;
  virtual void Remove(size_t index) = 0;
};

// The rows a drop of found files (title, link) adds: links already queued, or met earlier in the
// same drop, are left out (letter case ignored). The new rows wait for their dialog.
std::vector<QueueRow> RowsForDrop(const std::vector<std::string>& queuedLinks,
                                  const std::vector<std::pair<std::string, std::string>>& found);

// What the download-information dialog gives the rows of its drop. A blank category or artist takes
// "Unknown" or "Various".
struct DownloadInfo {
  std::string category;
  std::string artistDisplay;
  std::string artistTyped;
};
DownloadInfo MakeDownloadInfo(std::string_view artistText, std::string_view categoryText);
void ApplyDownloadInfo(QueueRow& row, const DownloadInfo& info);

// Takes the first complete row from the top. Complete rows whose link is stored already are removed
// on the way and reported to duplicate; incomplete rows stay. False when no complete row is left.
bool TakeNextQueued(IQueueRows& rows, const std::function<bool(const std::string& link)>& stored,
                    const std::function<void(const QueueRow&)>& duplicate, QueueRow& taken);

// A fetched file waiting for its import.
struct FetchedTune {
  QueueRow row;
  std::string fileName;
  size_t index = 0;  // of its temporary file (DownloadFileName)
};

// What the import is asked for a fetched file: the queued link is its origin (also after a redirect),
// duplicates are checked, questions may be asked, and the grids are kept up to date.
ImportRequest DownloadImportRequest(const FetchedTune& tune);

// The window and the store, as the run reaches them. Every call runs on the user-interface thread
// while the worker waits.
class IDownloadHost {
 public:
  virtual ~IDownloadHost() = default;
  // TakeNextQueued on the window's queue, duplicates written as result rows.
  virtual bool TakeNext(QueueRow& row) = 0;
  virtual void BeginEntry(const QueueRow& row) = 0;
  virtual void SetStatus(const std::string& text) = 0;
  // The import of the fetched files, in order, within this one call: the store takes them in groups
  // that reach the disk together, and nothing else reaches the store while a group is open. Their
  // result texts ("OK" on success), one per file; a text missing at the end is an empty one.
  virtual std::vector<std::string> AddDownloadedTunes(const std::vector<FetchedTune>& tunes) = 0;
  // A transfer failed: the error box, unless the stop was asked for.
  virtual void TransferFailed(const std::string& message) = 0;
  virtual void EntryDone(const QueueRow& row, const std::string& result) = 0;
  // A taken row whose link was fetched earlier in the run, once that file's import has returned:
  // when the link is stored now, the duplicate's result row as TakeNext writes it, and true.
  virtual bool ReportIfStored(const QueueRow& row) = 0;
};

// The temporary file a fetched body is kept in, by its first bytes: "WebTemp.zip" for a ZIP archive,
// else "WebTemp.mid"; the files after the first of one import are "WebTemp.<index>.zip" and so on.
std::string DownloadFileName(const std::string& tempTrashDir, std::string_view firstBytes, size_t index = 0);

class WebDownloader {
 public:
  // stop: true once the run is to end (cancel, close, shut-down); read between steps and during a
  // transfer, which it cancels.
  WebDownloader(HttpClient& client, std::string tempTrashDir, std::function<bool()> stop,
                uint64_t capBytes = kMaxDownloadBytes);

  // Works the queue until no complete row is left or a stop; the number of entries fetched or tried
  // (duplicates not counted). The fetched files are imported together: up to groupFiles of them,
  // those that end within groupTime of the first, while the next transfers go on; and before a
  // failed entry's row. An entry's result row is written once its import has returned, so an "OK"
  // row is a tune on disk. A stop ends the transfer under way; what was fetched before it is still
  // imported.
  int RunDownloadQueue(IDownloadHost& host);

  // The most files of one import, and the longest a fetched file waits for others to join its
  // import: what one of the store's groups takes.
  size_t groupFiles = kImportGroupSize;
  std::chrono::milliseconds groupTime{kImportGroupMs};

 private:
  // One entry's transfer into the index-th file of the coming import; false with the failure text,
  // and boxed when the failure is one the error box tells.
  bool FetchEntry(IDownloadHost& host, const QueueRow& row, size_t index, std::string& fileName,
                  std::string& failure, bool& boxed);
  bool Stopped() const { return stop_ && stop_(); }

  HttpClient& client_;
  std::string tempTrashDir_;
  std::function<bool()> stop_;
  uint64_t capBytes_;
};

}  // namespace tw
