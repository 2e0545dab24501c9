// The HTTP client on libcurl's multi interface, so that Cancel can wake a transfer that waits for
// bytes at once instead of at its next progress call.
#include "platform/net/httpclient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/fileio.h"
#include "platform/text.h"

namespace tw {

namespace {

void GlobalInit() {
  // The first client initialises libcurl, and clients constructed at the same moment in other
  // threads wait until that is done.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A steady clock, so only differences between two values mean anything.
long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool IsHttpScheme(std::string_view scheme) {
  return EqualsIgnoreAsciiCase(scheme, "http") || EqualsIgnoreAsciiCase(scheme, "https");
}

// The bytes a browser would escape before sending an address: blanks, controls, non-ASCII and the
// characters that may not stand in a URL as they are. "%" stays, so escapes already made are kept.
std::string PercentEncodeUnsafe(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr) {
      // A blank (0x20) becomes "%20" and the byte 0xC3 becomes "%C3": high four bits first, then
      // the low four.
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The scheme of an absolute reference ("mailto" of "mailto:x"), empty for a relative one.
std::string_view SchemeOf(std::string_view ref) {
  // The first character must be a letter and a colon must come before any other sign: "a/b:c"
  // stops at the slash and "80:x" at the digit, so both count as relative.
  for (size_t i = 0; i < ref.size(); ++i) {
    const char c = ref[i];
    if (c == ':') return i > 0 ? ref.substr(0, i) : std::string_view{};
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!alpha && !(i > 0 && other)) return {};
  }
  return {};
}

// Owns one libcurl URL handle. Get copies the part and frees libcurl's string; a part that is
// absent or cannot be read comes back empty.
struct CurlUrl {
  CURLU* h = curl_url();
  ~CurlUrl() { curl_url_cleanup(h); }
  std::string Get(CURLUPart part) const {
    char* s = nullptr;
    if (curl_url_get(h, part, &s, 0) != CURLUE_OK || !s) return {};
    std::string out(s);
    curl_free(s);
    return out;
  }
};

}  // namespace

// The division rounds down to whole MiB, so a cap of 10485760 bytes reads "over 10 MiB".
std::string TooLargeText(uint64_t capBytes) {
  return "File too large (over " + std::to_string(capBytes / (1024 * 1024)) + " MiB)";
}

// Needs an absolute address: a bare host name has no scheme and gives false. Parsing then makes
// sure that libcurl accepts the address and finds a host in it.
bool IsHttpUrl(std::string_view url) {
  const std::string_view scheme = SchemeOf(url);
  if (!IsHttpScheme(scheme)) return false;
  CurlUrl u;
  if (curl_url_set(u.h, CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return false;
  return !u.Get(CURLUPART_HOST).empty();
}

// Returns an absolute http or https address, or an empty string when none can be made. An absolute
// reference does not need a valid base.
std::string ResolveHttpUrl(std::string_view base, std::string_view reference) {
  std::string ref = Trim(reference);
  // Tabs and line breaks inside an address are dropped, as browsers do.
  std::erase_if(ref, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  const std::string_view scheme = SchemeOf(ref);
  if (!scheme.empty() && !IsHttpScheme(scheme)) return {};
  // scheme is a view into the old ref, so from here on only its emptiness may be asked, not its
  // characters.
  ref = PercentEncodeUnsafe(ref);
  CurlUrl u;
  if (scheme.empty()) {
    if (!IsHttpUrl(base)) return {};
    if (curl_url_set(u.h, CURLUPART_URL, PercentEncodeUnsafe(base).c_str(), 0) != CURLUE_OK) return {};
  }
  // On a handle that already holds the base, libcurl resolves a relative reference against it:
  // base path /a/b.html with "c.mid" gives /a/c.mid.
  if (curl_url_set(u.h, CURLUPART_URL, ref.c_str(), 0) != CURLUE_OK) return {};
  if (!IsHttpScheme(u.Get(CURLUPART_SCHEME)) || u.Get(CURLUPART_HOST).empty()) return {};
  return u.Get(CURLUPART_URL);
}

struct HttpClient::Handles {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  // The easy handle goes before the multi handle, the order libcurl expects. This also runs when
  // the HttpClient constructor throws, so either handle may still be null.
  ~Handles() {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
};

// The state of one Get, handed to the libcurl callbacks as their user pointer. With body set the
// data goes to memory, otherwise to path through fd. The callbacks note why they stopped in
// tooLarge and writeError, which Get turns into the error text.
struct HttpClient::Transfer {
  HttpClient* client = nullptr;
  std::string* body = nullptr;  // memory mode
  std::string path;             // file mode
  int fd = -1;
  uint64_t cap = 0;
  uint64_t written = 0;
  int status = 0;
  bool tooLarge = false;
  std::string writeError;
  long long lastProgressMs = 0;
  char errbuf[CURL_ERROR_SIZE] = {};

  bool Success() const { return status >= 200 && status <= 299; }

  // libcurl calls this for each header line, and a return other than size * n aborts the transfer.
  static size_t OnHeader(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::string_view line(data, size * n);
    auto& headers = t->client->headers_;
    if (line.starts_with("HTTP/")) {
      // An interim response such as 100 comes before the final one, so every status line starts
      // the list afresh. "HTTP/1.1 200 OK" has its first blank at 8, and the three characters
      // after it give 200.
      headers.clear();
      const size_t sp = line.find(' ');
      t->status = sp == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(sp + 1, 3)).c_str());
    } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
      headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
      // Only a 2xx size matters, because OnWrite discards other bodies without counting them.
      if (t->Success() && EqualsIgnoreAsciiCase(headers.back().first, "Content-Length")) {
        // An announced size over the cap fails before a byte of the body is taken.
        if (std::strtoull(headers.back().second.c_str(), nullptr, 10) > t->cap) {
          t->tooLarge = true;
          return 0;
        }
      }
    }
    return size * n;
  }

  static size_t OnWrite(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t len = size * n;
    if (!t->Success()) return len;  // the body of a redirect or an error page is not wanted
    // With a cap of 100 and 90 bytes written, a block of 20 is refused whole. This check also
    // covers responses that announce no size.
    if (t->written + len > t->cap) {
      t->tooLarge = true;
      return 0;
    }
    t->written += len;
    if (t->body) {
      t->body->append(data, len);
      return len;
    }
    // The file is created with the first wanted bytes; Finish creates it when a 2xx body has none.
    if (t->fd < 0 && !t->Open()) return 0;
    for (size_t done = 0; done < len;) {
      const ssize_t w = ::write(t->fd, data + done, len - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        t->writeError = ErrnoText(errno);
        return 0;
      }
      done += static_cast<size_t>(w);
    }
    return len;
  }

  // A non-zero return makes libcurl abort. The flag is read again at the end because the
  // onProgress handler may itself call Cancel.
  static int OnProgress(void* self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(self);
    if (t->client->Canceled()) return 1;
    const long long ms = NowMs();
    if (t->client->events.onProgress && ms - t->lastProgressMs >= 100) {
      t->lastProgressMs = ms;
      // 50 of 200 bytes gives 25. While the total is unknown libcurl passes 0, which is reported
      // as 0 percent.
      const int percent = total > 0 ? static_cast<int>(now * 100 / total) : 0;
      t->client->events.onProgress(percent, static_cast<int64_t>(now));
    }
    return t->client->Canceled() ? 1 : 0;
  }

  bool Open() {
    // A new file, never one reached through a link. Removing the old one rather than truncating it
    // also spares the file system the flush it makes when a file is truncated or replaced.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      writeError = path + ": " + ErrnoText(errno);
      return false;
    }
    // O_EXCL makes the open fail if something has appeared at the path since the unlink.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) writeError = path + ": " + ErrnoText(errno);
    return fd >= 0;
  }

  // Closes the file; a failed transfer leaves no file behind. An empty 2xx body is an empty file.
  void Finish(bool keep) {
    if (body) return;
    if (keep && fd < 0 && !Open()) keep = false;
    if (fd >= 0) {
      // close can report a write error that was held back until now, so the file counts as
      // complete only after it succeeds.
      if (::close(fd) != 0 && keep) {
        writeError = ErrnoText(errno);
        keep = false;
      }
      fd = -1;
    }
    // This also runs when nothing was opened, so after a 404 or a cancel an older file at the path
    // is gone as well.
    if (!keep) ::unlink(path.c_str());
  }
};

HttpClient::HttpClient() : handles_(std::make_unique<Handles>()) {
  GlobalInit();
  handles_->multi = curl_multi_init();
  handles_->easy = curl_easy_init();
  if (!handles_->multi || !handles_->easy) throw HttpError("Unable to start the HTTP client");
}

// Defined here because the unique_ptr needs the complete Handles type to destroy it.
HttpClient::~HttpClient() = default;

// A refused address throws before the assignment, so the previous one stays set.
void HttpClient::SetURL(const std::string& url) {
  if (!IsHttpUrl(url)) throw HttpError(kHttpInvalidUrl);
  url_ = url;
}

// The first header of that name wins, and a missing one gives an empty string.
std::string HttpClient::Header(std::string_view name) const {
  for (const auto& [n, v] : headers_) {
    if (EqualsIgnoreAsciiCase(n, name)) return v;
  }
  return {};
}

void HttpClient::Cancel() {
  // The flag is set before the wakeup, so that the loop in Get finds it when its poll returns.
  cancel_ = true;
  curl_multi_wakeup(handles_->multi);
}

// body is emptied first, but after a failed transfer it keeps whatever arrived before the failure.
int HttpClient::GetToMemory(std::string& body, uint64_t capBytes) {
  body.clear();
  Transfer t;
  t.body = &body;
  t.cap = capBytes;
  return Get(t);
}

int HttpClient::GetToFile(const std::string& path, uint64_t capBytes) {
  Transfer t;
  t.path = path;
  t.cap = capBytes;
  return Get(t);
}

int HttpClient::Get(Transfer& t) {
  if (url_.empty()) throw HttpError(kHttpInvalidUrl);
  // A Cancel made before this point is forgotten; it acts on a Get under way.
  cancel_ = false;
  headers_.clear();
  t.client = this;
  CURL* easy = handles_->easy;
  curl_easy_reset(easy);  // keeps the connection cache
  curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // A redirect is returned to the caller as its 3xx status, with the target readable through
  // Header.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(idleTimeoutSeconds));
  // The transfer ends after idleTimeoutSeconds below one byte per second. There is no limit on the
  // total time, so a slow download that keeps moving may finish.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(idleTimeoutSeconds));
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tunewright");
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errbuf);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);

