/*
 * Carries small messages between processes over Unix-domain sockets, one message per connection. A
 * sender encodes a frame, connects, writes it and, when it wants an answer, reads eight bytes
 * back. A BusServer first claims an endpoint under a file lock; then Poll accepts peers, gathers
 * their bytes over as many calls as it takes, decodes a frame and runs the handler. Both sides
 * depend on one frame layout, so EncodeBusMessage and DecodeBusMessage have to change together.
 */
#include "platform/msgbus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/bytes.h"
#include "platform/fileio.h"

namespace tw {

namespace {

constexpr char kMagic[4] = {'T', 'W', 'B', '1'};
constexpr int kConnTimeoutMs = 2000;  // a peer that connects must send its frame by then

// The monotonic clock keeps connection deadlines right when the wall clock is set.
int64_t NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

void PutU32(std::string& out, uint32_t v) {
  uint8_t b[4];
  PutU32LE(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}

// The low half goes first, so the eight bytes form one little-endian number: 1 becomes 01 followed
// by seven zero bytes. GetI64 is the reverse.
void PutI64(std::string& out, int64_t v) {
  const auto u = static_cast<uint64_t>(v);
  PutU32(out, static_cast<uint32_t>(u));
  PutU32(out, static_cast<uint32_t>(u >> 32));
}

// The halves are read in separate statements because C++ does not fix the order of two calls
// within one expression.
int64_t GetI64(ByteReader& r) {
  const uint64_t lo = r.u32le();
  const uint64_t hi = r.u32le();
  return static_cast<int64_t>(lo | (hi << 32));
}

bool SocketAddress(const std::string& path, sockaddr_un& addr, std::string* error) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, since the copy below includes the closing NUL.
  if (path.size() >= sizeof addr.sun_path) {
    if (error) *error = "the message-bus path is too long: " + path;
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Connects with a blocking socket whose reads and writes time out.
int ConnectTo(const std::string& path, int timeoutMs, SendResult& result) {
  sockaddr_un addr;
  if (!SocketAddress(path, addr, &result.error)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    result.error = "socket: " + ErrnoText(errno);
    return -1;
  }
  // 1500 ms becomes 1 s and 500000 us. The limit applies to each call on the socket, and a zero
  // timeval would mean no limit. It is set before connect, which on Linux obeys the send timeout
  // when the listener's queue is full.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    // errno is saved first because close may overwrite it.
    const int err = errno;
    ::close(fd);
    // No socket file, or one that nobody listens on, means there is no receiver. Other failures
    // leave the status at its initial Error.
    if (err == ENOENT || err == ECONNREFUSED) {
      result.status = SendStatus::NoEndpoint;
      result.error = "no running receiver at " + path;
    } else {
      result.error = "connect " + path + ": " + ErrnoText(err);
    }
    return -1;
  }
  return fd;
}

// send may take part of the data, so the loop goes on from what was accepted. MSG_NOSIGNAL turns a
// peer that has closed into an error return instead of a SIGPIPE, which would by default end the
// process.
bool SendAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The common path of BusSend and BusPost. The wait flag travels in the frame as wantsAnswer, so
// the receiver knows whether to reply. The early returns for encoding and socket errors rely on
// SendResult starting as Error.
SendResult Deliver(const std::string& folder, const std::string& endpoint, BusMessage msg, int timeoutMs,
                   bool wait) {
  SendResult result;
  msg.wantsAnswer = wait;
  std::string frame;
  if (!EncodeBusMessage(msg, frame, &result.error)) return result;
  const int fd = ConnectTo(JoinPath(folder, endpoint), timeoutMs, result);
  if (fd < 0) return result;
  if (!SendAll(fd, frame)) {
    result.status = SendStatus::NoAnswer;
    result.error = "the receiver did not take the message: " + ErrnoText(errno);
    ::close(fd);
    return result;
  }
  // For a post, Ok means that the socket took the whole frame, not that a handler ran. Bytes
  // already queued stay readable for the receiver after this close.
  if (!wait) {
    ::close(fd);
    result.status = SendStatus::Ok;
    return result;
  }
  uint8_t answer[8];
  size_t got = 0;
  while (got < sizeof answer) {
    const ssize_t n = ::recv(fd, answer + got, sizeof answer - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero is a receiver that closed without answering, and a negative result includes the
    // timeout. Both end as NoAnswer, as does an answer of fewer than eight bytes.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got < sizeof answer) {
    result.status = SendStatus::NoAnswer;
    result.error = "no answer from the receiver \"" + endpoint + "\"";
    return result;
  }
  ByteReader r(answer, sizeof answer);
  result.answer = GetI64(r);
  result.status = SendStatus::Ok;
  return result;
}

}  // namespace

bool EncodeBusMessage(const BusMessage& msg, std::string& frame, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (msg.name.empty() || msg.name.size() > kBusMaxNameBytes) return fail("bad message name");
  if (msg.fields.size() > kBusMaxFields) {
    return fail("too many fields in one message (" + std::to_string(msg.fields.size()) + ", at most " +
                std::to_string(kBusMaxFields) + ")");
  }
  std::string body(kMagic, 4);
  body.push_back(msg.wantsAnswer ? 1 : 0);
  PutU32(body, static_cast<uint32_t>(msg.name.size()));
  body += msg.name;
  PutI64(body, msg.wParam);
  PutI64(body, msg.lParam);
  PutU32(body, static_cast<uint32_t>(msg.fields.size()));
  for (const std::string& f : msg.fields) {
    // The 4 is the field's own length prefix. Testing before the append keeps the body from ever
    // growing past the limit.
    if (body.size() + 4 + f.size() > kBusMaxFrameBytes) {
      return fail("the message is too large (at most " + std::to_string(kBusMaxFrameBytes) + " bytes)");
    }
    PutU32(body, static_cast<uint32_t>(f.size()));
    body += f;
  }
  // frame is first touched here, so a failed encoding leaves the caller's string as it was.
  frame.clear();
  PutU32(frame, static_cast<uint32_t>(body.size()));
  frame += body;
  return true;
}

// Works on a local message and assigns msg and consumed at the very end, so NeedMore and Bad leave
// both unchanged. The data may hold more than one frame; the rest is ignored.
DecodeStatus DecodeBusMessage(std::string_view data, BusMessage& msg, size_t& consumed) {
  if (data.size() < 4) return DecodeStatus::NeedMore;
  const uint32_t length = GetU32LE(reinterpret_cast<const uint8_t*>(data.data()));
  // The fixed parts need 4 + 1 + 4 + 16 + 4 = 29 bytes: magic, flag, name length, two parameters
  // and field count. Judging the length before waiting for the body refuses an oversized frame
  // from its first four bytes.
  if (length > kBusMaxFrameBytes || length < 4 + 1 + 4 + 16 + 4) return DecodeStatus::Bad;
  if (data.size() - 4 < length) return DecodeStatus::NeedMore;
  ByteReader r(reinterpret_cast<const uint8_t*>(data.data()) + 4, length);
  const uint8_t* magic = r.bytes(4);
  if (!magic || std::memcmp(magic, kMagic, 4) != 0) return DecodeStatus::Bad;
  BusMessage m;
  const uint8_t flags = r.u8();
  if (flags > 1) return DecodeStatus::Bad;
  m.wantsAnswer = flags == 1;
  const uint32_t nameLen = r.u32le();
  if (nameLen == 0 || nameLen > kBusMaxNameBytes) return DecodeStatus::Bad;
  const uint8_t* name = r.bytes(nameLen);
  if (!name) return DecodeStatus::Bad;
  m.name.assign(reinterpret_cast<const char*>(name), nameLen);
  m.wParam = GetI64(r);
  m.lParam = GetI64(r);
  const uint32_t count = r.u32le();
  if (!r.ok() || count > kBusMaxFields) return DecodeStatus::Bad;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t len = r.u32le();
    if (!r.ok() || len > r.remaining()) return DecodeStatus::Bad;
    const uint8_t* p = r.bytes(len);
    // A field stands for the C string of a global atom: it ends at its first NUL.
    const void* nul = len == 0 ? nullptr : std::memchr(p, 0, len);
    // A field of five bytes "ab", NUL, "cd" is stored as "ab", yet the reader has moved past all
    // five, so the next field starts in the right place.
    const size_t used = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : len;
    m.fields.emplace_back(reinterpret_cast<const char*>(p), used);
  }
  // Bytes left over inside the announced length make the frame Bad.
  if (!r.atEnd()) return DecodeStatus::Bad;
  msg = std::move(m);
  consumed = 4 + size_t{length};
  return DecodeStatus::Complete;
}

// An unset, empty or relative XDG_RUNTIME_DIR falls back to /tmp, where the user id in the name
// keeps the folders of different users apart.
std::string BusFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return JoinPath(runtime, "tunewright");
  return "/tmp/tunewright-" + std::to_string(::getuid());
}

bool EnsureBusFolder(const std::string& folder, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // A folder that exists already is no failure here; it has to pass the same checks below as a new
  // one.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("cannot create the message-bus folder " + folder + ": " + ErrnoText(errno));
  }
  struct stat st;
  // lstat does not follow a link, so a link to a folder fails the S_ISDIR test.
  if (::lstat(folder.c_str(), &st) != 0) return fail("cannot read " + folder + ": " + ErrnoText(errno));
  if (!S_ISDIR(st.st_mode)) return fail("the message-bus folder " + folder + " is not a folder");
  if (st.st_uid != ::getuid()) return fail("the message-bus folder " + folder + " belongs to another user");
  // Mode 0755 has 055 left under the mask and is reduced to 0700; a folder without group or other
  // bits is not touched.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return fail("cannot make " + folder + " private: " + ErrnoText(errno));
  }
  return true;
}

