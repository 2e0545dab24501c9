#pragma once
// The download queue of the web window and the run that works it on a worker thread: each complete
// queued row whose link is not stored yet is fetched into the trash folder and handed to the import;
// every entry ends as one result row. The run reaches the window and the store only through
// IDownloadHost, whose calls are blocking hand-overs to the user-interface thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The window and the store, as the run reaches them. Every call runs on the user-interface thread
// while the worker waits.
class IDownloadHost {
 public:
  virtual ~IDownloadHost() = default;
  // TakeNextQueued on the window's queue, duplicates written as result rows.
  virtual bool TakeNext(QueueRow& row) = 0;
  virtual void BeginEntry(const QueueRow& row) = 0;
  virtual void SetStatus(const std::string& text) = 0;
  // The import of the fetched file; its result text ("OK" on success).
  virtual std::string AddDownloadedTune(const std::string& fileName, const QueueRow& row) = 0;
  // A transfer failed: the error box, unless the stop was asked for.
  virtual void TransferFailed(const std::string& message) = 0;
  virtual void EntryDone(const QueueRow& row, const std::string& result) = 0;
};

// The temporary file a fetched body is kept in, by its first bytes: "WebTemp.zip" for a ZIP archive,
// else "WebTemp.mid".
std::string DownloadFileName(const std::string& tempTrashDir, std::string_view firstBytes);

class WebDownloader {
 public:
  // stop: true once the run is to end (cancel, close, shut-down); read between steps and during a
  // transfer, which it cancels.
  WebDownloader(HttpClient& client, std::string tempTrashDir, std::function<bool()> stop,
                uint64_t capBytes = kMaxDownloadBytes);

  // Works the queue until no complete row is left or a stop; the number of result rows written.
  int RunDownloadQueue(IDownloadHost& host);
  // One entry: its result text.
  std::string FetchEntry(IDownloadHost& host, const QueueRow& row);

 private:
  HttpClient& client_;
  std::string tempTrashDir_;
  std::function<bool()> stop_;
  uint64_t capBytes_;
};

}  // namespace tw
