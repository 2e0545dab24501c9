/*
 * Sends one mail message over a blocking SMTP dialogue, and holds the text helpers that dialogue
 * needs. Send checks its input, connects, then goes through greeting, envelope, message and QUIT,
 * with a reply read after each step. Commands pass through WriteAll to the socket, and received
 * bytes pass through SmtpReplyReader back to ReadReply. Problems below Send travel as Failure or
 * Cancelled exceptions, which it turns into events and an SmtpError after releasing the
 * descriptors. Cancel works from another thread: it sets a flag and writes to a pipe that the
 * polls on the socket also watch.
 */
#include "platform/smtpclient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/fileio.h"
#include "platform/text.h"

namespace tw {

namespace {

// Thrown inside Send; turned into the error or cancel event at its end.
struct Failure {
  std::string text;
};
struct Cancelled {};

// Monotonic time, so setting the system clock can't stretch or shorten a reply deadline.
long long NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// Swaps one byte for one byte, so the length stays the same. The cast to unsigned keeps bytes from
// 0x80 up, such as UTF-8 text, from counting as negative and turning into "?".
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  return out;
}

// Writes to out only after all checks have passed, so a false result leaves the caller's value
// untouched.
bool ParseSmtpServer(std::string_view text, SmtpServerAddress& out) {
  const std::string trimmed = Trim(text);
  std::string_view t = trimmed;
  std::string_view host;
  std::string_view port;
  // For "[::1]:2525" the bracket closes at index 4, which gives host "::1", rest ":2525" and port
  // "2525". Anything but a colon after the bracket is refused.
  if (!t.empty() && t.front() == '[') {
    const size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    host = t.substr(1, close - 1);
    std::string_view rest = t.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      // A colon with nothing after it is an error, not a request for the default port.
      if (port.empty()) return false;
    }
  } else {
    const size_t colon = t.find(':');
    if (colon != std::string_view::npos && t.find(':', colon + 1) != std::string_view::npos) {
      return false;  // a bare IPv6 address needs its brackets, or its last group reads as a port
    }
    host = t.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = t.substr(colon + 1);
      if (port.empty()) return false;
    }
  }
  if (host.empty()) return false;
  for (char c : host) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  }
  uint16_t number = 25;
  if (!port.empty()) {
    // Five digits give at most 99999, so the sum below can't overflow before the range check.
    if (port.size() > 5) return false;
    unsigned value = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    number = static_cast<uint16_t>(value);
  }
  out.host = std::string(host);
  out.port = number;
  return true;
}

