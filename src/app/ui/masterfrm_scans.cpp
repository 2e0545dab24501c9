/*
 * Starts the system scan and the drive scan from the File menu, the two library buttons and the
 * first-run offer. Each click handler opens a dialog, and the dialog calls back into the matching
 * import method with what the user chose. That method collects the program's services, ties them
 * to the dialog's stop flags, runs the scan and traces the counts. The dialog lives on the
 * handler's stack, so a scan must end before its handler returns.
 */
#include "app/ui/masterfrm_scans.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "acquire/ui/drivescanfrm.h"
#include "acquire/ui/scanrunner.h"
#include "acquire/ui/scanstatus.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "platform/qt/qtmessagebox.h"
#include "platform/trace.h"
#include "platform/unattended.h"

namespace tw {

TMasterScans::TMasterScans(TMasterFrm& frm, TuneImporter& importer, IImportLists& lists)
    : frm_(frm), importer_(importer), lists_(lists) {
  if (QMenu* file = frm.findChild<QMenu*>(QStringLiteral("File1"))) {
    const QList<QAction*> actions = file->actions();
    QAction* open = frm.findChild<QAction*>(QStringLiteral("GetLocal2"));
    // With File > Open at index 0 of five entries, before is the entry at index 1 and the scans
    // land between them. If Open is missing, in another menu or last, before is null and Qt
    // appends the scans at the end.
    const qsizetype at = open ? actions.indexOf(open) : -1;
    QAction* before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
    auto* system = new QAction(QStringLiteral("&Scan system for MIDI files..."), file);
    system->setObjectName(QStringLiteral("ScansystemforMIDIfiles1"));
    auto* drive = new QAction(QStringLiteral("Scan a &drive for MIDI files..."), file);
    drive->setObjectName(QStringLiteral("ScanadriveforMIDIfiles1"));
    file->insertActions(before, {system, drive});
    QObject::connect(system, &QAction::triggered, file,
                     [this, system] { ScansystemforMIDIfiles1Click(system); });
    QObject::connect(drive, &QAction::triggered, file,
                     [this, drive] { ScanadriveforMIDIfiles1Click(drive); });
  }
  if (auto* button = frm.library()->GetMIDIsPanel->findChild<QToolButton*>(QStringLiteral("GetLocal")))
    QObject::connect(button, &QToolButton::clicked, button,
                     [this, button] { ScansystemforMIDIfiles1Click(button); });
  if (auto* button = frm.library()->GetMIDIsPanel->findChild<QToolButton*>(QStringLiteral("BitBtn2")))
    QObject::connect(button, &QToolButton::clicked, button,
                     [this, button] { ScanadriveforMIDIfiles1Click(button); });
  // The null sender skips the context help check, since no item was clicked.
  frm.core().startup.openSystemScan = [this] {
    frm_.repaint();
    ScansystemforMIDIfiles1Click(nullptr);
  };
}

// Built anew for each scan, so the mount table is read as it stands when the scan begins. The
// search runner keeps a pointer to stops.search, so stops must outlive the returned services; here
// it belongs to the open dialog.
ScanServices TMasterScans::Services(ScanStops& stops) {
  ScanServices s;
  s.importer = &importer_;
  s.lists = &lists_;
  s.mountInfo = ReadMountInfoText();
  s.removable = SysfsRemovable;
  s.appDir = frm_.core().paths().appDir;
  s.today = [] { return ScanDateText(QDate::currentDate()); };
  s.busy = [this](bool busy) {
    if (busy) {
      frm_.BeginBusy();
    } else {
      frm_.EndBusy();
    }
  };
  s.repaint = [this] { frm_.repaint(); };
  // Two things can end the search early: the program shutting down, and the dialog's own stop
  // flag.
  s.runSearch = ThreadedSearchRunner([this] { return frm_.core().shuttingDown; }, &stops.search);
  return s;
}

void TMasterScans::ScansystemforMIDIfiles1Click(QObject* sender) {
  // True means the click was used up by context help, so no dialog opens.
  if (sender && frm_.TryContextHelp(sender, false)) return;
  TScanStatus form(&frm_,
                   [this](TScanStatus& f, bool checkDuplicates) { ImportSystemScan(f, checkDuplicates); });
  frm_.CenterForm(&form);
  if (auto unattended = UnattendedDialogs::FromEnvironment()) {
    // Unseen: OK runs the scan as the dialog comes, "Ignore it" ticked.
    if (unattended->OkCancelDialog(form.windowTitle().toStdString(), 0) == mrOk) form.OKBtnClick();
    return;
  }
  form.exec();
}

void TMasterScans::ScanadriveforMIDIfiles1Click(QObject* sender) {
  if (sender && frm_.TryContextHelp(sender, false)) return;
  TDriveScanFrm form(
      &frm_, &frm_.library()->CatList(), &frm_.library()->PerfList(),
      [this](TDriveScanFrm& f, const std::string& directory, bool checkDuplicates,
             const ScanEntries& entries) { ImportDriveScan(f, directory, checkDuplicates, entries); });
  frm_.CenterForm(&form);
  ExecDialog(form);
}

void TMasterScans::ImportSystemScan(TScanStatus& form, bool checkDuplicates) {
  const TMasterFrm::RunScope run(frm_);
  Trace("scan-start", "system");
  // The member function hides the free function of the same name; without tw:: the call would find
  // only the member and not compile.
  const ScanOutcome out = tw::ImportSystemScan(Services(form.Stops()), form, checkDuplicates);
  // The flag is only ever set here: a scan that was cut short does not clear what an earlier full
  // scan recorded.
  if (out.fullScanDone) frm_.core().settings.fullScanDone = true;
  // With 12 files found, 9 imported and 3 not added, the trace reads "system 12 9 3".
  Trace("scan", "system " + std::to_string(out.found) + " " + std::to_string(out.imported) + " " +
                    std::to_string(out.notAdded));
}

void TMasterScans::ImportDriveScan(TDriveScanFrm& form, const std::string& directory, bool checkDuplicates,
                                   const ScanEntries& entries) {
  const TMasterFrm::RunScope run(frm_);
  Trace("scan-start", "drive");
  const ScanOutcome out = tw::ImportDriveScan(Services(form.Stops()), form, directory, checkDuplicates,
                                              entries.categoryName, entries.firstName, entries.lastName);
  Trace("scan", "drive " + std::to_string(out.found) + " " + std::to_string(out.imported) + " " +
                    std::to_string(out.notAdded));
}

}  // namespace tw
