#pragma once
// Unattended runs: when TUNEWRIGHT_DIALOGS names a file, no modal box or dialog is shown. Each one is
// appended to that file as one line "kind|buttons|help context|text" (line breaks written as the two
// characters \n) and answered from TUNEWRIGHT_ANSWERS: comma-separated modal results used in order,
// then Cancel where offered, else No, else OK. File and other dialogs are answered Cancel.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messagebox.h"

namespace tw {

class UnattendedDialogs {
 public:
  UnattendedDialogs(std::string logPath, std::string_view answers);

  // The process's unattended mode from the environment, or nullptr when dialogs are to be shown.
  // Every window of the process shares it, so the answers are used in the order the boxes come.
  static std::shared_ptr<UnattendedDialogs> FromEnvironment();

  int MessageBox(std::string_view text, MsgDlgType kind, MsgDlgButtons buttons, int helpContext);
  // A dialog that is not a message box (a file dialog, a colour dialog, a form): logged with the
  // kind "dialog" and its title, and answered Cancel.
  int OtherDialog(std::string_view title, int helpContext);

  // The log line for a box, as written (without the line end).
  static std::string LogLine(std::string_view kind, int buttons, int helpContext, std::string_view text);
  // The answer for a box when no given answer is left.
  static int DefaultAnswer(MsgDlgButtons buttons);

 private:
  void Append(const std::string& line);

  std::mutex mutex_;
  std::string logPath_;
  std::vector<int> answers_;
  size_t next_ = 0;
};

// The answers of file dialogs in unattended runs: TUNEWRIGHT_FILE_ANSWERS names a file of lines
// "<filter number>|<path>" (filters counted from 1), taken in order by the dialogs as they come; an
// empty, malformed or missing line is Cancel.
struct FileAnswer {
  int filter = 1;
  std::string path;
};

class UnattendedFileAnswers {
 public:
  explicit UnattendedFileAnswers(std::string_view lines);
  // The process's file answers, or nullptr when TUNEWRIGHT_FILE_ANSWERS is not set.
  static std::shared_ptr<UnattendedFileAnswers> FromEnvironment();
  // The next dialog's answer; nothing for Cancel.
  std::optional<FileAnswer> Next();

 private:
  std::mutex mutex_;
  std::vector<std::optional<FileAnswer>> answers_;
  size_t next_ = 0;
};

// A message box that only logs and answers (used when the unattended mode is on).
class UnattendedMessageBox : public IMessageBox {
 public:
  explicit UnattendedMessageBox(std::shared_ptr<UnattendedDialogs> mode) : mode_(std::move(mode)) {}
  int ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons,
                     int helpContext) override {
    return mode_->MessageBox(text, kind, buttons, helpContext);
  }

 private:
  std::shared_ptr<UnattendedDialogs> mode_;
};

}  // namespace tw