SendResult BusSend(const std::string& folder, const std::string& endpoint, BusMessage msg, int timeoutMs) {
  return Deliver(folder, endpoint, std::move(msg), timeoutMs, true);
}

SendResult BusPost(const std::string& folder, const std::string& endpoint, BusMessage msg, int timeoutMs) {
  return Deliver(folder, endpoint, std::move(msg), timeoutMs, false);
}

bool BusEndpointAlive(const std::string& folder, const std::string& endpoint) {
  SendResult r;
  const int fd = ConnectTo(JoinPath(folder, endpoint), 1000, r);
  if (fd < 0) return false;
  ::close(fd);  // the receiver sees a connection that ends without a frame and drops it
  return true;
}

BusServer::~BusServer() {
  Release();
}

// The order matters: the lock is taken first, and only its holder may remove the old socket file
// and bind a new one. Claiming again gives up the previous endpoint at the start, even if the new
// claim then fails.
BusServer::ClaimResult BusServer::Claim(const std::string& folder, const std::string& endpoint,
                                        std::string* error) {
  Release();
  // The value -1 stands for "not set", so an id given through SetAllowedUid before the claim is
  // kept.
  if (allowedUid_ == static_cast<uid_t>(-1)) allowedUid_ = ::getuid();
  if (!EnsureBusFolder(folder, error)) return ClaimResult::Error;
  const std::string lockPath = JoinPath(folder, endpoint + ".lock");
  const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) {
    if (error) *error = "cannot open " + lockPath + ": " + ErrnoText(errno);
    return ClaimResult::Error;
  }
  // LOCK_NB makes a held lock return at once as Taken. The kernel drops the lock when its owner
  // dies, so a leftover lock file does not block a later claim.
  if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(lockFd);
    if (err == EWOULDBLOCK) return ClaimResult::Taken;
    if (error) *error = "cannot lock " + lockPath + ": " + ErrnoText(err);
    return ClaimResult::Error;
  }
  // Stored before any further step, so that Release, called by fail, gives the lock back.
  lockFd_ = lockFd;
  socketPath_ = JoinPath(folder, endpoint);
  sockaddr_un addr;
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    Release();
    return ClaimResult::Error;
  };
  if (!SocketAddress(socketPath_, addr, error)) return fail(error ? *error : std::string());
  // Holding the lock, whatever socket file is there belongs to an owner that is gone.
  ::unlink(socketPath_.c_str());
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) return fail("socket: " + ErrnoText(errno));
  // bind creates the socket file, and the mask 0177 leaves it mode 0600. The umask belongs to the
  // whole process, so it is restored straight away, with the errno of bind saved before that.
  const mode_t old = ::umask(0177);
  const int bound = ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  const int bindErr = errno;
  ::umask(old);
  if (bound != 0) return fail("bind " + socketPath_ + ": " + ErrnoText(bindErr));
  if (::listen(listenFd_, 64) != 0) return fail("listen " + socketPath_ + ": " + ErrnoText(errno));
  return ClaimResult::Claimed;
}

