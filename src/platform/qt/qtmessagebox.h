#pragma once
// The message box of the windows: the kind's icon and caption, the buttons of the set in their fixed
// order, always on top, and the modal result of the button pressed. Help shows the box's help topic
// and leaves the box open. In the unattended mode nothing is shown: the box is logged and answered.
#include <functional>
#include <memory>

#include "platform/messagebox.h"
#include "platform/unattended.h"

class QWidget;
class QDialog;

namespace tw {

class QtMessageBox : public IMessageBox {
 public:
  // parent: the window the box belongs to (may be null); showHelp: shows a help topic by context.
  QtMessageBox(QWidget* parent, std::function<void(int)> showHelp,
               std::shared_ptr<UnattendedDialogs> unattended = UnattendedDialogs::FromEnvironment());
  int ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons,
                     int helpContext) override;
  void setParent(QWidget* parent) { parent_ = parent; }
  // The box belongs to the program's active window when there is one, else to parent: the main
  // window's services report for work the user started in another window, and a box of the main
  // window would bring the main window up over the window the user is in.
  void setFollowActiveWindow(bool follow) { followActive_ = follow; }

 private:
  QWidget* parent_;
  bool followActive_ = false;
  std::function<void(int)> showHelp_;
  std::shared_ptr<UnattendedDialogs> unattended_;
};

// Runs any other modal dialog (a file dialog, a colour dialog, a form) unless the run is unattended,
// when it is logged by its title and answered Cancel (QDialog::Rejected) without being shown.
int ExecDialog(QDialog& dialog, int helpContext = 0);

// The caption of a button, as the boxes show it.
const char* ButtonCaption(MsgDlgBtn button);

}  // namespace tw
