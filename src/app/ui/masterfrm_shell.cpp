/*
 * Joins the main window's menus and start-up hooks to one ShellIntegration, which does the desktop
 * work. The constructor fills the hooks in core().startup and adds items to the File and Settings
 * menus when it finds them; a menu that is absent leaves its item pointers null. The registration
 * hook stores exePath_, which SetLaunch passes on later, so it must run before the user makes a
 * launch choice. ApplySettings brings the items in line with the settings and the desktop, and
 * CollectSettings reads the launch ticks back for saving.
 */
#include "app/ui/masterfrm_shell.h"

#include <QAction>
#include <QMenu>

#include "app/ui/masterfrm.h"
#include "app/ui/programicon.h"
#include "platform/trace.h"

namespace tw {

namespace {

DesktopFiles MakeDesktopFiles() {
  DesktopFiles files(XdgPaths::FromEnvironment());
  files.runTool = [](const std::vector<std::string>& argv) {
    Trace("desktop-tool", argv.front());
    StartDesktopTool(argv);
  };
  return files;
}

}  // namespace

// shell_ is built from registry_ and desktop_, so the class must go on declaring both before it:
// members are initialised in declaration order, whatever this list says.
TMasterShell::TMasterShell(TMasterFrm& frm)
    : frm_(frm),
      registry_(Registry::DefaultPath()),
      desktop_(MakeDesktopFiles()),
      shell_(registry_, desktop_, frm.core().paths().appDir) {
  StartupSeams& up = frm_.core().startup;
  up.registerDocumentClass = [this](const std::string& exePath, std::string* error) {
    exePath_ = exePath;
    // A local string receives the reason, because the stale-entries message needs it even when the
    // caller passes a null error. That message depends on staleEntries() alone, not on ok.
    std::string why;
    const bool ok = shell_.RegisterDocumentClass(exePath, ProgramIconPng(), &why);
    if (!shell_.staleEntries().empty()) TellStaleEntries(why);
    if (error) *error = why;
    return ok;
  };
  // The question of the first run follows the File menu's item, as the show handler set it.
  up.isDefaultMidiPlayer = [this] {
    // A disabled item means Tunewright is the default. Without a File menu there is no item, and
    // the desktop is asked directly.
    return midiDefault_ ? !midiDefault_->isEnabled() : shell_.IsDefaultMidiPlayer();
  };
  up.makeDefaultMidiPlayer = [this] { MIDIdefaultClick(); };

  if (QMenu* file = frm_.findChild<QMenu*>(QStringLiteral("File1"))) {
    QAction* exit = nullptr;
    for (QAction* a : file->actions()) {
      // Exit is found by its visible text, ampersand included. With no match, exit stays null and
      // Qt appends the two items and the separator at the menu's end.
      if (a->text() == QStringLiteral("E&xit")) exit = a;
    }
    midiDefault_ = new QAction(QStringLiteral("Set as default &MIDI player"), file);
    midiDefault_->setObjectName(QStringLiteral("MIDIdefault"));
    midiRestore_ = new QAction(QStringLiteral("&Restore previous default MIDI player"), file);
    midiRestore_->setObjectName(QStringLiteral("MIDIrestore"));
    midiRestore_->setEnabled(false);
    QObject::connect(midiDefault_, &QAction::triggered, file, [this] {
      if (!frm_.TryContextHelp(midiDefault_, false)) MIDIdefaultClick();
    });
    QObject::connect(midiRestore_, &QAction::triggered, file, [this] {
      if (!frm_.TryContextHelp(midiRestore_, false)) MIDIrestoreClick();
    });
    file->insertActions(exit, {midiDefault_, midiRestore_});
    file->insertSeparator(exit);
  }

  if (QMenu* settings = frm_.findChild<QMenu*>(QStringLiteral("Settings1"))) {
    launch_ = settings->addMenu(QStringLiteral("&Launch at login"));
    launch_->setObjectName(QStringLiteral("LaunchOnWinStart"));
    launch_->menuAction()->setCheckable(true);
    const auto item = [this](const char* name, const char* text, void (TMasterShell::*click)()) {
      QAction* a = launch_->addAction(QString::fromLatin1(text));
      a->setObjectName(QString::fromLatin1(name));
      a->setCheckable(true);
      // triggered comes from the user's choice and not from setChecked, so ShowLaunchChecks can
      // set the ticks without running SetLaunch again.
      QObject::connect(a, &QAction::triggered, launch_, [this, click] { (this->*click)(); });
      return a;
    };
    normal1_ = item("Normal1", "&Normal", &TMasterShell::Normal1Click);
    minimized1_ = item("Minimized1", "&Minimized", &TMasterShell::Minimized1Click);
    not1_ = item("Not1", "No&t", &TMasterShell::Not1Click);
    ShowLaunchChecks(false, false);
  }
}

// Qt has already toggled the clicked item's own tick, so all three are set afresh. (true, false)
// ticks Normal and the submenu's own entry; (false, false) ticks No alone.
void TMasterShell::ShowLaunchChecks(bool normal, bool minimized) {
  if (!launch_) return;
  normal1_->setChecked(normal);
  minimized1_->setChecked(minimized);
  not1_->setChecked(!normal && !minimized);
  launch_->menuAction()->setChecked(normal || minimized);
}

void TMasterShell::ApplySettings() {
  const Settings& s = frm_.core().settings;
  ShowLaunchChecks(s.lowsNormal, s.lowsMinimized);
  if (!midiDefault_) return;
  // A refused path leaves the item on, so that choosing it says why.
  const bool isDefault = shell_.refusal().empty() && shell_.IsDefaultMidiPlayer();
  midiDefault_->setEnabled(!isDefault);
  // Also where the desktop reads another list first: ours still stand, and only Restore takes them.
  midiRestore_->setEnabled(shell_.HoldsOwnAssociations());
}

void TMasterShell::TellStaleEntries(const std::string& why) {
  MsgText text = MsgText::Own(
                     "These desktop entries of an earlier Tunewright version offer it for MIDI files, "
                     "and they cannot be rewritten (")
                     .quote(why)
                     .own("):");
  for (const std::string& path : shell_.staleEntries()) text.own("\\n").quote(path);
  text.own(
      "\\nMake their folder writable or remove them, so that MIDI files open with the player you choose.");
  frm_.ShowMessageDlg(text, MsgDlgType::Warning, kButtonsOK, 0);
}

void TMasterShell::CollectSettings(Settings& s) const {
  // Without the Settings menu the two launch fields of s keep their values.
  if (!launch_) return;
  s.lowsNormal = normal1_->isChecked();
  s.lowsMinimized = minimized1_->isChecked();
}

// The settings change only after the desktop accepted the choice. With Normal in effect, choosing
// Minimized passes (false, true); on failure the ticks go back to (true, false) and the settings
// stay as they were.
void TMasterShell::SetLaunch(bool normal, bool minimized) {
  const bool wasNormal = frm_.core().settings.lowsNormal;
  const bool wasMinimized = frm_.core().settings.lowsMinimized;
  std::string error;
  if (!shell_.SetLaunchOnWinStart(normal, minimized, exePath_, &error)) {
    // The menu keeps showing what is in effect.
    ShowLaunchChecks(wasNormal, wasMinimized);
    frm_.HandleException(std::runtime_error(error));
    return;
  }
  ShowLaunchChecks(normal, minimized);
  frm_.core().settings.lowsNormal = normal;
  frm_.core().settings.lowsMinimized = minimized;
}

void TMasterShell::MIDIdefaultClick() {
  if (!shell_.refusal().empty()) {
    frm_.ShowMessageDlg(
        MsgText::Own("Tunewright cannot be made the default MIDI player: ").quote(shell_.refusal()),
        MsgDlgType::Warning, kButtonsOK, 0);
    return;
  }
  try {
    shell_.AssociateExtension(".mid", shell_.BackupPath(".mid"));
    shell_.AssociateExtension(".rmi", shell_.BackupPath(".rmi"));
  } catch (const std::exception& e) {
    frm_.HandleException(e);
    return;
  }
  // What the desktop will use decides the report: an earlier file may name another program.
  const bool isDefault = shell_.IsDefaultMidiPlayer();
  // Restore is enabled even if the desktop prefers another program, as our associations are
  // written by now. Both items are updated before the closeQuietly test, which drops only the
  // report.
  midiDefault_->setEnabled(!isDefault);
  midiRestore_->setEnabled(true);
  if (frm_.core().closeQuietly) return;
  if (isDefault) {
    frm_.ShowMessageDlg(MsgText::Own("Tunewright has been set your default MIDI Player."),
                        MsgDlgType::Information, kButtonsOK, 0);
    return;
  }
  const auto other = shell_.OtherDefault();
  MsgText text = MsgText::Own("Tunewright was set as your default MIDI player, but ");
  if (other) {
    text.quote(other->file).own(" names ").quote(other->id).own(" first, and the desktop uses that.");
  } else {
    text.own("the desktop does not use it.");
  }
  frm_.ShowMessageDlg(text, MsgDlgType::Warning, kButtonsOK, 0);
}

void TMasterShell::MIDIrestoreClick() {
  if (frm_.ShowMessageDlg(MsgText::Own("Are you sure you want to restore your previous default MIDI player?"),
                          MsgDlgType::Confirmation, kButtonsYesNo, 0) == mrNo) {
    return;
  }
  const ShellIntegration::Restored r = shell_.RestoreMidiAssociations();
  // The .mid result alone picks the items' state and the message: success offers Set again,
  // failure leaves Restore on for another try.
  midiDefault_->setEnabled(r.mid);
  midiRestore_->setEnabled(!r.mid);
  if (r.mid) {
    frm_.ShowMessageDlg(MsgText::Own("Your previous default MIDI player setting has been restored."),
                        MsgDlgType::Information, kButtonsOK, 0);
  } else {
    frm_.OfferTechSupport("Unabled to restore previous default MIDI player!", true);
  }
}

}  // namespace tw
