#include "acquire/requests.h"

#include <limits.h>

#include <algorithm>
#include <exception>
#include <optional>

#include "acquire/weblinks.h"
#include "platform/fileio.h"
#include "platform/msgbus.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "store/tmydb.h"

namespace tw {

ParsedRequest ParseRequest(std::string_view request) {
  ParsedRequest out;
  if (Trim(request) == "X") {
    out.form = RequestForm::Minimise;
    return out;
  }
  if (request.empty()) return out;
  if (request.substr(0, 2) == "NV") {
    std::string file;
    std::string title;
    std::string url;
    // A request without a source URL names no tune the plug-in received: nothing to do.
    if (!ParseNavPIRequest(request, file, title, url) || Trim(url).empty()) return out;
    out.form = RequestForm::Plugin;
    out.file = std::move(file);
    // The title is read as a download's is; the origin keeps the address as it came.
    out.title = DecodeUrlText(title);
    out.origin = Trim(url);
    out.categoryName = kCategoryNetscapeDefault;
    return out;
  }
  switch (request.front()) {
    case '/':
      out.form = RequestForm::Play;
      out.file = std::string(request);
      break;
    case 'P':
    case 'O':
      out.form = RequestForm::Play;
      break;
    case 'Z':
      out.form = RequestForm::Add;
      break;
    case 'M':
      out.form = RequestForm::Mail;
      break;
    default:
      return out;
  }
  if (request.front() != '/') out.file = std::string(request.substr(1));
  out.title = ExtractFileName(out.file);
  out.origin = out.file;
  out.categoryName = out.form == RequestForm::Mail ? kCategoryEmailDefault : kCategoryWindowsDefault;
  return out;
}

bool ParseNavPIRequest(std::string_view request, std::string& fileName, std::string& title,
                       std::string& url) {
  const std::string_view body = request.size() > 2 ? request.substr(2) : std::string_view();
  size_t bracket = body.find('[');
  if (bracket == std::string_view::npos || bracket == 0 || body.size() <= 2) return false;
  // The cache path may hold "[" and so may the URL: the split is at the longest prefix that names
  // an existing file, and only when none does at the first "[" (the file then does not exist either).
  // A name the system could not open is never tried: a path is shorter than PATH_MAX and each of its
  // parts at most NAME_MAX long, so however long the request, only the "[" within its first PATH_MAX
  // bytes are candidates, and the work stays bounded.
  const std::string_view head = body.substr(0, std::min<size_t>(body.size(), PATH_MAX));
  std::vector<size_t> candidates;
  size_t nameStart = 0;
  for (size_t at = 1; at < head.size(); ++at) {
    if (head[at - 1] == '/') nameStart = at;
    if (head[at] == '[' && at - nameStart <= NAME_MAX) candidates.push_back(at);
  }
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    if (FileExists(std::string(head.substr(0, *it)))) {
      bracket = *it;
      break;
    }
  }
  fileName = std::string(body.substr(0, bracket));
  url = std::string(body.substr(bracket + 1));
  title = ExtractUrlName(url);
  return true;
}

std::string ExtractUrlName(std::string_view url) {
  if (url.empty()) return {};
  // The last character always belongs to the name, so a URL ending in "/" keeps its last segment.
  size_t start = url.size() - 1;
  while (start > 0 && url[start - 1] != '/') --start;
  return std::string(url.substr(start));
}

RequestProcessor::RequestProcessor(TuneImporter& importer, IImportStore& store, IImportLists& lists,
                                   RequestActions actions)
    : importer_(importer), store_(store), lists_(lists), actions_(std::move(actions)) {}

void RequestProcessor::Refresh() {
  try {
    lists_.ResortGrids();
    lists_.UpdatePanels();
  } catch (const std::exception&) {
    // A view that fails to refresh must not undo or hide the import.
  }
}

void RequestProcessor::ProcessCommand(const std::string& request, int index) {
  requestHandled_ = true;
  if (index <= 1) storeFailureTold_ = false;
  const ParsedRequest parsed = ParseRequest(request);
  if (parsed.form == RequestForm::Ignored) return;
  if (parsed.form == RequestForm::Minimise) {
    try {
      if (actions_.minimise) actions_.minimise();
    } catch (const std::exception&) {
      // The splash may already be gone.
    }
    return;
  }
  // Only a regular file is read: a FIFO or a device named in a request could block or never end.
  if (!FileExists(parsed.file)) {
    if (parsed.form == RequestForm::Add) Refresh();
    return;
  }
  std::vector<int32_t> keys;
  int32_t found = -1;
  // A cut origin can be shared by different files; the file's own size and checksum tell them apart.
  std::optional<OriginFile> file;
  if (TMyDB::OriginIsCut(parsed.origin)) {
    const PreparedTune t = PrepareTune(parsed.file, false);
    file = OriginFile{t.size, t.crc};
  }
  if (store_.FindByOrigin(parsed.origin, found, file ? &*file : nullptr)) {
    keys.push_back(found);
  } else {
    ImportRequest import;
    import.fileName = parsed.file;
    import.title = parsed.title;
    import.origin = parsed.origin;
    import.categoryName = parsed.categoryName;
    import.artistName = kArtistUnknown;
    import.quiet = true;
    ImportResult result = importer_.ImportFile(import);
    if (!result.ok() && parsed.form == RequestForm::Plugin && actions_.showBadFile) actions_.showBadFile();
    // Requests are quiet about the files they name; a write of our own that failed is not theirs.
    const std::string reason = StoreFailureReason(result);
    if (!reason.empty()) {
      Trace("request-failed", parsed.file + ": " + reason);
      if (!storeFailureTold_ && actions_.tellStoreFailure) {
        storeFailureTold_ = true;
        actions_.tellStoreFailure(parsed.file, reason);
      }
    }
    keys = std::move(result.keys);
  }
  if (keys.empty()) return;
  switch (parsed.form) {
    case RequestForm::Play:
    case RequestForm::Plugin:
      try {
        if (actions_.play) actions_.play(keys, parsed.form == RequestForm::Plugin);
      } catch (const std::exception&) {
        // A title that cannot be played stays stored.
      }
      Refresh();
      break;
    case RequestForm::Mail:
      Refresh();
      if (actions_.mail) actions_.mail(keys);
      break;
    default:
      Refresh();
      break;
  }
}

void SendShowBadFileBitmap(const std::string& busFolder) {
  if (!BusEndpointAlive(busFolder, kPluginReceiverClass)) return;
  BusMessage msg;
  msg.name = kMsgShowBadFileBitmap;
  // Posted: the receiver beeps and shows its notice, which must not hold up the request.
  BusPost(busFolder, kPluginReceiverClass, std::move(msg));
}

}  // namespace tw
