// Saving, archiving and mailing titles, wired into the main window.
#include "app/ui/masterfrm_share.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <exception>

#include "app/ui/dropbutton.h"
#include "app/ui/frmbox.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "app/ui/masterfrm_player.h"
#include "grid/tabs/albumtabs.h"
#include "platform/fileio.h"
#include "player/ui/playpopup.h"
#include "share/archive.h"
#include "share/ui/createarchiveform.h"
#include "share/ui/savedialog.h"
#include "store/tdmm2.h"

namespace tw {

namespace {

// Override cursors stack in Qt, so each call with true must be matched by one with false, or the
// wait cursor stays.
void Hourglass(bool on) {
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

// The slash is added because homePath returns the folder without one: "/home/user" becomes
// "/home/user/".
std::string HomeFolder() {
  return QDir::homePath().toStdString() + "/";
}

}  // namespace

TMasterShare::TMasterShare(TMasterFrm& frm)
    : frm_(frm),
      lib_(*frm.library()),
      box_(std::make_unique<FrmBox>(frm)),
      dialog_(MakeSaveFileDialog(&frm)),
      archiveFolder_(HomeFolder()) {
  SaveServices s;
  s.db = &lib_.Store().MyDB;
  s.box = box_.get();
  s.dialog = dialog_;
  s.hourglass = Hourglass;
  s.repaint = [this] { frm_.repaint(); };
  saver_ = std::make_unique<TitleSaver>(std::move(s), HomeFolder());

  // ShareCommands works out which titles a command means and calls back through these actions with
  // their keys.
  ShareActions actions;
  actions.save = [this](const std::vector<std::string>& keys) { SaveTitles(keys); };
  actions.archive = [this](const std::vector<std::string>& keys) { ArchiveTitles(keys); };
  actions.mail = [this](const std::vector<std::string>& keys) { MailTitles(keys); };
  actions.beep = [] { QApplication::beep(); };
  commands_ = std::make_unique<ShareCommands>(lib_.Views(), lib_.CategorySideView(), lib_.AlbumSideView(),
                                              lib_.AlbList(), lib_.MainTuneGrid(), *box_, std::move(actions));

  mail_.hourglass = Hourglass;
  mail_.beginBusy = [this] { frm_.BeginBusy(); };
  mail_.endBusy = [this] { frm_.EndBusy(); };
  // Save and Archive are wired right away by the call below; the Mail entries wait until mail_
  // reports that mail is available.
  mail_.onAvailable = [this] { ConnectCommands(true); };
  ConnectCommands(false);
  WireDropButtons();
}

TMasterShare::~TMasterShare() = default;

void TMasterShare::SetMailWindowFactory(MailWindowFactory factory) {
  mail_.SetFactory(std::move(factory));
}

// Called with false for the Save and Archive entries and with true for Mail; each pass skips the
// other's kinds. The mailConnected_ check keeps a repeated report of available mail from
// connecting the entries twice, which would run the command twice per click.
void TMasterShare::ConnectCommands(bool mail) {
  if (mail && mailConnected_) return;
  TPlayPopup& popup = frm_.player().PlayPopup();
  for (const ShareCommand& c : ShareMenuCommands()) {
    if ((c.kind == ShareKind::Mail) != mail) continue;
    for (const char* name : {c.menuName, c.popupName}) {
      const std::string entry = name;
      const auto run = [this, entry] { commands_->Run(entry); };
      // These two entries belong to the player's pop-up rather than to the library, so they are
      // connected directly and must also be marked available.
      if (entry == "Savetodisk3" || entry == "Mail4") {
        QAction* action = entry == "Mail4" ? popup.Mail4 : popup.Savetodisk3;
        QObject::connect(action, &QAction::triggered, &lib_, run);
        popup.SetAvailable(action, true);
      } else {
        lib_.ConnectCommand(entry, run);
      }
    }
  }
  if (mail) {
    mailConnected_ = true;
    lib_.MailTitle->setVisible(true);
  }
}

void TMasterShare::WireDropButtons() {
  // The library's own drags only: from a tune grid, the album list or a page control.
  const auto accepts = [this](const QDropEvent& e) {
    return TAlbumTabs::IsOwnDragData(e.mimeData()) && lib_.SourceOf(e.source()) != DropSource::Other;
  };
  const std::pair<DropButton*, ShareKind> buttons[] = {{lib_.MailTitle, ShareKind::Mail},
                                                       {lib_.Archive, ShareKind::Archive},
                                                       {lib_.ExportTitle, ShareKind::Save}};
  for (const auto& [button, kind] : buttons) {
    button->accepts = accepts;
    // The command runs once the drag is over, with the titles as they were dropped.
    button->dropped = [this, kind = kind](const QDropEvent& e) {
      // The event ends with this handler and DragKeys may change before the timer fires, so both
      // the drop context and the keys are copied now. With lib_ as the timer's context, the call
      // is dropped if the panel is destroyed first.
      const DropContext atDrop = lib_.Views().Drop(lib_.SourceOf(e.source()));
      const std::vector<std::string> keys = lib_.Views().DragKeys;
      QTimer::singleShot(0, &lib_, [this, kind, atDrop, keys] { commands_->Drop(kind, atDrop, keys); });
    };
  }
}

void TMasterShare::SaveTitles(const std::vector<std::string>& keys) {
  saver_->SaveTitles(keys);
}

// Asks for a file, lets the archive dialog run the job with the library's tabs disabled, then
// reports the outcome. An empty list gets a beep and an error; a cancelled file choice ends
// quietly and keeps the remembered folder.
void TMasterShare::ArchiveTitles(const std::vector<std::string>& keys) {
  if (keys.empty()) {
    QApplication::beep();
    box_->ShowMessageDlg(kNoTitlesToArchive, MsgDlgType::Error, kButtonsOK, 0);
    return;
  }
  const std::optional<std::string> file = ChooseArchiveFile(*box_, dialog_, keys.size(), archiveFolder_);
  if (!file) return;
  // Remembered before the archive is made, so the next file choice starts here even if this
  // archive fails.
  archiveFolder_ = ExtractFilePath(*file);
  TCreateArchiveForm form(&frm_);
  form.Prepare(*file, keys);
  frm_.CenterForm(&form);
  TMyDB& db = lib_.Store().MyDB;
  const std::string work = frm_.core().paths().tempTrashDir;
  ArchiveResult result;
  {
    // The library stays as it is while its titles are read.
    const TMasterFrm::RunScope run(frm_);
    frm_.BeginBusy();
    lib_.Categories->setEnabled(false);
    lib_.Albums->setEnabled(false);
    // Its destructor enables the tabs and ends the busy state even when Run throws. It is declared
    // after run, so it is destroyed first and the restoring happens while the run scope still
    // holds.
    struct Restore {
      TMasterShare& s;
      ~Restore() {
        s.lib_.Categories->setEnabled(true);
        s.lib_.Albums->setEnabled(true);
        s.frm_.EndBusy();
      }
    } restore{*this};
    // The name and keys are read from the form when Run calls this, so they are what the form
    // holds then rather than what Prepare was given.
    result = form.Run([&](const ArchiveProgress& progress) {
      return CreateArchiveFile(db, work, form.ArchiveName(), form.Keys(), progress);
    });
  }
  // The inner block has closed by now, so the tabs are usable and the busy state is over before a
  // message box opens. An outcome with empty text shows nothing.
  const ArchiveMessage message = ArchiveMessageFor(result);
  if (!message.text.empty())
    box_->ShowMessageDlg(message.text, static_cast<MsgDlgType>(message.kind), kButtonsOK, 0);
}

void TMasterShare::MailTitles(const std::vector<std::string>& keys) {
  // This runs from menu signals and timer calls, and Qt does not support exceptions passing
  // through its signal and event code, so they are handled here.
  try {
    mail_.MailTitles(keys);
  } catch (const std::exception& e) {
    frm_.HandleException(e);
  }
}

}  // namespace tw
