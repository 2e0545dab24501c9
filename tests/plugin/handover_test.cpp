// The hand-over of a received file to the main program, on a fake clock, bus and spawner, and the
// detached start on the real system.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "patience.h"
#include "plugin/entrypoints.h"
#include "plugin/spawn.h"
#include "plugin_fakes.h"
#include "temp_dir.h"

namespace tw::plugin {
namespace {

using testing::FakeServices;
using testing::ServicesScope;

std::unique_ptr<TPlugin> MakeBase(PluginArgs args) {
  return CreateBasePlugin(std::move(args));
}

// One embed through the browser's table: created, its stream opened, the file complete.
struct Embed {
  explicit Embed(FakeServices& f) : fake(f) {
    ClearPluginClasses();
    RegisterPluginClass(MakeBase, "", nullptr);
    NPNetscapeFuncs b{4, 0x0009};
    browser = b;
    funcs.size = sizeof funcs;
    EXPECT_EQ(Initialize(&browser, &funcs), NPERR_NO_ERROR);
    created = funcs.newp(const_cast<char*>("audio/midi"), &npp, NP_EMBED, 0, nullptr, nullptr, nullptr);
  }
  ~Embed() {
    funcs.destroy(&npp, nullptr);
    Shutdown();
    ClearPluginClasses();
  }
  void Deliver(const char* url, const char* file) {
    NPStream stream{};
    stream.url = url;
    uint16_t stype = 0;
    funcs.newstream(&npp, nullptr, &stream, 0, &stype);
    funcs.asfile(&npp, &stream, file);
  }

