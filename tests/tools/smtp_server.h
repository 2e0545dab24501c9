#pragma once
// Runs tests/tools/smtp_server.py (Debian's python3 with aiosmtpd) on 127.0.0.1 for one test, and
// reads what it received. The server is stopped by SIGTERM when the object goes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "spawn_args.h"
#include "temp_dir.h"

namespace tw::testing {

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The script beside this header, as the test's build names it.
#ifndef TW_SMTP_SERVER_SCRIPT
#error "the test target must define TW_SMTP_SERVER_SCRIPT as the path of tests/tools/smtp_server.py"
#endif

// Runs Debian's python3 with a script and arguments; returns its standard output.
inline std::string RunPython(const std::string& script, const std::vector<std::string>& args = {}) {
  std::string command = "/usr/bin/python3 -c '" + script + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

class SmtpTestServer {
 public:
  // mode: "accept", "reject-data", "reject-rcpt=<addr>" or "stall".
  explicit SmtpTestServer(const std::string& mode = "accept") {
    const std::string script = TW_SMTP_SERVER_SCRIPT;
    std::vector<std::string> args{"/usr/bin/python3", script, dir_.path(), mode};
    std::vector<char*> argv = NullTerminated(args);
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    const std::string portFile = dir_.file("port");
    for (int i = 0; i < 6000 && pid_ > 0 && port_ == 0; ++i) {  // 30 s: Python starts slowly on a busy machine
      std::ifstream in(portFile);
      if (!(in >> port_)) {
        port_ = 0;
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;  // it could not start
        timespec pause{0, 5 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
      }
    }
  }
  ~SmtpTestServer() { Stop(); }
  SmtpTestServer(const SmtpTestServer&) = delete;
  SmtpTestServer& operator=(const SmtpTestServer&) = delete;

  // The exit status of the server (0 after a clean SIGTERM).
  int Stop() {
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Commands() const { return ReadWhole(dir_.file("commands.log")); }
  // The n-th message received (1-based): its bytes, and its envelope as JSON.
  std::string MessagePath(int n) const { return dir_.file("msg-" + std::to_string(n) + ".eml"); }
  std::string Message(int n) const { return ReadWhole(MessagePath(n)); }
  std::string Envelope(int n) const { return ReadWhole(dir_.file("msg-" + std::to_string(n) + ".json")); }
  bool HasMessage(int n) const { return std::ifstream(MessagePath(n)).good(); }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  int status_ = -1;
};

}  // namespace tw::testing
