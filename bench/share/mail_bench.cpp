// Times the mail path against python3's standard library, on the same files and the same server:
//  1. Send to "Mail sent": 200 tunes of 5 to 60 KB as separate attachments (reading the files,
//     building the message, the SMTP exchange with a local aiosmtpd) against smtplib sending the
//     message the email package builds from the same files.
//  2. Building a MIME message with 20 MB of attachments against the email package's as_bytes().
// The python side runs in one process that times a round each time it is asked, so that the rounds
// of both sides alternate (ours, python, python, ours, ...) and neither pays for a start.
//   bench_mail [rounds]      (medians with the fastest and slowest round; default 5)
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "platform/fileio.h"
#include "share/mailmessage.h"
#include "share/mailtransfer.h"
#include "smtp_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// A python process that runs one round of its script for each line it reads and answers with the
// round's milliseconds.
class PythonRounds {
 public:
  // Makes one pipe for each direction, named from the child's view: `in` feeds its standard input
  // and `out` takes its standard output. Element 0 of each pair is the read end and element 1 the
  // write end. `args` reach the script as sys.argv[1] onwards, since python puts "-c" in
  // sys.argv[0].
  PythonRounds(const std::string& script, const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) tw::bench::Die("cannot make pipes");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child must not keep the write end of its own input. While it held one, closing `ask_`
    // here would never give it end of file, and the wait in the destructor would not return.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> all = {"/usr/bin/python3", "-c", script};
    all.insert(all.end(), args.begin(), args.end());
    // posix_spawn wants a null-terminated array of mutable pointers. They point into the strings
    // of `all`, which therefore must not change before the spawn.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      tw::bench::Die("no python3");
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ask_ = ::fdopen(in[1], "w");
    answer_ = ::fdopen(out[0], "r");
  }
  // The order matters: closing `ask_` ends the script's loop over its standard input, so the
  // process exits and waitpid can reap it. Waiting first would block forever.
  ~PythonRounds() {
    std::fclose(ask_);
    std::fclose(answer_);
    ::waitpid(pid_, nullptr, 0);
  }
  // Blocks until the script has done a whole round. The script takes the time itself, so neither
  // the trip through the pipes nor python's start is in the figure.
  double Round() {
    std::fputs("go\n", ask_);
    // A stream on a pipe is fully buffered. Without the flush the request would stay here while
    // both sides wait for each other; the scripts print with flush=True for the same reason.
    std::fflush(ask_);
    double ms = -1;
    if (std::fscanf(answer_, "%lf", &ms) != 1) tw::bench::Die("python gave no figure");
    return ms;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* ask_ = nullptr;
  std::FILE* answer_ = nullptr;
};

// Writes `count` files with sizes from `minBytes` to `maxBytes`, both included, and returns their
// paths. The fixed seed repeats the same data in later runs of the same build. `minBytes` must be
// at least 4, or the resize would cut into the "MThd" tag.
std::vector<std::string> MakeFiles(const std::string& folder, int count, size_t minBytes, size_t maxBytes,
                                   unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<size_t> size(minBytes, maxBytes);
  std::vector<std::string> paths;
  ::mkdir(folder.c_str(), 0700);
  for (int i = 0; i < count; ++i) {
    std::string bytes = "MThd";
    bytes.resize(size(rng));
    // Beyond the tag the content is random bytes, enough for a mail attachment but not a playable
    // tune.
    for (size_t j = 4; j < bytes.size(); ++j) bytes[j] = static_cast<char>(rng());
    paths.push_back(folder + "/Tune " + std::to_string(i + 1) + ".mid");
    tw::AtomicWriteFile(paths.back(), bytes);
  }
  return paths;
}

// The python side: a round for each line read, its milliseconds printed.
const char* const kPythonSend =
    "import sys, time, glob, smtplib\n"
    "from email.message import EmailMessage\n"
    "port, folder = int(sys.argv[1]), sys.argv[2]\n"
    "files = sorted(glob.glob(folder + \"/*.mid\"))\n"
    "for line in sys.stdin:\n"
    "    t = time.perf_counter()\n"
    "    m = EmailMessage()\n"
    "    m[\"From\"] = \"Name <me@x.test>\"; m[\"To\"] = \"a@x.test, b@x.test\"; m[\"Subject\"] = \"Tunes\"\n"
    "    m.set_content(\"Hi,\\nlisten.\\n\")\n"
    "    for f in files:\n"
    "        m.add_attachment(open(f, \"rb\").read(), maintype=\"audio\", subtype=\"midi\", "
    "filename=f.split(\"/\")[-1])\n"
    "    s = smtplib.SMTP(\"127.0.0.1\", port)\n"
    "    s.send_message(m)\n"
    "    s.quit()\n"
    "    print((time.perf_counter() - t) * 1000, flush=True)\n";

