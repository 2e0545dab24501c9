/*
 * Answers message boxes and file dialogs from lists given in the environment, and logs the boxes.
 * FromEnvironment builds one shared object per class for the process; a box call formats its line
 * with LogLine, writes it with Append and then takes the next parsed answer. File answers form a
 * second queue, handed out by Next without logging. The mutex in each object covers its queue
 * position, so concurrent callers get different answers.
 */
#include "platform/unattended.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "platform/fileio.h"

namespace tw {

UnattendedDialogs::UnattendedDialogs(std::string logPath, std::string_view answers)
    : logPath_(std::move(logPath)) {
  size_t pos = 0;
  // The test is <= because pos may equal the size once, as after "6,": that yields one empty
  // token, which is dropped, and pos then moves past the end.
  while (pos <= answers.size()) {
    size_t comma = answers.find(',', pos);
    if (comma == std::string_view::npos) comma = answers.size();
    std::string_view token = answers.substr(pos, comma - pos);
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    // A token counts only when all of it is a number, and a dropped token holds no place in the
    // queue: "6, x,,7" yields 6 and 7.
    if (!token.empty() && ec == std::errc() && end == token.data() + token.size()) answers_.push_back(value);
    pos = comma + 1;
  }
}

std::shared_ptr<UnattendedDialogs> UnattendedDialogs::FromEnvironment() {
  // Set on the first call and kept, so a later change of the environment has no effect.
  static const std::shared_ptr<UnattendedDialogs> mode = [] {
    const char* log = std::getenv("TUNEWRIGHT_DIALOGS");
    if (!log || !*log) return std::shared_ptr<UnattendedDialogs>();
    const char* answers = std::getenv("TUNEWRIGHT_ANSWERS");
    return std::make_shared<UnattendedDialogs>(log, answers ? answers : "");
  }();
  return mode;
}

std::string UnattendedDialogs::LogLine(std::string_view kind, int buttons, int helpContext,
                                       std::string_view text) {
  std::string line(kind);
  line += '|' + std::to_string(buttons) + '|' + std::to_string(helpContext) + '|';
  for (size_t i = 0; i < text.size(); ++i) {
    // CR LF, a lone CR and a lone LF each become one "\n" escape, so a box stays on one log line.
    if (text[i] == '\r') {
      line += "\\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      line += "\\n";
    } else {
      line += text[i];
    }
  }
  return line;
}

int UnattendedDialogs::DefaultAnswer(MsgDlgButtons buttons) {
  if (buttons & Btn(mbCancel)) return mrCancel;
  if (buttons & Btn(mbNo)) return mrNo;
  return mrOk;
}

void UnattendedDialogs::Append(const std::string& line) {
  const int fd = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;  // the run goes on; the missing line is what a test will see
  const std::string out = line + "\n";
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from done; a call interrupted by a
  // signal is repeated.
  while (done < out.size()) {
    const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

int UnattendedDialogs::MessageBox(std::string_view text, MsgDlgType kind, MsgDlgButtons buttons,
                                  int helpContext) {
  // The lock spans the log write and the answer, so the order of the log lines is the order in
  // which answers were used.
  std::lock_guard<std::mutex> lock(mutex_);
  Append(LogLine(std::to_string(static_cast<int>(kind)), buttons, helpContext, text));
  if (next_ < answers_.size()) return answers_[next_++];
  return DefaultAnswer(buttons);
}

int UnattendedDialogs::OtherDialog(std::string_view title, int helpContext) {
  std::lock_guard<std::mutex> lock(mutex_);
  Append(LogLine("dialog", 0, helpContext, title));
  // answers_ is left alone, so such a dialog uses up no message box answer.
  return mrCancel;
}

namespace {
constexpr size_t kMaxFileAnswersBytes = 1 << 20;
}  // namespace

UnattendedFileAnswers::UnattendedFileAnswers(std::string_view lines) {
  size_t pos = 0;
  while (pos < lines.size()) {
    size_t end = lines.find('\n', pos);
    if (end == std::string_view::npos) end = lines.size();
    std::string_view line = lines.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    const size_t bar = line.find('|');
    int filter = 0;
    if (bar != std::string_view::npos) {
      const auto [ptr, ec] = std::from_chars(line.data(), line.data() + bar, filter);
      if (ec != std::errc() || ptr != line.data() + bar) filter = 0;
    }
    // An unusable line still takes its place in the queue, as Cancel. Without a bar, filter is 0
    // and the test stops before bar + 1 is computed. "2|/tmp/a.mid" gives filter 2 and that path;
    // later bars belong to the path.
    if (filter < 1 || bar + 1 >= line.size()) {
      answers_.emplace_back();  // Cancel
    } else {
      answers_.push_back(FileAnswer{filter, std::string(line.substr(bar + 1))});
    }
  }
}

std::shared_ptr<UnattendedFileAnswers> UnattendedFileAnswers::FromEnvironment() {
  static const std::shared_ptr<UnattendedFileAnswers> answers = [] {
    const char* path = std::getenv("TUNEWRIGHT_FILE_ANSWERS");
    if (!path || !*path) return std::shared_ptr<UnattendedFileAnswers>();
    std::string content;
    if (!ReadFileCapped(path, kMaxFileAnswersBytes, content)) content.clear();  // every dialog cancelled
    return std::make_shared<UnattendedFileAnswers>(content);
  }();
  return answers;
}

std::optional<FileAnswer> UnattendedFileAnswers::Next() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (next_ >= answers_.size()) return std::nullopt;
  return answers_[next_++];
}

}  // namespace tw
