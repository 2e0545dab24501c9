/*
 * Shows the mail window and has it attach titles, holding the busy state meanwhile; the window
 * outlives each call and is reused by the next.
 */
#include "share/mailhandoff.h"

namespace tw {

std::string MailCaption(size_t count) {
  return " Mail the attached " + std::to_string(count) + " title(s)";
}

void MailHandOff::SetFactory(MailWindowFactory factory) {
  factory_ = std::move(factory);
  if (factory_ && onAvailable) onAvailable();
}

bool MailHandOff::MailTitles(const std::vector<std::string>& keys) {
  if (!factory_) return false;
  // A factory that returns null leaves window_ empty, so the next call tries again. Setting
  // another factory later does not replace a window already made.
  if (!window_) {
    window_ = factory_();
    if (!window_) return false;
  }
  // Undoes the busy state and the hourglass however the hand-over ends.
  struct Busy {
    MailHandOff& h;
    explicit Busy(MailHandOff& owner) : h(owner) {
      if (h.hourglass) h.hourglass(true);
      if (h.beginBusy) h.beginBusy();
    }
    ~Busy() {
      if (h.endBusy) h.endBusy();
      if (h.hourglass) h.hourglass(false);
    }
  } busy(*this);
  window_->SetCaption(MailCaption(keys.size()));
  window_->ShowWindow();
  window_->SetStatusText("Attaching files...");
  try {
    window_->AttachTunes(keys);
  } catch (...) {
    window_->SetStatusText("");
    throw;
  }
  window_->SetStatusText("");
  return true;
}

}  // namespace tw
