#pragma once
// Handing titles to the mail window: the window is made once, on first use, by the factory the
// program sets, and kept; without a factory there is no mail window and the mail commands stay hidden.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "share/mailwindow.h"

namespace tw {

class MailHandOff {
 public:
  // The main window's busy state and hourglass, held for the whole hand-over.
  std::function<void()> beginBusy;
  std::function<void()> endBusy;
  std::function<void(bool on)> hourglass;

  void SetFactory(MailWindowFactory factory);
  bool Available() const { return static_cast<bool>(factory_); }
  // Called whenever the factory is set, so the mail commands can show.
  std::function<void()> onAvailable;

  // Shows the mail window with these titles attached. Returns false without a factory. An
  // exception of the attaching is passed on after the window's status and the busy state are reset.
  bool MailTitles(const std::vector<std::string>& keys);
  IMailWindow* Window() { return window_.get(); }

 private:
  MailWindowFactory factory_;
  std::unique_ptr<IMailWindow> window_;
};

std::string MailCaption(size_t count);

}  // namespace tw
