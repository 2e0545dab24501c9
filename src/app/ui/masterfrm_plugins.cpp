/*
 * Puts the browser plug-in manager into the main window and sets conflicting plug-ins aside while
 * the program runs. The constructor adds the hidden menu entry and fills the start-up and exit
 * hooks. The start-up hook starts a search thread, whose result comes back as a queued call to
 * SetAside. The exit hook sets exiting_ before it restores the plug-ins, so a result that arrives
 * late changes nothing.
 */
#include "app/ui/masterfrm_plugins.h"

#include <QApplication>
#include <QMenu>

#include "app/ui/masterfrm.h"
#include "common/plugindirs.h"
#include "platform/fileio.h"
#include "platform/qt/qtmessagebox.h"
#include "platform/registry.h"
#include "platform/trace.h"
#include "share/ui/managenpifrm.h"

namespace tw {

namespace {

// Built on first use and shared by Context and RefreshMenu; the search thread opens a Registry of
// its own instead of using this one.
Registry& PluginRegistry() {
  static Registry registry(Registry::DefaultPath());
  return registry;
}

// Our plug-in as the build or the installation lays it out: lib/ beside bin/.
std::string BundledPlugin() {
  return JoinPath(QCoreApplication::applicationDirPath().toStdString(), std::string("../lib/") + kOwnPluginFile);
}

}  // namespace

TMasterPlugins::TMasterPlugins(TMasterFrm& frm)
    : frm_(frm), box_(std::make_unique<QtMessageBox>(&frm, [&frm](int ctx) { frm.ShowHelpTopic(ctx); })) {
  if (QMenu* file = frm.findChild<QMenu*>(QStringLiteral("File1"))) {
    QAction* exit = nullptr;
    // Exit is found by its visible text; if no entry matches, exit stays null and Qt appends the
    // new entries at the end of the menu.
    for (QAction* a : file->actions()) {
      if (a->text() == QStringLiteral("E&xit")) exit = a;
    }
    n22_ = file->insertSeparator(exit);
    n22_->setObjectName(QStringLiteral("N22"));
    manageNPI_ = new QAction(QStringLiteral("&Manage Navigator plugin..."), file);
    manageNPI_->setObjectName(QStringLiteral("ManageNPI"));
    file->insertAction(exit, manageNPI_);
    QObject::connect(manageNPI_, &QAction::triggered, &frm, [this] { ManageNPIClick(); });
    n22_->setVisible(false);
    manageNPI_->setVisible(false);
  }
  StartupSeams& startup = frm.core().startup;
  // Answers from the entry's visibility, so RefreshMenu must have run first; until then the answer
  // is false.
  startup.pluginFoldersExist = [this] { return manageNPI_ && manageNPI_->isVisible(); };
  startup.openPluginManager = [this] { ManageNPIClick(); };
  // Start-up and exit work on a manager without its window.
  startup.disablePluginsWhileOpen = [this] { StartSettingAside(); };
  frm.core().shutdown.restoreDisabledPlugins = [this] {
    exiting_ = true;
    PluginManager(Context()).RestoreDisabledPlugins(true);
  };
}

TMasterPlugins::~TMasterPlugins() {
  exiting_ = true;
  // Destroying a std::thread that is still joinable ends the program, and the search uses exiting_
  // and results_, so it must finish before the members go.
  if (search_.joinable()) search_.join();
}

void TMasterPlugins::StartSettingAside() {
  // A finished thread stays joinable until it is joined, so a second call does nothing even after
  // the search has ended.
  if (search_.joinable()) return;
  search_ = std::thread([this] {
    const Registry registry(Registry::DefaultPath());
    std::vector<PluginFile> found = FindConflictingPlugins(&registry, [this] { return exiting_.load(); });
    QMetaObject::invokeMethod(&results_, [this, found = std::move(found)] { SetAside(found); }, Qt::QueuedConnection);
  });
}

void TMasterPlugins::SetAside(const std::vector<PluginFile>& found) {
  // An exit that has begun, or a manager that re-enabled them meanwhile, has the last word.
  if (exiting_ || !frm_.core().settings.disableTempConPI) return;
  const int n = PluginManager(Context()).DisableWhileOpen(found);
  Trace("plugins-set-aside", std::to_string(n));
}

PluginManagerContext TMasterPlugins::Context() {
  PluginManagerContext ctx;
  ctx.registry = &PluginRegistry();
  ctx.box = box_.get();
  ctx.pluginSource = BundledPlugin();
  ctx.countBrowserWindows = [] { return CountNetscapeWindows(); };
  ctx.disableTempConPI = &frm_.core().settings.disableTempConPI;
  return ctx;
}

void TMasterPlugins::RefreshMenu() {
  std::vector<std::string> folders;
  GetExistingPluginDirs(folders, &PluginRegistry());
  const bool any = !folders.empty();
  if (n22_) n22_->setVisible(any);
  if (manageNPI_) manageNPI_->setVisible(any);
}

void TMasterPlugins::ManageNPIClick() {
  auto form = std::make_unique<TManageNPIFrm>(&frm_, Context(), [this](int ctx) { frm_.ShowHelpTopic(ctx); });
  frm_.CenterForm(form.get());
  ExecDialog(*form, 7002);
}

}  // namespace tw
