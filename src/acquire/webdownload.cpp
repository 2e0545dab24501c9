// The queue rules and the download run. The worker only transfers and names files; the window and the
// store are reached through the host's hand-overs.
#include "acquire/webdownload.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "acquire/pendingimports.h"
#include "platform/fileio.h"
#include "platform/net/httpclient.h"
#include "platform/text.h"
#include "store/artistname.h"

namespace tw {

namespace {

struct LessIgnoreCase {
  bool operator()(const std::string& a, const std::string& b) const { return CompareIgnoreAsciiCase(a, b) < 0; }
};

// The first bytes of a file, for telling an archive from a tune.
std::string FirstBytes(const std::string& path) {
  std::string out(4, '\0');
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  out.resize(std::fread(out.data(), 1, out.size(), f));
  std::fclose(f);
  return out;
}

}  // namespace

std::vector<QueueRow> RowsForDrop(const std::vector<std::string>& queuedLinks,
                                  const std::vector<std::pair<std::string, std::string>>& found) {
  std::set<std::string, LessIgnoreCase> known(queuedLinks.begin(), queuedLinks.end());
  std::vector<QueueRow> rows;
  for (const auto& [title, link] : found) {
    if (!known.insert(link).second) continue;
    QueueRow row;
    row.category = kQueueTbd;
    row.artist = kQueueTbd;
    row.title = title;
    row.link = link;
    rows.push_back(std::move(row));
  }
  return rows;
}

DownloadInfo MakeDownloadInfo(std::string_view artistText, std::string_view categoryText) {
  DownloadInfo info;
  info.category = Trim(categoryText);
  if (info.category.empty()) info.category = kDefaultDownloadCategory;
  info.artistTyped = std::string(artistText);
  if (Trim(info.artistTyped).empty()) info.artistTyped = kDefaultDownloadArtist;
  std::string first;
  std::string last;
  SplitArtistName(info.artistTyped, first, last);
  info.artistDisplay = Trim(Trim(first) + " " + Trim(last));
  if (info.artistDisplay.empty()) info.artistDisplay = kDefaultDownloadArtist;
  return info;
}

void ApplyDownloadInfo(QueueRow& row, const DownloadInfo& info) {
  row.category = info.category;
  row.artist = info.artistDisplay;
  row.artistTyped = info.artistTyped;
  row.complete = true;
}

bool TakeNextQueued(IQueueRows& rows, const std::function<bool(const std::string& link)>& stored,
                    const std::function<void(const QueueRow&)>& duplicate, QueueRow& taken) {
  for (size_t i = 0; i < rows.Count();) {
    QueueRow row = rows.Row(i);
    if (!row.complete) {
      ++i;
      continue;
    }
    rows.Remove(i);
    if (stored && stored(row.link)) {
      if (duplicate) duplicate(row);
      continue;
    }
    taken = std::move(row);
    return true;
  }
  return false;
}

ImportRequest DownloadImportRequest(const FetchedTune& tune) {
  ImportRequest request;
  request.fileName = tune.fileName;
  request.title = tune.row.title;
  request.origin = tune.row.link;  // the queued link, also after a redirect
  request.categoryName = tune.row.category;
  request.artistName = tune.row.artistTyped;
  request.quiet = false;
  request.unattended = true;
  request.checkDuplicates = true;
  return request;
}

std::string DownloadFileName(const std::string& tempTrashDir, std::string_view firstBytes, size_t index) {
  const bool zip = firstBytes.size() >= 4 && firstBytes.substr(0, 4) == std::string_view("PK\3\4", 4);
  const std::string number = index == 0 ? std::string() : "." + std::to_string(index);
  return JoinPath(tempTrashDir, "WebTemp" + number + (zip ? ".zip" : ".mid"));
}

WebDownloader::WebDownloader(HttpClient& client, std::string tempTrashDir, std::function<bool()> stop,
                             uint64_t capBytes)
    : client_(client), tempTrashDir_(std::move(tempTrashDir)), stop_(std::move(stop)), capBytes_(capBytes) {}

int WebDownloader::RunDownloadQueue(IDownloadHost& host) {
  int rows = 0;
  client_.shouldCancel = stop_;
  LockedHost locked(host);
  PendingImports pending(locked, groupFiles, groupTime);
  try {
    QueueRow row;
    while (!Stopped() && locked.TakeNext(row)) {
      if (pending.Fetched(row.link)) {
        // Dropped again after its first copy was fetched: once that copy's import has returned, the
        // store tells whether it is a duplicate.
        pending.Flush();
        if (locked.ReportIfStored(row)) continue;
      }
      ++rows;
      std::string file;
      std::string failure;
      bool boxed = false;
      const size_t index = pending.FreeIndex();
      if (!FetchEntry(locked, row, index, file, failure, boxed)) {
        // The rows of the entries before it come first. A stop the user or the shut-down asked for
        // needs no box; the row keeps the message.
        pending.Flush();
        if (boxed && !Stopped()) locked.TransferFailed(failure);
        locked.EntryDone(row, failure);
        continue;
      }
      pending.Add({row, file, index});
    }
    pending.Flush();
  } catch (...) {
    client_.shouldCancel = nullptr;
    pending.Discard();
    throw;
  }
  client_.shouldCancel = nullptr;
  return rows;
}

bool WebDownloader::FetchEntry(IDownloadHost& host, const QueueRow& row, size_t index, std::string& fileName,
                               std::string& failure, bool& boxed) {
  host.BeginEntry(row);
  // The body goes to a name of its own until its first bytes say which road it takes.
  const std::string part = JoinPath(tempTrashDir_, "WebTemp.part");
  try {
    client_.SetURL(row.link);
    int status = client_.GetToFile(part, capBytes_);
    if (status == 302) {
      host.SetStatus("Redirected file...");
      const std::string next = ResolveHttpUrl(row.link, client_.Header("Location"));
      if (next.empty()) throw HttpError(kHttpInvalidUrl);
      client_.SetURL(next);
      status = client_.GetToFile(part, capBytes_);
    }
    if (status < 200 || status > 299) {
      host.SetStatus(kWebUnableToRetrieve);
      failure = kWebUnableToRetrieve;
      return false;
    }
  } catch (const HttpError& e) {
    host.SetStatus(e.what());
    failure = e.what();
    boxed = true;
    return false;
  }
  fileName = DownloadFileName(tempTrashDir_, FirstBytes(part), index);
  std::remove(fileName.c_str());  // renaming over a file would make the file system flush it first
  if (std::rename(part.c_str(), fileName.c_str()) != 0) {
    failure = fileName + ": " + ErrnoText(errno);
    std::remove(part.c_str());
    host.SetStatus(failure);
    return false;
  }
  host.SetStatus("Retrieval complete");
  return true;
}

}  // namespace tw
