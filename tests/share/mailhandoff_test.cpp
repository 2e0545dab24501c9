/*
 * Drives MailHandOff with a fake window and hooks that write to one shared log, so a test can
 * compare the exact order of calls. A mailing turns on the hourglass, then the busy state, fills
 * and shows the window, attaches the titles, and undoes the two states in reverse order. The
 * window comes from a factory, which must be set before titles can be mailed.
 */
#include "share/mailhandoff.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tw {
namespace {

struct FakeMailWindow : IMailWindow {
  explicit FakeMailWindow(std::vector<std::string>& log) : log(log) {}
  // No space is added here, so the one in the expected caption lines comes from the caption text
  // itself.
  void SetCaption(const std::string& c) override { log.push_back("caption" + c); }
  void ShowWindow() override { log.push_back("show"); }
  void SetStatusText(const std::string& t) override { log.push_back("status " + t); }
  void AttachTunes(const std::vector<std::string>& keys) override {
    log.push_back("attach " + std::to_string(keys.size()));
    // Thrown after the log entry, so a failed attach still shows in the log.
    if (fail) throw std::runtime_error("disk full");
  }
  std::vector<std::string>& log;
  bool fail = false;
};

// The hooks capture this, so the object must stay where it was made.
struct HandOff {
  HandOff() {
    mail.beginBusy = [this] { log.push_back("busy"); };
    mail.endBusy = [this] { log.push_back("idle"); };
    mail.hourglass = [this](bool on) { log.push_back(on ? "hourglass" : "arrow"); };
  }
  void SetFactory() {
    mail.SetFactory([this] {
      ++made;
      auto w = std::make_unique<FakeMailWindow>(log);
      window = w.get();
      return w;
    });
  }
  MailHandOff mail;
  std::vector<std::string> log;
  // Not owned, and null until the first mailing has the factory make the window.
  FakeMailWindow* window = nullptr;
  int made = 0;
};

TEST(MailHandOff, TheWindowIsMadeOnceAndGetsCaptionStatusAndTitles) {
  HandOff h;
  int available = 0;
  h.mail.onAvailable = [&] { ++available; };
  EXPECT_FALSE(h.mail.Available());
  EXPECT_FALSE(h.mail.MailTitles({"1"}));  // no factory: nothing happens
  EXPECT_TRUE(h.log.empty());
  h.SetFactory();
  EXPECT_TRUE(h.mail.Available());
  EXPECT_EQ(available, 1);
  EXPECT_TRUE(h.mail.MailTitles({"1", "2"}));
  // An empty list is still mailed, and it reuses the window.
  EXPECT_TRUE(h.mail.MailTitles({}));
  EXPECT_EQ(h.made, 1);
  const std::vector<std::string> one = {"hourglass",
                                        "busy",
                                        "caption Mail the attached 2 title(s)",
                                        "show",
                                        "status Attaching files...",
                                        "attach 2",
                                        "status ",
                                        "idle",
                                        "arrow"};
  std::vector<std::string> both = one;
  for (const char* s : {"hourglass", "busy", "caption Mail the attached 0 title(s)", "show",
                        "status Attaching files...", "attach 0", "status ", "idle", "arrow"})
    both.push_back(s);
  EXPECT_EQ(h.log, both);
}

TEST(MailHandOff, AFailedAttachClearsTheStatusAndReleasesTheBusyState) {
  HandOff h;
  h.SetFactory();
  EXPECT_TRUE(h.mail.MailTitles({"1"}));
  h.window->fail = true;
  h.log.clear();
  // The exception reaches the caller, but status, busy state and cursor are restored first, in the
  // same order as after a success.
  EXPECT_THROW(h.mail.MailTitles({"1", "2", "3"}), std::runtime_error);
  EXPECT_EQ(h.log,
            (std::vector<std::string>{"hourglass", "busy", "caption Mail the attached 3 title(s)", "show",
                                      "status Attaching files...", "attach 3", "status ", "idle", "arrow"}));
}

}  // namespace
}  // namespace tw
