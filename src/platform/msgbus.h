#pragma once
// The message bus between the processes of the system, in place of window classes and window
// messages: a window that registers a class name listens on a Unix-domain socket of that name in a
// private folder (mode 0700, owned by the user); "find a window" means a live endpoint answers, "send"
// waits for the receiver's answer, "post" does not. A peer of another user id is refused.
//
// One endpoint name has at most one owner: the owner holds an exclusive lock on "<name>.lock" for
// its whole life, so several processes that start at once agree on a single owner, and a socket
// left behind by a killed owner is recovered by the next one that gets the lock.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// Private messages (the receiver's class is "TMasterFrm").
inline constexpr const char* kWmInstanceRequest = "WM_INSTANCE_REQUEST";  // fields: one request each
inline constexpr const char* kWmNavPIRequest = "WM_NAVPI_REQUEST";        // fields[0]: the request
// Named messages between the plug-in's page panel and the main window.
inline constexpr const char* kMsgBringToFront = "TW_BringToFront";
inline constexpr const char* kMsgTrackBarPerc = "TW_TrackBar_Perc";
inline constexpr const char* kMsgTrackBarSetPos = "TW_TrackBar_SetPos";
inline constexpr const char* kMsgShowMixerWindow = "TW_ShowMixerWindow";
inline constexpr const char* kMsgShowBadFileBitmap = "TW_ShowBadFileBitmap";

inline constexpr const char* kMainWindowClass = "TMasterFrm";
inline constexpr const char* kPluginReceiverClass = "TMsgRcvFrm";

struct BusMessage {
  std::string name;
  int64_t wParam = 0;
  int64_t lParam = 0;
  // The text that the Windows version put in a global atom, one field per line, so a
  // field may hold a line feed. Each field is the C string it stands for: the receiver ends it at
  // its first NUL.
  std::vector<std::string> fields;
  bool wantsAnswer = false;
};

// Limits of one message; a sender refuses a larger message before it connects.
inline constexpr size_t kBusMaxFrameBytes = 1024 * 1024;
inline constexpr size_t kBusMaxFields = 4096;
inline constexpr size_t kBusMaxNameBytes = 64;
// Largest text of one hand-over (the requests of a second start, a plug-in request); a larger one
// is refused whole, never cut.
inline constexpr size_t kMaxHandOverBytes = 256 * 1024;

// The frame as it travels: a 4-byte little-endian length, then the body. Encoding fails (false)
// when a limit is exceeded.
bool EncodeBusMessage(const BusMessage& msg, std::string& frame, std::string* error = nullptr);
enum class DecodeStatus { Complete, NeedMore, Bad };
// Decodes one frame from the start of data; consumed is set when Complete.
DecodeStatus DecodeBusMessage(std::string_view data, BusMessage& msg, size_t& consumed);

// $XDG_RUNTIME_DIR/tunewright, else /tmp/tunewright-<uid>.
std::string BusFolder();
// Creates the folder (mode 0700) when missing; refuses a folder that is a link or owned by another
// user, and takes group and other access away from our own.
bool EnsureBusFolder(const std::string& folder, std::string* error = nullptr);

enum class SendStatus { Ok, NoEndpoint, NoAnswer, Error };
struct SendResult {
  SendStatus status = SendStatus::Error;
  int64_t answer = 0;
  std::string error;
};

// Sends and waits up to timeoutMs for the receiver's answer.
SendResult BusSend(const std::string& folder, const std::string& endpoint, BusMessage msg, int timeoutMs);
// Delivers without waiting for the message to be handled.
SendResult BusPost(const std::string& folder, const std::string& endpoint, BusMessage msg,
                   int timeoutMs = 1000);
// True when an owner listens on the endpoint (a socket file without a listener is no window).
bool BusEndpointAlive(const std::string& folder, const std::string& endpoint);

class BusServer {
 public:
  using Handler = std::function<int64_t(const BusMessage&)>;

  BusServer() = default;
  ~BusServer();
  BusServer(const BusServer&) = delete;
  BusServer& operator=(const BusServer&) = delete;

  enum class ClaimResult { Claimed, Taken, Error };
  // Takes the endpoint's lock and, when got, listens on it (a stale socket is replaced).
  ClaimResult Claim(const std::string& folder, const std::string& endpoint, std::string* error = nullptr);
  // Stops listening and removes the socket; the lock is kept until Release or destruction, so a
  // process that starts meanwhile waits instead of becoming a second owner.
  void StopListening();
  void Release();

  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // Peers of any other user id are refused. Tests set another id to see the refusal.
  void SetAllowedUid(uid_t uid) { allowedUid_ = uid; }

  // The descriptors to watch for reading: the listener and the open connections.
  std::vector<int> WatchedFds() const;
  // Accepts, reads and dispatches whatever is ready, without blocking; drops connections that
  // sent nothing complete within a short time. Returns the number of messages dispatched.
  int Poll();
  bool HasOpenConnections() const { return !conns_.empty(); }
  bool listening() const { return listenFd_ >= 0; }
  int refusedPeers() const { return refused_; }

 private:
  struct Conn {
    int fd = -1;
    std::string buffer;
    int64_t deadlineMs = 0;
  };
  void AcceptAll();
  // Reads what is there; returns false when the connection is finished with.
  bool Service(Conn& c, bool& dispatched);

  std::string socketPath_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  uid_t allowedUid_ = static_cast<uid_t>(-1);
  Handler handler_;
  std::vector<Conn> conns_;
  bool polling_ = false;
  int refused_ = 0;
};

}  // namespace tw
