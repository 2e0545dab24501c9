// The web window's lists: the link harvest into the found list, drops into the queue with their
// dialog, and the two trash buttons.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "acquire/ui/fdinfo.h"
#include "acquire/ui/webform.h"
#include "acquire/ui/webviewer.h"
#include "platform/qt/placement.h"
#include "platform/text.h"

namespace tw {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Runs on the user-interface thread, called by WebViewer1PageStatusChange, which turns
// HarvestEnabled off around the call and on again even after an exception. With no links on the
// page it returns early, and neither the trace nor the counts are touched.
void TWebForm::HarvestLinks() {
  if (wiring_.shuttingDown && wiring_.shuttingDown()) return;
  const int count = WebViewer1->GetLinkCount();
  if (count <= 0) return;
  std::vector<std::string> links;
  links.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) links.push_back(WebViewer1->GetLinkURL({}, i).toStdString());
  const std::vector<std::string> fresh = SeenLinks.Harvest(links);
  if (!fresh.empty()) {
    // Painting is held back while the rows go in, so a page with many links redraws the list once.
    FF->setUpdatesEnabled(false);
    for (const std::string& link : fresh) {
      auto* item = new QTreeWidgetItem(FF);
      item->setText(1, Q(TitleFromLink(link)));
      item->setText(2, Q(LinkTypeText(AsciiUpperCopy(link))));
      item->setTextAlignment(2, Qt::AlignCenter);
      item->setText(3, Q(link));
    }
    FF->setUpdatesEnabled(true);
  }
  if (wiring_.trace) wiring_.trace("web-found", std::to_string(fresh.size()));
  HarvestEnabled = true;
  UpdateFoundCount();
}

// The beep and the switch to tab 1 come only when rows exist and FirstFindDone is still unset, so
// later harvests don't pull the user away from the page.
void TWebForm::UpdateFoundCount() {
  const QString text = QStringLiteral("MIDI files found: %1").arg(FF->topLevelItemCount());
  SetPanel(0, text);
  Label3->setText(text);
  if (FF->topLevelItemCount() > 0 && !FirstFindDone) {
    FirstFindDone = true;
    QApplication::beep();
    EP1->setCurrentIndex(1);
  }
}

// TakeNext calls this after each take, so the count falls as the run proceeds. EndDownLoadClick
// clears Downloading first, which can enable downLoad while the worker is still ending;
// downLoadClick ignores clicks until threadEnded_ is set.
void TWebForm::UpdateQueueCount() {
  const int n = FS->topLevelItemCount();
  Label4->setText(QStringLiteral("Queued for download: %1").arg(n));
  SetPanel(1, QStringLiteral("Queued: %1").arg(n));
  downLoad->setEnabled(n > 0 && !Downloading.load());
}

// QueueRowOf reads back exactly these columns and the two data roles on column 0; a change to one
// layout must be made in both.
QTreeWidgetItem* TWebForm::AddQueueRow(const QueueRow& row) {
  auto* item = new QTreeWidgetItem(FS);
  item->setText(0, QStringLiteral(" "));
  item->setText(1, Q(row.category));
  item->setText(2, Q(row.artist));
  item->setText(3, Q(row.title));
  item->setText(4, Q(row.link));
  item->setData(0, Qt::UserRole, Q(row.artistTyped));
  item->setData(0, Qt::UserRole + 1, row.complete);
  return item;
}

QueueRow TWebForm::QueueRowOf(const QTreeWidgetItem* item) const {
  QueueRow row;
  row.category = item->text(1).toStdString();
  row.artist = item->text(2).toStdString();
  row.title = item->text(3).toStdString();
  row.link = item->text(4).toStdString();
  row.artistTyped = item->data(0, Qt::UserRole).toString().toStdString();
  row.complete = item->data(0, Qt::UserRole + 1).toBool();
  return row;
}

// The rows enter the queue before the dialog opens, then are either completed with its answers or
// removed again.
void TWebForm::FSDragDrop() {
  DraggingFound = false;
  FS->clearSelection();
  // Links already queued, from column 4, for RowsForDrop to compare with the title and link pairs
  // dropped.
  std::vector<std::string> known;
  for (int i = 0; i < FS->topLevelItemCount(); ++i) known.push_back(FS->topLevelItem(i)->text(4).toStdString());
  std::vector<std::pair<std::string, std::string>> found;
  for (int i = 0; i < FF->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = FF->topLevelItem(i);
    if (item->isSelected()) found.emplace_back(item->text(1).toStdString(), item->text(3).toStdString());
  }
  std::vector<QTreeWidgetItem*> added;
  for (const QueueRow& row : RowsForDrop(known, found)) {
    added.push_back(AddQueueRow(row));
    added.back()->setSelected(true);
  }
  for (int c = 1; c <= 4; ++c) FS->resizeColumnToContents(c);
  FS->setFocus();
  TFDInfo dialog(this, wiring_.categories, wiring_.artists);
  CenterWhenShown(&dialog, this);
  const int result = wiring_.runInfoDialog ? wiring_.runInfoDialog(dialog) : dialog.Run();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (result == QDialog::Accepted) {
    const DownloadInfo info =
        MakeDownloadInfo(dialog.artistBox()->currentText().toStdString(), dialog.categoryBox()->currentText().toStdString());
    for (QTreeWidgetItem* item : added) {
      QueueRow row = QueueRowOf(item);
      ApplyDownloadInfo(row, info);
      // Only category, artist and typed artist are written back; title and link stay as dropped.
      item->setText(1, Q(row.category));
      item->setText(2, Q(row.artist));
      item->setData(0, Qt::UserRole, Q(row.artistTyped));
      item->setData(0, Qt::UserRole + 1, true);
    }
  } else {
    // Deleting an item also takes it out of FS, so a cancelled dialog leaves only the earlier
    // rows.
    for (auto it = added.rbegin(); it != added.rend(); ++it) delete *it;
  }
  QApplication::restoreOverrideCursor();
  UpdateQueueCount();
  FS->setFocus();
}

void TWebForm::TrashFileDragDrop() {
  // Goes from the bottom up because a deletion shifts the rows below it: with rows 1 and 2
  // selected, going upwards in number would delete 1, move 2 into its place and skip it.
  for (int i = FF->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* item = FF->topLevelItem(i);
    if (!item->isSelected()) continue;
    // The link must be read before the delete, which frees the item holding it.
    SeenLinks.Forget(item->text(3).toStdString());
    delete item;
  }
  DraggingFound = false;
  UpdateFoundCount();
}

void TWebForm::TrashFile2DragDrop() {
  for (int i = FS->topLevelItemCount() - 1; i >= 0; --i) {
    if (FS->topLevelItem(i)->isSelected()) delete FS->topLevelItem(i);
  }
  DraggingQueued = false;
  UpdateQueueCount();
}

}  // namespace tw
