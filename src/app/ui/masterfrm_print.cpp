/*
 * Prints title reports for the menu commands and for drops on the Print button. Both paths end in
 * Run, which gathers the titles' keys from the library's current state, proposes a report title
 * and hands both to report_. The report works through the callbacks filled in by the constructor,
 * such as reading records, showing progress and asking whether to stop. While one report runs, Run
 * refuses another, and the end of the program is held until the cancelled report has finished.
 */
#include "app/ui/masterfrm_print.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <utility>

#include "app/ui/dropbutton.h"
#include "app/ui/frmbox.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "grid/tabs/albumtabs.h"
#include "platform/trace.h"
#include "share/ui/titlesreport.h"
#include "store/tdmm2.h"

namespace tw {

TMasterPrint::TMasterPrint(TMasterFrm& frm)
    : frm_(frm), lib_(*frm.library()), box_(std::make_unique<FrmBox>(frm)) {
  ReportWiring w;
  w.parent = &frm;
  w.centerForm = [this](QWidget* form) { frm_.CenterForm(form); };
  // A closed database counts as a failed read; ReadByKey is not tried.
  w.read = [this](int32_t key, TTuneRec& rec) {
    const TMyDB& db = lib_.Store().MyDB;
    return db.IsOpen() && db.ReadByKey(rec, key);
  };
  w.box = box_.get();
  w.showHelp = [this](int ctx) { frm_.ShowHelpTopic(ctx); };
  // Qt stacks override cursors, so each call with true needs one with false; the second undoes the
  // steps in reverse order.
  w.busy = [this](bool on) {
    if (on) {
      frm_.BeginBusy();
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
      frm_.EndBusy();
    }
  };
  // A maximum of 0 hides the progress bar, which is how a report takes it away.
  w.progress = [this](int position, int maximum) {
    lib_.SetProgressRange(0, maximum);
    lib_.SetProgressPosition(position);
    lib_.SetProgressVisible(maximum > 0);
  };
  w.repaint = [this] { frm_.repaint(); };
  w.finished = [this] { frm_.RunHeldEnd(); };
  w.stopped = [this] { return frm_.core().shuttingDown || frm_.core().shutdownStarted(); };
  w.trace = [](const std::string& event, const std::string& detail) { Trace(event, detail); };
  report_ = std::make_unique<TitlesReport>(std::move(w));

  // A report cannot be waited for at the end of the run: it is cancelled, and the end follows it.
  frm.core().shutdown.cancelPrintJob = [this] { report_->Cancel(); };
  // False lets the end go ahead at once. True means a report was running and has been told to
  // cancel; its finished callback then calls RunHeldEnd to resume the end.
  frm.holdEnd = [this] {
    if (!report_->Running()) return false;
    report_->Cancel();
    return true;
  };

  using C = ReportCommand;
  const std::pair<const char*, C> entries[] = {
      {"Allcategories5", C::AllCategories},
      {"Allcategories10", C::AllCategories},
      {"Categoryselected1", C::ActiveCategory},
      {"Activecategory9", C::ActiveCategory},
      {"Titlesselected12", C::CategoryTitles},
      {"Titlesselected17", C::CategoryTitles},
      {"Albumselected5", C::AlbumSelected},
      {"Albumselected11", C::AlbumSelected},
      {"Titlesselected11", C::AlbumTitles},
      {"Titlesselected23", C::AlbumTitles},
      {"Print3", C::Titles},
  };
  for (const auto& [name, command] : entries) lib_.ConnectCommand(name, [this, c = command] { Run(c); });

  lib_.PrintCat->accepts = [this](const QDropEvent& e) {
    return TAlbumTabs::IsOwnDragData(e.mimeData()) &&
           PrintCatDragOver(lib_.Views().Drop(lib_.SourceOf(e.source())));
  };
  // The report runs once the drag is over: it opens dialogs.
  lib_.PrintCat->dropped = [this](const QDropEvent& e) {
    // The event is valid only during this handler, so the command is worked out now; the keys are
    // gathered later, when the timer calls Run.
    const ReportCommand command = PrintCatDragDrop(lib_.Views().Drop(lib_.SourceOf(e.source())));
    QTimer::singleShot(0, &frm_, [this, command] { Run(command); });
  };
}

TMasterPrint::~TMasterPrint() = default;

std::vector<std::string> TMasterPrint::KeysFor(ReportCommand command) {
  LibraryViews& v = lib_.Views();
  std::vector<std::string> keys;
  switch (command) {
    case ReportCommand::AllCategories:
      lib_.MainTuneGrid().GetAllKeys(keys);
      break;
    case ReportCommand::ActiveCategory:
      // The first tab (0) and no tab (-1) both leave keys empty, and Run then prints nothing.
      if (lib_.Categories->currentIndex() > 0) {
        v.FromCategories = true;
        v.GetCategoryTitleKeys(keys, true);
      }
      break;
    case ReportCommand::CategoryTitles:
      keys = v.CatSelKeys;
      break;
    case ReportCommand::AlbumSelected:
      keys = lib_.AlbumTabs().GetCurrentAlbumKeys();
      break;
    case ReportCommand::AlbumTitles:
      keys = v.AlbumSelKeys;
      break;
    case ReportCommand::Titles:
      keys = v.CategoriesSideActive ? v.CatSelKeys : v.AlbumSelKeys;
      break;
    case ReportCommand::None:
      break;
  }
  return keys;
}

ReportTitleContext TMasterPrint::TitleContext(size_t keyCount) const {
  ReportTitleContext c;
  c.firstCategoryCaption = lib_.Categories->tabText(0).toStdString();
  c.activeCategoryCaption = lib_.Categories->tabText(lib_.Categories->currentIndex()).toStdString();
  c.onCategoryTab = lib_.Categories->currentIndex() > 0;
  c.activeAlbumCaption = lib_.Albums->tabText(lib_.Albums->currentIndex()).toStdString();
  // Index 0 is the ALL ALBUMS tab; -1, when no tab is current, is treated the same way.
  c.onAllAlbums = lib_.Albums->currentIndex() <= 0;
  const QList<QTreeWidgetItem*> selected = lib_.AllAlbLV->selectedItems();
  const QTreeWidgetItem* album = lib_.AllAlbLV->currentItem();
  // The current item need not be selected. If it isn't, the first selected item gives the caption;
  // with no selection the caption keeps its default.
  if (album == nullptr || !album->isSelected()) album = selected.isEmpty() ? nullptr : selected.first();
  if (album != nullptr) c.selectedAlbumCaption = album->text(0).toStdString();
  c.categoriesSideActive = lib_.Views().CategoriesSideActive;
  c.keyCount = keyCount;
  return c;
}

void TMasterPrint::Run(ReportCommand command) {
  if (command == ReportCommand::None || report_->Running() || frm_.core().shuttingDown) return;
  const std::vector<std::string> keys = KeysFor(command);
  if (keys.empty()) return;  // an empty album or selection prints nothing, as the other commands do
  LibraryViews& v = lib_.Views();
  // DragKeys holds the album's titles for the length of the PrintTitlesReport call and is emptied
  // afterwards, so they are not left behind as the keys of a later drag.
  if (command == ReportCommand::AlbumSelected) v.DragKeys = keys;
  report_->PrintTitlesReport(ProposedReportTitle(command, TitleContext(keys.size())), keys);
  if (command == ReportCommand::AlbumSelected) v.DragKeys.clear();
}

}  // namespace tw
