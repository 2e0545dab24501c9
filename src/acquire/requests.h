#pragma once
// Requests: one line of text naming a file and what to do with it, from the command line, a second
// start of the program or the browser plug-in.
//
//   "X" (blanks around it allowed)     minimise
//   "P" path, "O" path, or "/..."      add unless stored, put at the top of the program and play
//   "Z" path                           add unless stored
//   "M" path                           add unless stored, then mail it
//   "NV" file "[" URL                  add the file under the URL unless stored, empty the program, play
//                                      (titled after the URL's last segment, its %XX escapes decoded)
//
// Letters are upper case and compared exactly; the path is the rest of the line, untrimmed. Any
// other line is ignored.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "acquire/importer.h"

namespace tw {

enum class RequestForm { Ignored, Minimise, Play, Add, Mail, Plugin };

struct ParsedRequest {
  RequestForm form = RequestForm::Ignored;
  std::string file;
  std::string title;
  std::string origin;
  std::string categoryName;
};

ParsedRequest ParseRequest(std::string_view request);

// "NV" + file + "[" + URL: false (outputs untouched) unless a "[" follows at least one character of
// file name. The split is at the longest prefix before a "[" that is an existing regular file, else
// at the first "["; the cache path and the URL may both hold "[". Linear in the request's length.
bool ParseNavPIRequest(std::string_view request, std::string& fileName, std::string& title, std::string& url);
// The URL's tail after its last "/" ("music/" for one ending in "/music/"); the whole URL without "/".
std::string ExtractUrlName(std::string_view url);

// What a request does beyond the store, supplied by the main window.
struct RequestActions {
  std::function<void()> minimise;  // close the start-up splash, minimise the application
  // Puts the keys at the top of the program and plays the first. fromPlugin: the program is emptied
  // first and looping turned on.
  std::function<void(const std::vector<int32_t>& keys, bool fromPlugin)> play;
  std::function<void(const std::vector<int32_t>& keys)> mail;
  // "TW_ShowBadFileBitmap" to the plug-in's receiver, when one is there.
  std::function<void()> showBadFile;
  // A tune that could not be stored for a reason of the system (a write that failed: no space, no
  // permission, a size limit): told to the user in a box, once per hand-over.
  std::function<void(const std::string& file, const std::string& reason)> tellStoreFailure;
};

class RequestProcessor {
 public:
  RequestProcessor(TuneImporter& importer, IImportStore& store, IImportLists& lists, RequestActions actions);

  // Handles one request. index is its line within a hand-over (1 for the first line, and for a
  // request that came alone): a tune that cannot be stored is told once per hand-over.
  void ProcessCommand(const std::string& request, int index);
  // Set by every request; the start-up then offers no scan.
  bool RequestHandled() const { return requestHandled_; }

 private:
  void Refresh();

  TuneImporter& importer_;
  IImportStore& store_;
  IImportLists& lists_;
  RequestActions actions_;
  bool requestHandled_ = false;
  bool storeFailureTold_ = false;  // in the current hand-over
};

// Sends "TW_ShowBadFileBitmap" to the plug-in's receiver on the message bus when it listens.
void SendShowBadFileBitmap(const std::string& busFolder);

}  // namespace tw
