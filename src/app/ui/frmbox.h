#pragma once
// The message box that the store, the lists and the import use inside the program: their texts quote
// file names and error texts, so they go through the main window's box as quoted material (a
// backslash-n inside a name is never taken for a line break).
#include "app/msgtext.h"
#include "app/ui/masterfrm.h"
#include "platform/messagebox.h"

namespace tw {

class FrmBox : public IMessageBox {
 public:
  explicit FrmBox(TMasterFrm& frm) : frm_(frm) {}
  int ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons,
                     int helpContext) override {
    return frm_.ShowMessageDlg(MsgText::Quote(text), kind, buttons, helpContext);
  }

 private:
  TMasterFrm& frm_;
};

}  // namespace tw