// Unlike the send script, this one reads the files before its loop, so a round covers only
// building and serializing the message. The C++ side likewise loads its attachments before its
// rounds.
const char* const kPythonBuild =
    "import sys, time, glob\n"
    "from email.message import EmailMessage\n"
    "folder = sys.argv[1]\n"
    "data = [(f.split(\"/\")[-1], open(f, \"rb\").read()) for f in sorted(glob.glob(folder + \"/*.mid\"))]\n"
    "for line in sys.stdin:\n"
    "    t = time.perf_counter()\n"
    "    m = EmailMessage()\n"
    "    m[\"From\"] = \"Name <me@x.test>\"; m[\"To\"] = \"a@x.test\"; m[\"Subject\"] = \"Tunes\"\n"
    "    m.set_content(\"Hi,\\nlisten.\\n\")\n"
    "    for name, b in data:\n"
    "        m.add_attachment(b, maintype=\"audio\", subtype=\"midi\", filename=name)\n"
    "    m.as_bytes()\n"
    "    print((time.perf_counter() - t) * 1000, flush=True)\n";

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number gives 0 from atoi and is raised to 1, so the medians have at least
  // one round.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  tw::bench::PrintMachine("start");
  tw::testing::TempDir dir;

  // 1. The send.
  const auto tunes = MakeFiles(dir.file("tunes"), 200, 5 * 1024, 60 * 1024, 1);
  tw::testing::SmtpTestServer server;
  if (server.port() == 0) {
    std::fprintf(stderr, "the test server did not start (python3-aiosmtpd)\n");
    return 1;
  }
  tw::MailDraft draft;
  draft.to = "a@x.test; b@x.test";
  draft.subject = "Tunes";
  draft.body = {"Hi,", "listen."};
  // Sends the 200 files as separate attachments, as the python script does.
  draft.asArchive = false;
  for (const auto& path : tunes) {
    tw::MailRow row;
    row.path = path;
    draft.rows.push_back(row);
  }
  tw::MailSetup setup;
  setup.server = server.address();
  setup.address = "me@x.test";
  setup.name = "Name";
  tw::bench::PrintPeer(
      "/usr/bin/python3: smtplib.SMTP(server).send_message(EmailMessage with the 200 files "
      "attached) in one process, a round per request");
  // The script lists the folder once at its start, so the files must exist by now. Being declared
  // after `dir` and `server`, the process is also ended before either of them is destroyed.
  PythonRounds pythonSend(kPythonSend, {std::to_string(server.port()), dir.file("tunes")});
  std::vector<double> ours, python;
  tw::bench::AlternateRounds(
      rounds,
      [&](int) {
        // The clock starts before PrepareMail, because the python round also includes reading the
        // files and building the message.
        const auto start = Clock::now();
        tw::PreparedMail mail;
        std::string error;
        tw::PrepareContext context;
        context.tempMailDir = dir.path();
        if (tw::PrepareMail(draft, setup, context, mail, error) != tw::PrepareResult::Ready)
          tw::bench::Die("prepare: " + error);
        std::string last;
        tw::MailTransferUi ui;
        ui.status = [&](const std::string& text) { last = text; };
        tw::MailTransfer transfer(ui);
        const tw::MailOutcome outcome = transfer.Run(setup, mail, "");
        // A round counts only if the outcome says sent and the last status text was "Mail sent".
        // Any other end stops the benchmark, so a failed send can't pass as a fast one.
        if (!outcome.sent || last != "Mail sent") tw::bench::Die("send: " + outcome.error);
        ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      },
      [&](int) { python.push_back(pythonSend.Round()); });
  // The ratio is our median over python's, so below 1 means ours is faster: 50 ms against 100 ms
  // prints 0.50.
  std::printf(
      "send 200 tunes, %d rounds, ms:\n  ours           %s\n  python smtplib %s\n  ratio of medians %.2f\n",
      rounds, tw::bench::Show(tw::bench::SpreadOf(ours), 1, 1).c_str(),
      tw::bench::Show(tw::bench::SpreadOf(python), 1, 1).c_str(),
      tw::bench::SpreadOf(ours).median / tw::bench::SpreadOf(python).median);

  // 2. Building a message of 20 MB of attachments.
  const auto big = MakeFiles(dir.file("big"), 40, 512 * 1024, 512 * 1024, 2);
  // Filled once, outside the clock, and reused by each round. The 40 files of 524,288 bytes make
  // 20,971,520 bytes of attachments.
  tw::MailMessage message;
  message.fromAddress = "me@x.test";
  message.fromName = "Name";
  message.to = {"a@x.test"};
  message.subject = "Tunes";
  message.body = "Hi,\r\nlisten.";
  for (const auto& path : big) {
    tw::MailAttachment a;
    a.name = tw::ExtractFileName(path);
    // The limit of 1,048,576 bytes is twice the size of each file.
    tw::ReadFileCapped(path, 1 << 20, a.data);
    message.attachments.push_back(std::move(a));
  }
  tw::bench::PrintPeer(
      "/usr/bin/python3: EmailMessage with the 40 files attached, as_bytes(), in one process, "
      "a round per request");
  // This child inherits the parent's write end of the first script's input. It is destroyed first,
  // being declared later, and that lets `pythonSend` see end of file afterwards. Swapping the two
  // lifetimes would leave its destructor waiting.
  PythonRounds pythonBuild(kPythonBuild, {dir.file("big")});
  std::vector<double> build, pythonBuilds;
  size_t bytes = 0;
  tw::bench::AlternateRounds(
      rounds,
      [&](int) {
        const auto start = Clock::now();
        // The size is that of the finished message, not of the attachments alone. Each round
        // overwrites it and the last one is printed.
        bytes = tw::BuildMailMessage(message, std::time(nullptr)).size();
        build.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      },
      [&](int) { pythonBuilds.push_back(pythonBuild.Round()); });
  std::printf(
      "build 20 MB MIME message (%zu bytes), %d rounds, ms:\n  ours           %s\n  python email   %s\n"
      "  ratio of medians %.2f\n",
      bytes, rounds, tw::bench::Show(tw::bench::SpreadOf(build), 1, 1).c_str(),
      tw::bench::Show(tw::bench::SpreadOf(pythonBuilds), 1, 1).c_str(),
      tw::bench::SpreadOf(build).median / tw::bench::SpreadOf(pythonBuilds).median);
  tw::bench::PrintMachine("end");
  // The ratios are only reported; no figure, however slow, changes the exit code.
  return 0;
}