bool IsSafeMailAddress(std::string_view address) {
  if (address.empty()) return false;
  return address.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Works line by line: "a\n.b" becomes "a\r\n..b\r\n.\r\n". Empty data gives just ".\r\n", as no
// line is open that needs ending first.
std::string DotStuff(std::string_view data) {
  std::string out;
  out.reserve(data.size() + data.size() / 32 + 8);
  bool lineStart = true;
  const char* p = data.data();
  const char* end = p + data.size();
  while (p < end) {
    // Doubling the dot keeps a line holding a single "." from ending the message early; the
    // receiver takes the extra dot off again.
    if (lineStart && *p == '.') out += '.';
    // Copy the run up to the next line end at once: this is the hot loop for large attachments.
    const char* run = p;
    while (run < end && *run != '\r' && *run != '\n') ++run;
    out.append(p, run);
    if (run == end) {
      p = end;
      lineStart = false;
      break;
    }
    out += "\r\n";
    // CR LF is stepped over as one line end; taken as two it would add an empty line.
    p = (*run == '\r' && run + 1 < end && run[1] == '\n') ? run + 2 : run + 1;
    lineStart = true;
  }
  // Closes a last line that had no line end, since the final dot must stand on a line of its own.
  if (!lineStart) out += "\r\n";
  out += ".\r\n";
  return out;
}

void SmtpClient::Cancel() {
  // The flag is set before the pipe is written, so a poll woken by the byte finds it set in
  // CheckCancel.
  cancelled_ = true;
  // Send closes the pipe under the same lock, so this can't write to a descriptor number that has
  // since been closed and reused.
  std::lock_guard<std::mutex> lock(mutex_);
  if (wake_[1] >= 0) {
    const char byte = 1;
    // The byte is not read back during the send, so the pipe stays readable and later polls return
    // at once too. The pipe is non-blocking, so a full one can't hold up the caller.
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
  }
}

// Called around the waits; the exception unwinds to Send, which does the cleaning up.
void SmtpClient::CheckCancel() {
  if (cancelled_) throw Cancelled{};
}

void SmtpClient::Log(std::string_view direction, std::string_view text) {
  if (logFd_ < 0) return;
  std::string line(direction);
  line += ' ';
  line += Printable(text);
  line += '\n';
  [[maybe_unused]] const ssize_t n = ::write(logFd_, line.data(), line.size());
}

// Tries the resolved addresses in turn and returns with fd_ open on the first that accepts. If
// none does, the error names the reason of the last attempt.
void SmtpClient::Connect(const SmtpServerAddress& address) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(address.port);
  const int rc = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) throw Failure{"Cannot find server " + address.host + ": " + ::gai_strerror(rc)};
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(found, ::freeaddrinfo);  // also on a cancel
  std::string reason = "no address";
  for (addrinfo* ai = found; ai; ai = ai->ai_next) {
    CheckCancel();
    // Non-blocking, so that connect returns at once and the wait happens in poll, where Cancel can
    // break it.
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) {
      reason = ErrnoText(errno);
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fd_ = fd;
    }
    int err = 0;
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      err = errno;
      if (err == EINPROGRESS) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
        // The timeout applies to each address separately, so a host with two silent addresses can
        // take twice timeoutMs.
        const int n = ::poll(fds, 2, timeoutMs);
        CheckCancel();
        if (n == 0) {
          err = ETIMEDOUT;
        } else {
          // A writable socket means that the attempt has ended, not that it worked; SO_ERROR holds
          // the outcome, with 0 for connected.
          socklen_t len = sizeof err;
          if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        }
      }
    }
    if (err == 0) return;
    reason = ErrnoText(err);
    // Must come before the next round, which overwrites fd_ and would leak this descriptor.
    CloseSocket();
  }
  throw Failure{"Cannot connect to " + address.host + ":" + port + ": " + reason};
}

std::string SmtpClient::LocalAddressLiteral() const {
  sockaddr_storage local{};
  socklen_t len = sizeof local;
  char text[INET6_ADDRSTRLEN] = {};
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
    if (local.ss_family == AF_INET &&
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&local)->sin_addr, text, sizeof text)) {
      return "[" + std::string(text) + "]";
    }
    if (local.ss_family == AF_INET6 &&
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&local)->sin6_addr, text, sizeof text)) {
      return "[IPv6:" + std::string(text) + "]";
    }
  }
  return "localhost";
}

// Setting fd_ to -1 makes a second call harmless, which Send relies on after a failed Connect.
void SmtpClient::CloseSocket() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Sends in pieces of up to 64 KiB and waits for room before each one. The timeout restarts with
// each wait, so a slow but moving transfer is not cut off. With report set, progress starts at 0
// and then fires when the whole percentage changes.
void SmtpClient::WriteAll(std::string_view bytes, bool report) {
  size_t sent = 0;
  int lastPercent = 0;
  if (report && events.progress) events.progress(0, 0);
  constexpr size_t kChunk = 64 * 1024;
  while (sent < bytes.size()) {
    CheckCancel();
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
    const int n = ::poll(fds, 2, timeoutMs);
    CheckCancel();
    if (n == 0) throw Failure{"Timed out sending to the server"};
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Failure{"Connection failed: " + ErrnoText(errno)};
    }
    const size_t want = std::min(kChunk, bytes.size() - sent);
    // MSG_NOSIGNAL turns a connection closed by the peer into an error here instead of a SIGPIPE
    // that would end the process. The call may take fewer bytes than asked, so sent advances by
    // its result.
    const ssize_t w = ::send(fd_, bytes.data() + sent, want, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      throw Failure{"Connection failed: " + ErrnoText(errno)};
    }
    sent += static_cast<size_t>(w);
    if (report && events.progress) {
      // With 65536 of 1048576 bytes sent this gives 6. The last piece brings it to 100.
      const int percent = static_cast<int>(sent * 100 / bytes.size());
      if (percent != lastPercent) {
        lastPercent = percent;
        events.progress(percent, static_cast<int64_t>(sent));
      }
    }
  }
}

