#pragma once
// The main window's ways of sending titles out of the library: saving them as files, packing them
// into an archive and handing them to the mail window, from the menus, the pop-ups, the drop targets
// and the "M" request.
#include <memory>
#include <string>
#include <vector>

#include "app/library/sharecommands.h"
#include "share/mailhandoff.h"
#include "share/savetitles.h"

namespace tw {

class TCreateArchiveForm;
class TLibraryPanel;
class TMasterFrm;

class TMasterShare {
 public:
  // Wires the commands into frm's library panel and the play pop-up; both must exist already.
  explicit TMasterShare(TMasterFrm& frm);
  ~TMasterShare();
  TMasterShare(const TMasterShare&) = delete;
  TMasterShare& operator=(const TMasterShare&) = delete;

  // The mail window's maker; until it is set the mail commands stay hidden.
  void SetMailWindowFactory(MailWindowFactory factory);
  MailHandOff& Mail() { return mail_; }

  void SaveTitles(const std::vector<std::string>& keys);
  void ArchiveTitles(const std::vector<std::string>& keys);
  void MailTitles(const std::vector<std::string>& keys);

 private:
  void ConnectCommands(bool mail);
  void WireDropButtons();

  TMasterFrm& frm_;
  TLibraryPanel& lib_;
  std::unique_ptr<IMessageBox> box_;
  SaveFileDialogFn dialog_;
  std::unique_ptr<TitleSaver> saver_;
  std::unique_ptr<ShareCommands> commands_;
  MailHandOff mail_;
  std::string archiveFolder_;
  bool mailConnected_ = false;
};

}  // namespace tw
