/*
 * Puts a save request to the user, or to the scripted answers, and returns the chosen path with
 * its filter number, or nothing on a cancel. The environment is read at each call, so the same
 * returned function serves both kinds of run.
 */
#include "share/ui/savedialog.h"

#include <QFileDialog>
#include <QPointer>

#include "platform/qt/placement.h"
#include "platform/unattended.h"

namespace tw {

namespace {

std::optional<FileDialogAnswer> Unattended(const FileDialogRequest& r) {
  // Logged like every other dialog ("dialog|0|help|title"); the answer is the next scripted line.
  if (auto dialogs = UnattendedDialogs::FromEnvironment()) dialogs->OtherDialog(r.title, r.helpContext);
  const auto answers = UnattendedFileAnswers::FromEnvironment();
  // Without scripted answers, or when Next() has none to give, the result is the same as a cancel.
  const std::optional<FileAnswer> next = answers ? answers->Next() : std::nullopt;
  if (!next) return std::nullopt;
  return FileDialogAnswer{next->filter, next->path};
}

}  // namespace

SaveFileDialogFn MakeSaveFileDialog(QWidget* owner) {
  // The returned function may outlive the owner; the QPointer then reads as null and the dialog
  // opens without a parent.
  QPointer<QWidget> parent(owner);
  return [parent](const FileDialogRequest& r) -> std::optional<FileDialogAnswer> {
    if (UnattendedDialogs::FromEnvironment() || UnattendedFileAnswers::FromEnvironment())
      return Unattended(r);
    QStringList filters;
    for (const std::string& f : r.filters) filters << QString::fromStdString(f);
    QFileDialog dialog(parent, QString::fromStdString(r.title), QString::fromStdString(r.folder));
    CenterWhenShown(&dialog, parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(filters);
    dialog.setProperty("helpContext", r.helpContext);
    if (!r.fileName.empty()) dialog.selectFile(QString::fromStdString(r.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    FileDialogAnswer answer;
    // Filter numbers start at 1: the second filter has index 1 and gives 2. A name not found gives
    // -1 + 1 = 0, which the next line raises to 1.
    answer.filter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (answer.filter < 1) answer.filter = 1;
    answer.path = dialog.selectedFiles().first().toStdString();
    return answer;
  };
}

}  // namespace tw