// Takes lines off buffer_ until one ends a reply. "250-a\r\n250 b\r\n" yields code 250 and text
// "250-a 250 b". On NeedMore the partial reply stays in pending_ and the next call goes on from
// there; bytes after a finished reply stay in buffer_.
SmtpReplyReader::State SmtpReplyReader::Next(Reply& reply, std::string& error,
                                              const std::function<void(std::string_view)>& onLine) {
  for (;;) {
    const size_t eol = buffer_.find('\n');
    if (eol == std::string::npos) {
      // Without this limit, a server that sends no line end would make the buffer grow without
      // bound.
      if (buffer_.size() <= kMaxLine) return State::NeedMore;
      error = "The server sent a reply line over 4 KiB";
      return State::Bad;
    }
    std::string line = buffer_.substr(0, eol);
    buffer_.erase(0, eol + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLine) {
      error = "The server sent a reply line over 4 KiB";
      return State::Bad;
    }
    // A reply that never ends would fill the memory and the log: one reply is held to a size no
    // real server comes near.
    if (pendingLines_ == kMaxReplyLines) {
      error = "The server sent a reply of over " + std::to_string(kMaxReplyLines) + " lines";
      return State::Bad;
    }
    if (pending_.text.size() + line.size() > kMaxReply) {
      error = "The server sent a reply of over " + std::to_string(kMaxReply / 1024) + " KiB";
      return State::Bad;
    }
    ++pendingLines_;
    // Runs before the format check, so a malformed line still reaches the log.
    if (onLine) onLine(line);
    const bool digits = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                        std::isdigit(static_cast<unsigned char>(line[1])) &&
                        std::isdigit(static_cast<unsigned char>(line[2]));
    if (!digits || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
      error = "The server sent a malformed reply: " + Printable(line);
      return State::Bad;
    }
    pending_.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    if (!pending_.text.empty()) pending_.text += ' ';
    pending_.text += line;
    // Three digits alone or followed by a blank end the reply; a "-" goes round for another line.
    if (line.size() == 3 || line[3] == ' ') {
      reply = std::move(pending_);
      pending_ = Reply{};
      pendingLines_ = 0;
      return State::Ready;
    }
  }
}

// One deadline covers the whole reply, so a server that trickles single bytes can't extend the
// wait.
SmtpClient::Reply SmtpClient::ReadReply() {
  const long long deadline = NowMs() + timeoutMs;
  for (;;) {
    Reply reply;
    std::string error;
    // The reader is asked before the socket, because an earlier recv may already have brought this
    // reply in; polling first could then wait for bytes that don't come.
    switch (replies_.Next(reply, error, [this](std::string_view line) { Log("<", line); })) {
      case SmtpReplyReader::State::Ready:
        return reply;
      case SmtpReplyReader::State::Bad:
        throw Failure{error};
      case SmtpReplyReader::State::NeedMore:
        break;
    }
    const long long left = deadline - NowMs();
    if (left <= 0) throw Failure{"Timed out waiting for the server"};
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int n = ::poll(fds, 2, static_cast<int>(left));
    CheckCancel();
    if (n < 0 && errno != EINTR) throw Failure{"Connection failed: " + ErrnoText(errno)};
    // After an interruption or a timeout the loop returns to the deadline check, which decides
    // whether to go on.
    if (n <= 0) continue;
    char buffer[4096];
    const ssize_t r = ::recv(fd_, buffer, sizeof buffer, 0);
    if (r == 0) throw Failure{"The server closed the connection"};
    if (r < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      throw Failure{"Connection failed: " + ErrnoText(errno)};
    }
    replies_.Feed(std::string_view(buffer, static_cast<size_t>(r)));
  }
}

// Waits for the reply before returning, so commands are not pipelined and a reply belongs to the
// command just sent.
SmtpClient::Reply SmtpClient::Command(const std::string& line) {
  Log(">", line);
  WriteAll(line + "\r\n", false);
  return ReadReply();
}