void BusServer::StopListening() {
  for (Conn& c : conns_) ::close(c.fd);
  conns_.clear();
  // The socket file is removed only by a server that holds a listener, so a repeated call cannot
  // delete a file that a later owner has made.
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    ::unlink(socketPath_.c_str());
  }
}

// The socket goes while the lock is still held; in the other order a new owner could bind in
// between and lose its file. Closing the descriptor frees the lock, and the lock file itself
// stays.
void BusServer::Release() {
  StopListening();
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

// Poll opens and closes connections, so the list has to be fetched again after it.
std::vector<int> BusServer::WatchedFds() const {
  std::vector<int> fds;
  if (listenFd_ >= 0) fds.push_back(listenFd_);
  for (const Conn& c : conns_) fds.push_back(c.fd);
  return fds;
}

void BusServer::AcceptAll() {
  while (listenFd_ >= 0) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // EAGAIN, or a peer that went away before we took it
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    // The user id comes from the kernel, not from the message. A failed query counts as a refusal.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != allowedUid_) {
      ++refused_;
      ::close(fd);
      continue;
    }
    // The deadline runs from acceptance, and bytes that trickle in do not extend it.
    conns_.push_back(Conn{fd, {}, NowMs() + kConnTimeoutMs});
  }
}

bool BusServer::Service(Conn& c, bool& dispatched) {
  char buf[16384];
  bool ended = false;
  for (;;) {
    const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n > 0) {
      c.buffer.append(buf, static_cast<size_t>(n));
      if (c.buffer.size() > kBusMaxFrameBytes + 4) return false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Only "nothing more for now" leaves the connection open. A peer that posts and closes at once
    // sets ended, but its buffered frame is still decoded below.
    ended = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    break;
  }
  BusMessage msg;
  size_t used = 0;
  const DecodeStatus st = DecodeBusMessage(c.buffer, msg, used);
  // An incomplete frame is kept until its deadline, which is looked at only when Poll runs, so a
  // silent peer is dropped by a later Poll.
  if (st == DecodeStatus::NeedMore) return !ended && NowMs() < c.deadlineMs;
  if (st == DecodeStatus::Bad) return false;
  dispatched = true;
  const int64_t answer = handler_ ? handler_(msg) : 0;
  if (msg.wantsAnswer) {
    uint8_t out[8];
    PutU32LE(out, static_cast<uint32_t>(static_cast<uint64_t>(answer)));
    PutU32LE(out + 4, static_cast<uint32_t>(static_cast<uint64_t>(answer) >> 32));
    (void)::send(c.fd, out, sizeof out, MSG_NOSIGNAL);  // 8 bytes fit a fresh socket's buffer
  }
  return false;  // one message per connection
}

int BusServer::Poll() {
  if (polling_) return 0;  // a handler that runs a nested event loop must not re-enter
  polling_ = true;
  AcceptAll();
  int dispatched = 0;
  // Connections are taken out of the list while their handlers run.
  std::vector<Conn> pending;
  // A handler may call StopListening, which closes and clears conns_. After the swap that cannot
  // touch the vector being walked here.
  pending.swap(conns_);
  std::vector<Conn> open;
  for (Conn& c : pending) {
    bool done = false;
    if (Service(c, done)) {
      open.push_back(std::move(c));
    } else {
      ::close(c.fd);
    }
    if (done) ++dispatched;
  }
  // Connections still waiting for bytes return to the list only while the server listens;
  // otherwise nothing would close them later.
  for (Conn& c : open) {
    if (listenFd_ >= 0) {
      conns_.push_back(std::move(c));
    } else {
      ::close(c.fd);  // a handler stopped the bus
    }
  }
  polling_ = false;
  return dispatched;
}

}  // namespace tw