  connected_ = true;
  if (events.onOpen) events.onOpen();
  CURLcode rc = CURLE_OK;
  curl_multi_add_handle(handles_->multi, easy);
  for (int running = 1; running > 0;) {
    if (curl_multi_perform(handles_->multi, &running) != CURLM_OK) {
      rc = CURLE_FAILED_INIT;
      break;
    }
    if (Canceled()) {
      rc = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // Sleeps until there is socket work, a timeout of libcurl's, a wakeup from Cancel or one
    // second has passed.
    if (running > 0) curl_multi_poll(handles_->multi, nullptr, 0, 1000, nullptr);
  }
  int left = 0;
  // The result of the transfer arrives only as a message, which must be read before the handle is
  // removed. An rc set by the loop above takes precedence.
  while (CURLMsg* msg = curl_multi_info_read(handles_->multi, &left)) {
    if (msg->msg == CURLMSG_DONE && rc == CURLE_OK) rc = msg->data.result;
  }
  curl_multi_remove_handle(handles_->multi, easy);
  if (events.onClosing) events.onClosing();

  std::string error;
  // Our own reasons come first, since libcurl would describe a refused block merely as a write
  // error.
  if (Canceled() || rc == CURLE_ABORTED_BY_CALLBACK) {
    error = kHttpCanceled;
  } else if (t.tooLarge) {
    error = TooLargeText(t.cap);
  } else if (!t.writeError.empty()) {
    error = t.writeError;
  } else if (rc != CURLE_OK) {
    error = t.errbuf[0] ? std::string(t.errbuf) : std::string(curl_easy_strerror(rc));
  }
  // A status outside 2xx is no error: its file is removed and the status returned. Finish can fail
  // on its own while creating or closing the file, hence the second look at writeError.
  t.Finish(error.empty() && t.Success());
  if (error.empty() && !t.writeError.empty()) error = t.writeError;
  connected_ = false;
  if (events.onClosed) events.onClosed();
  // onClosed has already run here, so a handler sees closing, closed, then the error, and after
  // that the caller gets the exception with the same text.
  if (!error.empty()) {
    if (events.onError) events.onError(error);
    throw HttpError(error);
  }
  return t.status;
}

}  // namespace tw
