#pragma once
// A small SMTP client over a plain TCP socket: one finished message to a list of recipients, with
// the dialogue phases reported as events. No AUTH and no TLS. Send runs on one thread (it blocks);
// Cancel and Close may be called from any other thread while it runs and make it stop promptly.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// A failed send. The text is the one the error event carried.
class SmtpError : public std::runtime_error {
 public:
  explicit SmtpError(const std::string& text, bool cancelled = false)
      : std::runtime_error(text), cancelled_(cancelled) {}
  bool cancelled() const { return cancelled_; }

 private:
  bool cancelled_;
};

// Where to connect: "host", "host:port", "[v6]" or "[v6]:port"; port 25 when none is given.
struct SmtpServerAddress {
  std::string host;
  uint16_t port = 25;
};
// False for an empty host or a port that is not 1..65535.
bool ParseSmtpServer(std::string_view text, SmtpServerAddress& out);

// True when the address can go into a command line or a header: no CR, LF or NUL, not empty.
bool IsSafeMailAddress(std::string_view address);

// Text for a box or the log: control characters shown as "?", so an address cannot break a line.
std::string Printable(std::string_view text);

// The message body as it travels after DATA (RFC 5321 4.5.2): every line end CR LF (a bare CR or LF
// becomes one), a line that begins with "." gets one more, and the data ends with CR LF "." CR LF.
std::string DotStuff(std::string_view data);

// Turns the bytes a server sends into replies: lines of three digits, then "-" (more lines follow)
// or a blank or nothing (the last line); CR LF or a bare LF ends a line. No line may pass 4 KiB, no
// reply 100 lines or 64 KiB.
class SmtpReplyReader {
 public:
  struct Reply {
    int code = 0;
    std::string text;  // every line, joined with " "
  };
  enum class State { NeedMore, Ready, Bad };

  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // Ready: reply holds the next complete reply. Bad: error says why; the reader is then spent.
  // Each complete line is also handed to onLine (for the log).
  State Next(Reply& reply, std::string& error, const std::function<void(std::string_view)>& onLine = {});
  void Clear() {
    buffer_.clear();
    pending_ = Reply{};
    pendingLines_ = 0;
  }

  static constexpr size_t kMaxLine = 4096;
  // One reply, all of its lines.
  static constexpr size_t kMaxReplyLines = 100;
  static constexpr size_t kMaxReply = 64 * 1024;

 private:
  std::string buffer_;
  Reply pending_;  // the lines of a multi-line reply read so far
  size_t pendingLines_ = 0;
};

class SmtpClient {
 public:
  // Events fire on the thread that runs Send.
  struct Events {
    std::function<void()> open;     // connecting
    std::function<void()> prepare;  // connected, the envelope is being sent
    std::function<void()> sending;  // the server accepted DATA
    std::function<void(int percent, int64_t transferred)> progress;
    std::function<void()> mailSent;  // the server accepted the message
    std::function<void()> closing;
    std::function<void()> closed;    // the connection was closed after it was open (also after Cancel)
    std::function<void()> cancel;
    std::function<void(const std::string& text)> error;
  };

  SmtpClient() = default;
  SmtpClient(const SmtpClient&) = delete;
  SmtpClient& operator=(const SmtpClient&) = delete;

  std::string server;
  int timeoutMs = 90000;  // for each reply and each write
  // Appends commands and replies (the message only by its size) to this file, mode 0600; empty: no log.
  std::string logFile;
  // The name given with EHLO; empty: the address literal of our end of the connection, which
  // RFC 5321 4.1.3 allows when there is no name to give.
  std::string heloName;
  Events events;

  // Sends data (a complete message: headers, empty line, body) from sender to every recipient.
  // Throws SmtpError after the error (or cancel) event; returns once the server took the message.
  void Send(const std::string& sender, const std::vector<std::string>& recipients, std::string_view data);
  // Stops a send under way (the cancel event fires on the sending thread) and any later one until
  // the next Send begins.
  void Cancel();
  // Stops the exchange as Cancel does; a client that is not sending is left as it is.
  void Close() { Cancel(); }


 private:
  using Reply = SmtpReplyReader::Reply;
  void CheckCancel();
  void Connect(const SmtpServerAddress& address);
  void WriteAll(std::string_view bytes, bool report);
  Reply ReadReply();
  Reply Command(const std::string& line);
  void Log(std::string_view direction, std::string_view text);
  void CloseSocket();
  std::string LocalAddressLiteral() const;
  void Fire(const std::function<void()>& event) {
    if (event) event();
  }

  std::mutex mutex_;  // guards fd_ and wake_ against Cancel from another thread
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<bool> cancelled_{false};
  SmtpReplyReader replies_;
  int logFd_ = -1;
};

}  // namespace tw
