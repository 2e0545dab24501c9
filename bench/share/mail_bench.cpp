// Times the mail path against python3's standard library, on the same files and the same server:
//  1. Send to "Mail sent": 200 tunes of 5 to 60 KB as separate attachments (reading the files,
//     building the message, the SMTP exchange with a local aiosmtpd) against smtplib sending the
//     message the email package builds from the same files.
//  2. Building a MIME message with 20 MB of attachments against the email package's as_bytes().
//   bench_mail [rounds]      (the median of the rounds is reported; default 5)
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "share/mailmessage.h"
#include "share/mailtransfer.h"
#include "smtp_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using tw::testing::RunPython;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<std::string> MakeFiles(const std::string& folder, int count, size_t minBytes, size_t maxBytes,
                                   unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<size_t> size(minBytes, maxBytes);
  std::vector<std::string> paths;
  ::mkdir(folder.c_str(), 0700);
  for (int i = 0; i < count; ++i) {
    std::string bytes = "MThd";
    bytes.resize(size(rng));
    for (size_t j = 4; j < bytes.size(); ++j) bytes[j] = static_cast<char>(rng());
    paths.push_back(folder + "/Tune " + std::to_string(i + 1) + ".mid");
    tw::AtomicWriteFile(paths.back(), bytes);
  }
  return paths;
}

// The python side: prints the median milliseconds of its rounds.
const char* const kPythonSend =
    "import sys, time, glob, smtplib, statistics\n"
    "from email.message import EmailMessage\n"
    "port, folder, rounds = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])\n"
    "files = sorted(glob.glob(folder + \"/*.mid\"))\n"
    "times = []\n"
    "for r in range(rounds):\n"
    "    t = time.perf_counter()\n"
    "    m = EmailMessage()\n"
    "    m[\"From\"] = \"Name <me@x.test>\"; m[\"To\"] = \"a@x.test, b@x.test\"; m[\"Subject\"] = \"Tunes\"\n"
    "    m.set_content(\"Hi,\\nlisten.\\n\")\n"
    "    for f in files:\n"
    "        m.add_attachment(open(f, \"rb\").read(), maintype=\"audio\", subtype=\"midi\", filename=f.split(\"/\")[-1])\n"
    "    s = smtplib.SMTP(\"127.0.0.1\", port)\n"
    "    s.send_message(m)\n"
    "    s.quit()\n"
    "    times.append((time.perf_counter() - t) * 1000)\n"
    "print(statistics.median(times))\n";

const char* const kPythonBuild =
    "import sys, time, glob, statistics\n"
    "from email.message import EmailMessage\n"
    "folder, rounds = sys.argv[1], int(sys.argv[2])\n"
    "data = [(f.split(\"/\")[-1], open(f, \"rb\").read()) for f in sorted(glob.glob(folder + \"/*.mid\"))]\n"
    "times = []\n"
    "for r in range(rounds):\n"
    "    t = time.perf_counter()\n"
    "    m = EmailMessage()\n"
    "    m[\"From\"] = \"Name <me@x.test>\"; m[\"To\"] = \"a@x.test\"; m[\"Subject\"] = \"Tunes\"\n"
    "    m.set_content(\"Hi,\\nlisten.\\n\")\n"
    "    for name, b in data:\n"
    "        m.add_attachment(b, maintype=\"audio\", subtype=\"midi\", filename=name)\n"
    "    m.as_bytes()\n"
    "    times.append((time.perf_counter() - t) * 1000)\n"
    "print(statistics.median(times))\n";

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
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
  std::vector<double> ours;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    tw::PreparedMail mail;
    std::string error;
    tw::PrepareContext context;
    context.tempMailDir = dir.path();
    if (tw::PrepareMail(draft, setup, context, mail, error) != tw::PrepareResult::Ready) {
      std::fprintf(stderr, "prepare: %s\n", error.c_str());
      return 1;
    }
    std::string last;
    tw::MailTransferUi ui;
    ui.status = [&](const std::string& text) { last = text; };
    tw::MailTransfer transfer(ui);
    const tw::MailOutcome outcome = transfer.Run(setup, mail, "");
    if (!outcome.sent || last != "Mail sent") {
      std::fprintf(stderr, "send: %s\n", outcome.error.c_str());
      return 1;
    }
    ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const double python =
      std::atof(RunPython(kPythonSend, {std::to_string(server.port()), dir.file("tunes"), std::to_string(rounds)}).c_str());
  std::printf("send 200 tunes: ours %.1f ms, python smtplib %.1f ms, ratio %.2f\n", Median(ours), python,
              Median(ours) / python);

  // 2. Building a message of 20 MB of attachments.
  const auto big = MakeFiles(dir.file("big"), 40, 512 * 1024, 512 * 1024, 2);
  tw::MailMessage message;
  message.fromAddress = "me@x.test";
  message.fromName = "Name";
  message.to = {"a@x.test"};
  message.subject = "Tunes";
  message.body = "Hi,\r\nlisten.";
  for (const auto& path : big) {
    tw::MailAttachment a;
    a.name = tw::ExtractFileName(path);
    tw::ReadFileCapped(path, 1 << 20, a.data);
    message.attachments.push_back(std::move(a));
  }
  std::vector<double> build;
  size_t bytes = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    bytes = tw::BuildMailMessage(message, std::time(nullptr)).size();
    build.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const double pythonBuild =
      std::atof(RunPython(kPythonBuild, {dir.file("big"), std::to_string(rounds)}).c_str());
  std::printf("build 20 MB MIME message (%zu bytes): ours %.1f ms, python email %.1f ms, ratio %.2f\n", bytes,
              Median(build), pythonBuild, Median(build) / pythonBuild);
  return 0;
}
