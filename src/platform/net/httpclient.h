#pragma once
// An HTTP client for page loads and downloads: one GET at a time on the calling thread, http and https
// only, no redirect followed on its own (the caller decides), TLS verified, a transfer that receives
// nothing for the idle time-out fails, and the connection is kept for the next request to the same
// server. Cancel and Connected may be called from any thread while a GET runs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

inline constexpr const char* kHttpInvalidUrl = "Invalid URL";
inline constexpr const char* kHttpCanceled = "Download canceled";

// A failed request: the message is what the user sees.
class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "File too large (over 256 MiB)" for a cap of 256 MiB.
std::string TooLargeText(uint64_t capBytes);

// The absolute http or https address that reference names on the page at base (relative references,
// "//host/x", "?q" and fragments resolved; blanks and other unsafe bytes percent-encoded). Empty when
// the result is not an http or https address with a host.
std::string ResolveHttpUrl(std::string_view base, std::string_view reference);
// True for an absolute http or https address with a host (letter case of the scheme ignored).
bool IsHttpUrl(std::string_view url);

// Fired on the thread that runs the GET.
struct HttpEvents {
  std::function<void()> onOpen;
  std::function<void(int percent, int64_t transferred)> onProgress;  // at most every 100 ms
  std::function<void()> onClosing;
  std::function<void()> onClosed;
  std::function<void(const std::string& message)> onError;  // then the GET throws HttpError(message)
};

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Throws HttpError(kHttpInvalidUrl) unless url is an http or https address with a host.
  void SetURL(const std::string& url);
  const std::string& URL() const { return url_; }

  // The status code of the reply. The body of a 2xx reply goes into body, at most capBytes of it
  // (more fails with TooLargeText); other replies' bodies are dropped.
  int GetToMemory(std::string& body, uint64_t capBytes);
  // As above, the 2xx body streamed into a new file at path (a link there is refused, not followed).
  // The file exists only after a 2xx reply that arrived whole; a failed transfer removes it.
  int GetToFile(const std::string& path, uint64_t capBytes);

  // A header of the last reply, name compared ignoring ASCII case; empty when absent.
  std::string Header(std::string_view name) const;

  // Ends the GET under way with HttpError(kHttpCanceled); a GET started later runs normally.
  void Cancel();
  bool Connected() const { return connected_.load(); }

  HttpEvents events;
  // Asked during a transfer; true ends it as Cancel does (a stop flag set between two requests).
  std::function<bool()> shouldCancel;
  // Seconds without a received byte after which a transfer fails (also for connecting).
  int idleTimeoutSeconds = 60;

 private:
  struct Transfer;
  int Get(Transfer& t);
  bool Canceled() const { return cancel_.load() || (shouldCancel && shouldCancel()); }

  struct Handles;
  std::unique_ptr<Handles> handles_;
  std::string url_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> connected_{false};
};

}  // namespace tw
