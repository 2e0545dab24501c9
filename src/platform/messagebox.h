#pragma once
// The message box that core code calls. Windows implement it with a real dialog; tests fake it.
#include <cstdint>
#include <string>

namespace tw {

// Kinds of box, numbered as the stored settings and callers expect.
enum class MsgDlgType : int { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

// Buttons, as bit numbers of a 16-bit set.
enum MsgDlgBtn : int {
  mbYes = 0, mbNo = 1, mbOK = 2, mbCancel = 3, mbAbort = 4, mbRetry = 5, mbIgnore = 6,
  mbAll = 7, mbNoToAll = 8, mbYesToAll = 9, mbHelp = 10
};
using MsgDlgButtons = uint16_t;
constexpr MsgDlgButtons Btn(MsgDlgBtn b) { return static_cast<MsgDlgButtons>(1u << b); }

// The sets the main window uses.
constexpr MsgDlgButtons kButtonsOK = Btn(mbOK);                              // 4
constexpr MsgDlgButtons kButtonsCancel = Btn(mbCancel);                      // 8
constexpr MsgDlgButtons kButtonsAbort = Btn(mbAbort);                        // 16
constexpr MsgDlgButtons kButtonsYesNo = Btn(mbYes) | Btn(mbNo);              // 3
constexpr MsgDlgButtons kButtonsYesNoHelp = kButtonsYesNo | Btn(mbHelp);     // 1027

// Modal results.
enum ModalResult : int {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
  mrAll = 8, mrNoToAll = 9, mrYesToAll = 10
};

// The modal result a button answers with.
int ModalResultOf(MsgDlgBtn button);

class IMessageBox {
 public:
  virtual ~IMessageBox() = default;
  // Shows text in a modal box of the given kind and buttons; returns the modal result.
  virtual int ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons,
                             int helpContext) = 0;
  // A plain box with an OK button and no kind.
  virtual void ShowMessage(const std::string& text) {
    ShowMessageDlg(text, MsgDlgType::Custom, kButtonsOK, 0);
  }
};

}  // namespace tw
