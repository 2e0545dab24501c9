/*
 * Runs the life cycle of the web search window. The menu item and the button both lead to
 * GetWeb2Click, which builds the window on first use and afterwards shows the same one again. When
 * the window reports that it closed, tmrWebF starts, and its handler deletes the window unless it
 * is visible again or not yet releasable. webForm_ may thus be null, and the shut-down hooks test
 * it at each call.
 */
#include "app/ui/masterfrm_web.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QUrl>

#include "acquire/ui/webform.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "app/ui/masterfrm_acquire.h"
#include "platform/fileio.h"
#include "platform/trace.h"

namespace tw {

namespace {

// How long a closed web window is kept, so that reopening it soon shows the same lists.
constexpr int kWebReleaseMs = 2000;

}  // namespace

TMasterWeb::TMasterWeb(TMasterFrm& frm, TMasterAcquire& acquire) : frm_(frm), acquire_(acquire) {
  tmrWebF.setObjectName(QStringLiteral("tmrWebF"));
  tmrWebF.setInterval(kWebReleaseMs);
  tmrWebF.setSingleShot(true);
  connect(&tmrWebF, &QTimer::timeout, this, [this] { tmrWebFTimer(); });

  if (QMenu* file = frm.findChild<QMenu*>(QStringLiteral("File1"))) {
    auto* item = new QAction(QStringLiteral("Search the &Web"), file);
    item->setObjectName(QStringLiteral("SearchtheWeb1"));
    item->setStatusTip(QStringLiteral("Search the Internet for MIDI files to download into Tunewright"));
    connect(item, &QAction::triggered, this, [this, item] { GetWeb2Click(item); });
    // After File > Open and the scans when they are there, else first.
    QAction* before = nullptr;
    const auto actions = file->actions();
    // The last match wins, so the item lands behind whichever of the three stands lowest. If they
    // are actions 0 to 2, before is action 3. The loop stops one short of the end so that
    // actions[i + 1] exists.
    for (qsizetype i = 0; i + 1 < actions.size(); ++i) {
      const QString name = actions[i]->objectName();
      if (name == QStringLiteral("GetLocal2") || name == QStringLiteral("ScansystemforMIDIfiles1") ||
          name == QStringLiteral("ScanadriveforMIDIfiles1"))
        before = actions[i + 1];
    }
    if (!before && !actions.isEmpty()) before = actions.first();
    file->insertAction(before, item);
    frm.AddMainCommand(item);
  }
  if (auto* button = frm.findChild<QToolButton*>(QStringLiteral("GetWeb"))) {
    connect(button, &QToolButton::clicked, this, [this, button] { GetWeb2Click(button); });
    frm.AddMainCommand(button);
  }

  ShutdownSeams& shutdown = frm.core().shutdown;
  shutdown.abortWebTransfer = [this](int timeoutMs) {
    if (webForm_) webForm_->StopDownloads(timeoutMs, false);
  };
  shutdown.stopWebDownloads = [this] {
    if (!webForm_) return;
    webForm_->StopDownloads(kWebStopTimeoutMs, true);
    // The program ends when its last window closes; the web window goes with the main window.
    webForm_->hide();
  };
}

TMasterWeb::~TMasterWeb() {
  // The hooks capture this, so they are cleared before the object goes.
  frm_.core().shutdown.abortWebTransfer = nullptr;
  frm_.core().shutdown.stopWebDownloads = nullptr;
  delete webForm_;
}

void TMasterWeb::CreateWebForm() {
  TLibraryPanel* lib = frm_.library();
  WebFormWiring w;
  w.categories = &lib->CatList();
  w.artists = &lib->PerfList();
  // Only whether the origin is known matters here; the key found is dropped.
  w.findByOrigin = [lib](const std::string& origin) {
    int32_t key = 0;
    return lib->Store().MyDB.FindByOrigin(origin, key);
  };
  w.importFiles = [this](const std::vector<ImportRequest>& requests) {
    // Holds back a close or session end that arrives during the import until the scope ends; see
    // TMasterFrm::HoldEnd.
    const TMasterFrm::RunScope run(frm_);
    std::vector<std::string> texts;
    for (const ImportResult& r : acquire_.Importer().ImportFiles(requests)) texts.push_back(r.text);
    return texts;
  };
  w.tryContextHelp = [this](QObject* sender) { return frm_.TryContextHelp(sender, false); };
  w.shuttingDown = [this] { return frm_.core().shuttingDown; };
  w.closed = [this] { tmrWebF.start(); };
  w.trace = [](const std::string& event, const std::string& detail) { Trace(event, detail); };
  w.tempTrashDir = frm_.core().paths().tempTrashDir;
  // A TWHome.htm in the program's folder takes precedence over the built-in page.
  const std::string home = JoinPath(frm_.core().paths().appDir, "TWHome.htm");
  w.homePage = FileExists(home) ? QUrl::fromLocalFile(QString::fromStdString(home)).toString()
                                : QStringLiteral(":/web/TWHome.htm");
  w.startAddress = QString::fromUtf8(TW_WEB_START_ADDRESS);
  w.shortcutDir = &frm_.core().settings.shortCutDir;
  webForm_ = new TWebForm(std::move(w));
}

void TMasterWeb::GetWeb2Click(QObject* sender) {
  frm_.repaint();
  if (frm_.TryContextHelp(sender, false)) return;
  // Override cursors stack, so each set needs its restore. Catching the exception here lets the
  // restore run after a failed creation too.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    if (!webForm_) CreateWebForm();
    if (webForm_->isMinimized()) webForm_->showNormal();
    webForm_->show();
    webForm_->raise();
    webForm_->activateWindow();
  } catch (const std::exception& e) {
    frm_.DebugMsg(e.what());
  }
  QApplication::restoreOverrideCursor();
}

void TMasterWeb::tmrWebFTimer() {
  tmrWebF.stop();
  // Reopened within the 2000 ms, the window stays; its next closing starts the timer again.
  if (!webForm_ || webForm_->isVisible()) return;
  // A window whose download still runs is kept until the run has ended.
  if (!webForm_->CanRelease()) {
    tmrWebF.start();
    return;
  }
  delete webForm_;
  // Null makes the next GetWeb2Click build a new window.
  webForm_ = nullptr;
}

}  // namespace tw