void SmtpClient::Send(const std::string& sender, const std::vector<std::string>& recipients,
                      std::string_view data) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Made anew for each send, so a wake byte from an earlier one can't disturb it. The lock is
    // needed as Cancel may look at wake_ at this moment.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  }
  replies_.Clear();
  bool connected = false;
  std::string failure;
  bool cancelled = false;
  try {
    if (wake_[0] < 0) throw Failure{"Cannot start the transfer: " + ErrnoText(errno)};
    CheckCancel();
    // The input is checked before the open event and the connection, so a mistake here ends with
    // the error event and no closed event.
    if (Trim(server).empty()) throw Failure{"Server property is required"};
    if (Trim(sender).empty()) throw Failure{"The address of sender is required"};
    if (!IsSafeMailAddress(sender)) throw Failure{"Invalid address: " + Printable(sender)};
    if (recipients.empty()) throw Failure{"At least one recipient address is needed"};
    for (const std::string& r : recipients) {
      if (!IsSafeMailAddress(r)) throw Failure{"Invalid address: " + Printable(r)};
    }
    SmtpServerAddress address;
    if (!ParseSmtpServer(server, address)) throw Failure{"Invalid server address: " + Printable(server)};
    // If the file can't be opened, logFd_ stays negative, Log does nothing and the mail is still
    // sent.
    if (!logFile.empty()) logFd_ = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

    Fire(events.open);
    Connect(address);
    // Set before the greeting is read, so a server that refuses right away still gets a closed
    // event.
    connected = true;
    Reply reply = ReadReply();
    if (reply.code != 220) throw Failure{"The server refused the connection: " + Printable(reply.text)};
    Fire(events.prepare);
    const std::string helo = heloName.empty() ? LocalAddressLiteral() : heloName;
    reply = Command("EHLO " + helo);
    // A 4xx reply is not retried with HELO; it fails in the next check.
    if (reply.code >= 500) reply = Command("HELO " + helo);  // a server from before ESMTP
    if (reply.code / 100 != 2) throw Failure{"The server refused the greeting: " + Printable(reply.text)};
    reply = Command("MAIL FROM:<" + sender + ">");
    if (reply.code / 100 != 2) throw Failure{"The server refused the sender: " + Printable(reply.text)};
    // One refused recipient ends the send before DATA, so the message is handed over for the whole
    // list or not at all.
    for (const std::string& r : recipients) {
      reply = Command("RCPT TO:<" + r + ">");
      if (reply.code / 100 != 2) {
        throw Failure{"The server refused the recipient " + r + ": " + Printable(reply.text)};
      }
    }
    reply = Command("DATA");
    // 354 is the go-ahead for the message text; even a 2xx reply counts as a refusal here.
    if (reply.code != 354) throw Failure{"The server refused the message: " + Printable(reply.text)};
    Fire(events.sending);
    const std::string stuffed = DotStuff(data);
    Log(">", "[message of " + std::to_string(stuffed.size()) + " bytes]");
    WriteAll(stuffed, true);
    reply = ReadReply();
    if (reply.code / 100 != 2) throw Failure{"The server refused the message: " + Printable(reply.text)};
    Fire(events.mailSent);
    Fire(events.closing);
    try {
      Command("QUIT");
    } catch (const Failure&) {
      // The message is delivered; a server that drops the line at QUIT changes nothing.
    }
  } catch (const Failure& f) {
    failure = f.text;
    // A failure that arrives once a cancel was asked for is reported as the cancel.
    if (cancelled_) cancelled = true;
  } catch (const Cancelled&) {
    cancelled = true;
  }
  if (!failure.empty() && !cancelled && connected) {
    Log("!", failure);
    // Be polite to a server that is still talking; no reply is awaited.
    if (fd_ >= 0) [[maybe_unused]] const ssize_t n = ::send(fd_, "QUIT\r\n", 6, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  // A cancel while the connection was being made closes it as well.
  const bool opened = connected || fd_ >= 0;
  CloseSocket();
  if (logFd_ >= 0) ::close(logFd_);
  logFd_ = -1;
  {
    // Closed under the lock and set to -1, so a Cancel from now on finds no pipe to write to.
    std::lock_guard<std::mutex> lock(mutex_);
    for (int& fd : wake_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }
  if (cancelled) {
    Fire(events.cancel);
    // A cancel closes the connection like any other end of it; the window tells that too.
    if (opened) Fire(events.closed);
    throw SmtpError("Operation has been canceled", true);
  }
  // An empty text stands for success, so a Failure must carry some text.
  if (!failure.empty()) {
    if (events.error) events.error(failure);
    if (connected) Fire(events.closed);
    throw SmtpError(failure);
  }
  Fire(events.closed);
}

}  // namespace tw