  FakeServices& fake;
  NPNetscapeFuncs browser{};
  NPPluginFuncs funcs{};
  NPP_t npp{};
  NPError created = NPERR_GENERIC_ERROR;
};

const std::string kExe = "/opt/tw/tunewright";
const std::string kRequest = "NV/cache/a b.mid[http://h/a b.mid";

TEST(HandOver, ByWhenTheMainWindowAppears) {
  using Started = std::vector<std::vector<std::string>>;
  const struct {
    const char* name;
    int64_t mainFrom;
    SendStatus sendStatus;
    std::vector<int64_t> sentAt;  // relative to the file's arrival
    Started started;              // after the start at construction
    int64_t startedAt;
  } cases[] = {
      {"main running", 0, SendStatus::Ok, {0}, {}, -1},
      {"main never comes", -1, SendStatus::Ok, {}, {{kExe, kRequest}}, 6000},
      {"main after 1.5 s", 1500, SendStatus::Ok, {1500}, {}, -1},
      {"main gone at the send", 0, SendStatus::NoEndpoint, {0}, {{kExe, kRequest}}, 0},
      {"main does not answer", 0, SendStatus::NoAnswer, {0}, {}, -1},
  };
  for (const auto& c : cases) {
    FakeServices fake;
    fake.mainFrom = c.mainFrom;
    fake.sendStatus = c.sendStatus;
    ServicesScope scope(fake);
    fake.now = 1000;  // the browser has been up a while
    if (c.mainFrom > 0) fake.mainFrom = 1000 + c.mainFrom;
    Embed e(fake);
    ASSERT_EQ(e.created, NPERR_NO_ERROR) << c.name;
    const size_t atConstruction = fake.started.size();
    EXPECT_EQ(atConstruction, c.mainFrom == 0 ? 0u : 1u) << c.name;
    if (atConstruction) {
      EXPECT_EQ(fake.started[0].argv, std::vector<std::string>{kExe}) << c.name;
      EXPECT_EQ(fake.started[0].folder, "/opt/tw/") << c.name;
    }
    e.Deliver("http://h/a b.mid", "/cache/a b.mid");
    std::vector<int64_t> sentAt;
    for (const auto& s : fake.sent) {
      sentAt.push_back(s.atMs - 1000);
      EXPECT_EQ(s.request, kRequest) << c.name;
    }
    EXPECT_EQ(sentAt, c.sentAt) << c.name;
    Started later;
    for (size_t i = atConstruction; i < fake.started.size(); ++i) {
      later.push_back(fake.started[i].argv);
      if (c.startedAt >= 0) {
        EXPECT_EQ(fake.started[i].atMs - 1000, c.startedAt) << c.name;
      }
    }
    EXPECT_EQ(later, c.started) << c.name;
    EXPECT_TRUE(fake.messages.empty()) << c.name;
  }
}

TEST(HandOver, TheWaitSleepsBetweenRounds) {
  FakeServices fake;
  ServicesScope scope(fake);
  Embed e(fake);
  e.Deliver("http://h/a.mid", "/cache/a.mid");
  // One pump a round of 20 ms: about 300 in 6 s, not thousands.
  EXPECT_GE(fake.pumps, 290);
  EXPECT_LE(fake.pumps, 310);
}

TEST(HandOver, DestroyDuringTheWaitStopsItAndSendsNothing) {
  FakeServices fake;
  ServicesScope scope(fake);
  Embed e(fake);
  bool destroyed = false;
  fake.onPump = [&] {
    if (fake.now >= 800 && !destroyed) {
      destroyed = true;
      EXPECT_EQ(e.funcs.destroy(&e.npp, nullptr), NPERR_NO_ERROR);
      EXPECT_EQ(e.npp.pdata, nullptr);
      fake.mainFrom = 0;  // a main window now would be too late
    }
  };
  const size_t before = fake.started.size();
  e.Deliver("http://h/a.mid", "/cache/a.mid");
  EXPECT_TRUE(destroyed);
  EXPECT_LT(fake.now, 1000);
  EXPECT_TRUE(fake.sent.empty());
  EXPECT_EQ(fake.started.size(), before);
  // The object is gone (AddressSanitizer reports any later use); the record holds nothing.
  EXPECT_EQ(e.npp.pdata, nullptr);
}

TEST(HandOver, RequestsWithoutFileOrUrlOrTooLong) {
  const std::string longPath = "/cache/" + std::string(kMaxHandOverBytes, 'a');
  const struct {
    const char* name;
    const char* url;
    const char* file;
    std::vector<std::string> messages;
  } cases[] = {
      {"no file name", "http://h/a.mid", nullptr, {}},
      {"empty file name", "http://h/a.mid", "", {}},
      {"too long", "http://h/a.mid", longPath.c_str(), {"error with ExecuteFile: 7"}},
  };
  for (const auto& c : cases) {
    FakeServices fake;
    fake.mainFrom = 0;
    ServicesScope scope(fake);
    Embed e(fake);
    e.Deliver(c.url, c.file);
    EXPECT_TRUE(fake.sent.empty()) << c.name;
    EXPECT_TRUE(fake.started.empty()) << c.name;
    EXPECT_EQ(fake.messages, c.messages) << c.name;
  }
}

TEST(HandOver, AStreamWithoutUrlGoesUnderItsCacheFileName) {
  for (const char* url : {static_cast<const char*>(nullptr), ""}) {
    FakeServices fake;
    fake.mainFrom = 0;
    ServicesScope scope(fake);
    Embed e(fake);
    e.Deliver(url, "/cache/a[1].mid");
    ASSERT_EQ(fake.sent.size(), 1u);
    EXPECT_EQ(fake.sent[0].request, "NV/cache/a[1].mid[/cache/a[1].mid");
    EXPECT_TRUE(fake.messages.empty());
  }
}

TEST(HandOver, StartFailureIsReported) {
  FakeServices fake;
  fake.startError = 13;
  ServicesScope scope(fake);
  Embed e(fake);
  EXPECT_TRUE(fake.messages.empty());  // not at construction: the hand-over tries again
  e.Deliver("http://h/a.mid", "/cache/a.mid");
  EXPECT_EQ(fake.messages, std::vector<std::string>{"error with ExecuteFile: 13"});
}

// The real start: no shell between the plug-in and the program, the arguments byte for byte, the
// program's folder as working folder, and no child left for the caller to reap.
TEST(StartDetached, ArgumentsArriveByteIdentical) {
  tw::testing::TempDir dir;
  const std::string out = dir.file("args");
  const std::string stub = dir.file("stub");
  // A descriptor of the browser's that it did not mark close-on-exec.
  const int browserFd = ::open("/dev/null", O_RDONLY);
  ASSERT_GT(browserFd, 2);
  const std::string fdCheck = "/proc/$$/fd/" + std::to_string(browserFd);
  tw::testing::WriteBytes(stub, "#!/bin/sh\npwd > \"$0.cwd\"\nif [ -e " + fdCheck + " ]; then echo open; else echo closed; fi > \"$0.fd\"\n" +
                                    "printf '%s\\0' \"$@\" > \"" + out + ".tmp\"\nmv \"" + out + ".tmp\" \"" + out + "\"\n");
  ::chmod(stub.c_str(), 0700);
  const std::string request = "NV/cache/a b \"q\" [1]\n$(touch " + dir.file("pwned") + ")`x`;*[http://h/" +
                              std::string(600, 'z') + " \"[x]\"";
  ASSERT_EQ(StartDetached({stub, request, "second"}, dir.path()), 0);
  // The middle process is gone already: nothing of ours is left to reap.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  tw::testing::WaitUntil([&] { return !tw::testing::ReadBytes(out).empty(); }, 30000);
  EXPECT_EQ(tw::testing::ReadBytes(out), request + '\0' + "second" + '\0');
  EXPECT_EQ(tw::testing::ReadBytes(stub + ".cwd"), dir.path() + "\n");
  EXPECT_EQ(tw::testing::ReadBytes(stub + ".fd"), "closed\n");
  ::close(browserFd);
  EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
}

// Runs call with the calling process's standard input, output and error replaced: by the ends of a
// pipe (a browser started from a pipeline or a terminal), or closed (a browser started without them).
template <typename F>
auto WithStandardDescriptors(bool closed, F&& call) {
  int saved[3];
  for (int fd = 0; fd < 3; ++fd) saved[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  int ends[2] = {-1, -1};
  if (closed) {
    for (int fd = 0; fd < 3; ++fd) ::close(fd);
  } else if (::pipe(ends) == 0) {
    ::dup2(ends[0], 0);
    ::dup2(ends[1], 1);
    ::dup2(ends[1], 2);
  }
  const auto result = call();
  for (int fd = 0; fd < 3; ++fd) {
    ::dup2(saved[fd], fd);
    ::close(saved[fd]);
  }
  for (int end : ends) {
    if (end >= 0) ::close(end);
  }
  return result;
}

// The program gets its own standard input, output and error (/dev/null), none of the browser's, so
// whatever waits for the browser's output to end does not wait for the program.
TEST(StartDetached, TheProgramHasNoneOfTheBrowsersStandardDescriptors) {
  tw::testing::TempDir dir;
  const std::string stub = dir.file("stub");
  const std::string out = dir.file("fds");
  tw::testing::WriteBytes(stub, "#!/bin/sh\nfds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                                "printf '%s\\n' \"$fds\" > \"" + out + ".tmp\"\nmv \"" + out + ".tmp\" \"" + out +
                                    "\"\n");
  ::chmod(stub.c_str(), 0700);
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "a pipe");
    std::filesystem::remove(out);
    ASSERT_EQ(WithStandardDescriptors(closed, [&] { return StartDetached({stub}, dir.path()); }), 0);
    ASSERT_TRUE(tw::testing::WaitUntil([&] { return std::filesystem::exists(out); }, 30000));
    EXPECT_EQ(tw::testing::ReadBytes(out), "/dev/null\n/dev/null\n/dev/null\n");
    // A start that fails still tells why, whichever descriptors its report travels through.
    const auto missing = [&] { return StartDetached({dir.file("missing")}, dir.path()); };
    EXPECT_EQ(WithStandardDescriptors(closed, missing), ENOENT);
  }
}

TEST(StartDetached, FailuresGiveTheirErrno) {
  tw::testing::TempDir dir;
  tw::testing::WriteBytes(dir.file("plain"), "not a program");
  EXPECT_EQ(StartDetached({dir.file("missing")}, dir.path()), ENOENT);
  EXPECT_EQ(StartDetached({dir.file("plain")}, dir.path()), EACCES);
  EXPECT_EQ(StartDetached({"/bin/true"}, dir.file("no folder")), ENOENT);
  EXPECT_EQ(StartDetached({}, dir.path()), ENOENT);
}

}  // namespace
}  // namespace tw::plugin
