#pragma once
// What the main window needs of the mail window: titles handed over by key are attached to a new
// message in a window the user then completes and sends. The main window makes the window once
// through a factory and keeps it; without a factory the mail commands stay hidden.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tw {

class IMailWindow {
 public:
  virtual ~IMailWindow() = default;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void ShowWindow() = 0;  // shows the window in front
  // Status panel 0 of the window's status bar.
  virtual void SetStatusText(const std::string& text) = 0;
  // Exports the tunes of these keys (decimal key texts) as attachments; may throw on failure.
  virtual void AttachTunes(const std::vector<std::string>& keys) = 0;
};

using MailWindowFactory = std::function<std::unique_ptr<IMailWindow>()>;

}  // namespace tw
