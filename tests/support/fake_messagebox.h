#pragma once
// A message box for tests: records every box and answers from a queue (OK/No/Cancel-style default
// when the queue is empty, as the unattended mode does).
#include <deque>
#include <string>
#include <vector>

#include "platform/messagebox.h"

namespace tw::testing {

struct ShownBox {
  std::string text;
  MsgDlgType kind;
  MsgDlgButtons buttons;
  int helpContext;
};

class FakeMessageBox : public IMessageBox {
 public:
  int ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons,
                     int helpContext) override {
    shown.push_back({text, kind, buttons, helpContext});
    if (!answers.empty()) {
      const int a = answers.front();
      answers.pop_front();
      return a;
    }
    if (buttons & Btn(mbCancel)) return mrCancel;
    if (buttons & Btn(mbNo)) return mrNo;
    return mrOk;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& b : shown) out.push_back(b.text);
    return out;
  }

  std::vector<ShownBox> shown;
  std::deque<int> answers;
};

}  // namespace tw::testing
