// The main window's roads into the tune store: requests, drops and the local file dialog all end in
// the one importer made here, with the window's message box, progress, busy state and program.
#include "app/ui/masterfrm_acquire.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>

#include "acquire/ui/archiveform.h"
#include "acquire/ui/droptarget.h"
#include "acquire/ui/getlocalf.h"
#include "app/ui/frmbox.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "app/ui/masterfrm_player.h"
#include "app/ui/masterfrm_scans.h"
#include "app/ui/masterfrm_share.h"
#include "grid/tabs/categorytabs.h"
#include "platform/msgbus.h"

namespace tw {

namespace {

// The hourglass while a requested title starts, back to normal whatever happens.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

TMasterAcquire::TMasterAcquire(TMasterFrm& frm)
    : frm_(frm),
      lib_(*frm.library()),
      box_(std::make_unique<FrmBox>(frm)),
      store_(lib_.Store()),
      lists_(lib_.CatList(), lib_.PerfList()),
      archiveForm_(new TArchiveForm(&frm)) {
  // Services() hands out the addresses of store_, lists_ and box_, so the importer is made in the
  // body, once those members exist. The request processor and the scans need the importer in turn
  // and follow it.
  importer_ = std::make_unique<TuneImporter>(Services());
  requests_ = std::make_unique<RequestProcessor>(*importer_, store_, lists_, Actions());
  frm.core().startup.processCommand = [this](const std::string& request, int index) {
    ProcessCommand(request, index);
  };

  TDropTarget::Wiring drops;
  drops.importer = importer_.get();
  drops.lists = &lists_;
  // A function rather than a key, so the active tab is looked up at each call and not fixed while
  // the window is being built.
  drops.activeCategoryKey = [this] { return lib_.CategoryTabs().ActiveCategoryKey(); };
  drops.progress = Progress();
  drops.busy = [this](bool busy) { SetBusy(busy); };
  new TDropTarget(&frm, std::move(drops));  // owned by the window

  if (QMenu* file = frm.findChild<QMenu*>(QStringLiteral("File1"))) {
    // With no entries first is null, and insertAction then appends. A menu holding A and B becomes
    // Open, separator, A, B; an empty one gets Open alone, without a separator.
    QAction* first = file->actions().isEmpty() ? nullptr : file->actions().first();
    auto* open = new QAction(QStringLiteral("&Open"), file);
    open->setObjectName(QStringLiteral("GetLocal2"));
    open->setStatusTip(QStringLiteral("Add MIDI files from your disks to the database"));
    QObject::connect(open, &QAction::triggered, file, [this, open] {
      // A true result from TryContextHelp means the click was used for help, so the dialog stays
      // closed.
      if (!frm_.TryContextHelp(open, false)) GetLocal2Click();
    });
    file->insertAction(first, open);
    if (first) file->insertSeparator(first);
  }
  // The Load button is File > Open.
  if (auto* load = lib_.GetMIDIsPanel->findChild<QToolButton*>(QStringLiteral("BitBtn1"))) {
    QObject::connect(load, &QToolButton::clicked, load, [this, load] {
      if (!frm_.TryContextHelp(load, false)) GetLocal2Click();
    });
  }
  scans_ = std::make_unique<TMasterScans>(frm, *importer_, lists_);
}

// Defined here because deleting scans_ needs the full TMasterScans, which the header only
// declares. Members go in reverse order of declaration: scans_ and requests_ first, then the
// importer, and only after it the lists, store and message box its services point to.
TMasterAcquire::~TMasterAcquire() = default;

// The services hold plain pointers to members of this object and to the archive form, and their
// shuttingDown captures this. They must not be used after this object is gone.
ImportServices TMasterAcquire::Services() {
  ImportServices s;
  s.store = &store_;
  s.lists = &lists_;
  s.box = box_.get();
  s.archiveDialog = archiveForm_;
  s.appDir = frm_.core().paths().appDir;
  s.tempZipsDir = frm_.core().paths().tempZipsDir;
  s.shuttingDown = [this] { return frm_.core().shuttingDown; };
  s.beep = [] { QApplication::beep(); };
  return s;
}

ImportProgress TMasterAcquire::Progress() {
  ImportProgress p;
  p.status = [this](const std::string& text) { lib_.ShowStatus(text); };
  p.begin = [this](int count) {
    // Positions count from 0, so five files give the range 0 to 4 and the last file, at 4, fills
    // the bar. A count of 0 would give -1 as the upper end, so it is held at 0.
    lib_.SetProgressRange(0, count > 0 ? count - 1 : 0);
    lib_.SetProgressPosition(0);
    lib_.SetProgressVisible(true);
  };
  p.position = [this](int position) { lib_.SetProgressPosition(position); };
  p.end = [this] { lib_.SetProgressVisible(false); };
  p.shuttingDown = [this] { return frm_.core().shuttingDown; };
  return p;
}

RequestActions TMasterAcquire::Actions() {
  RequestActions a;
  a.minimise = [this] {
    // The splash seam is empty until the window's layout code fills it, hence the test before the
    // call.
    if (frm_.seams.closeSplash) frm_.seams.closeSplash();
    frm_.showMinimized();
  };
  a.play = [this](const std::vector<int32_t>& keys, bool fromPlugin) { Play(keys, fromPlugin); };
  // Opens the mail window with the title attached; nothing while there is no mail window.
  a.mail = [this](const std::vector<int32_t>& keys) {
    std::vector<std::string> texts;
    for (int32_t key : keys) texts.push_back(std::to_string(key));
    frm_.share().MailTitles(texts);
  };
  a.showBadFile = [] { SendShowBadFileBitmap(BusFolder()); };
  a.tellStoreFailure = [this](const std::string& file, const std::string& reason) {
    frm_.ShowMessageDlg(MsgText::Quote(CouldNotAddText(file, reason)), MsgDlgType::Error, kButtonsOK, 0);
  };
  return a;
}

// Puts the titles at the top of the program and starts there. A plug-in request first empties the
// program and turns looping on; any other request keeps the existing entries behind the new ones.
// Keys 12 and 7 go in as the texts "12" and "7", in that order.
void TMasterAcquire::Play(const std::vector<int32_t>& keys, bool fromPlugin) {
  WaitCursor hourglass;
  PlayController& player = frm_.player().Controller();
  TProgram& program = player.Program();
  if (fromPlugin) {
    // The check mark's handler turns the player's looping on with it.
    if (auto* looping = frm_.findChild<QAction*>(QStringLiteral("Looping1"))) looping->setChecked(true);
    // Set directly as well, so looping is on even when the menu entry is not found or was checked
    // already, in which case setChecked signals nothing.
    player.looping = true;
    if (!program.Empty()) {
      program.Erase();
      player.UpdateTransportButtons();
    }
  }
  std::vector<std::string> entries;
  for (int32_t key : keys) entries.push_back(std::to_string(key));
  program.InsertAtProgramTop(entries);
  // -1 lies before the first entry, so the advance starts from the top of the program and not from
  // where the last title stood.
  program.SetIndex(-1);
  player.AdvanceProgram(true);
  player.UpdateTransportButtons();
  frm_.player().RefreshProgramWindow();
}

void TMasterAcquire::ProcessCommand(const std::string& request, int index) {
  // The scope object keeps the window marked as running until this method returns, by whatever way
  // it leaves.
  const TMasterFrm::RunScope run(frm_);
  requests_->ProcessCommand(request, index);
  // Only ever raised here: a later request that is not handled leaves the mark of an earlier one
  // standing.
  if (requests_->RequestHandled()) frm_.core().requestHandled = true;
}

void TMasterAcquire::SetBusy(bool busy) {
  // Set and cleared in pairs around one import of dropped or chosen files.
  if (busy) {
    frm_.BeginRun();
    frm_.BeginBusy();
  } else {
    // Undone in the reverse order of the beginning, so the busy state always lies inside the run.
    frm_.EndBusy();
    frm_.EndRun();
  }
}

void TMasterAcquire::GetLocal2Click() {
  LocalDialogLists lists;
  lists.categories = &lib_.CatList();
  lists.artists = &lib_.PerfList();
  lists.importLists = &lists_;
  lists.box = box_.get();
  lists.appDir = frm_.core().paths().appDir;
  lists.showHelp = [this](int context) { frm_.ShowHelpTopic(context); };
  // The tw:: is needed: inside the class the plain name finds this method, which hides the free
  // function of the same name.
  tw::GetLocal2Click(&frm_, lists, *importer_, Progress(), [this](bool busy) { SetBusy(busy); });
}

}  // namespace tw
