// The web window's controls, its layout and closing. Browsing lives in webform_browse.cpp, the lists
// in webform_lists.cpp, the download run in webform_download.cpp.
#include "acquire/ui/webform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "acquire/ui/handover.h"
#include "acquire/ui/webviewer.h"
#include "platform/net/httpclient.h"
#include "platform/qt/placement.h"
#include "platform/qt/qtmessagebox.h"
#include "platform/text.h"

// The built-in start page lives in a resource of this static library, which must be registered by hand.
static void InitWebResources() { Q_INIT_RESOURCE(web); }

namespace tw {

namespace {

// Help contexts of the window and its controls.
constexpr int kHelpWindow = 1500;
constexpr int kHelpAddress = 25;
constexpr int kHelpTrashFound = 101;
constexpr int kHelpTrashQueued = 102;
constexpr int kHelpFound = 103;
constexpr int kHelpQueued = 104;
constexpr int kHelpDone = 105;
constexpr int kHelpDownload = 1504;
constexpr int kHelpCancel = 1505;
constexpr int kHelpClose = 1512;
// Least sizes of the panels the splitters divide.
constexpr int kMinFoundWidth = 190;
constexpr int kMinResultHeight = 130;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A list view whose drags and drops the window decides.
// Takes a drop as a copy when the widget's test says so, and refuses it otherwise.
bool AcceptCopyDrop(QDropEvent* e, const std::function<bool()>& acceptsDrop) {
  // With no test set, the drop is refused.
  const bool ok = acceptsDrop && acceptsDrop();
  if (ok) {
    // The drag must end as a copy: after a move, Qt's item views delete the dragged rows
    // themselves, while here the window's own handlers decide what happens to them.
    e->setDropAction(Qt::CopyAction);
    e->accept();
  } else {
    e->ignore();
  }
  return ok;
}

// Passes drags and drops to hooks that the window sets after construction. dropEvent does not call
// the base class, so Qt inserts no rows from the drag's data; what a drop does is left to onDrop.
// Empty hooks are skipped, except that an empty acceptsDrop refuses the drop.
class LinkList : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  std::function<void()> onStartDrag;
  std::function<void()> onEndDrag;
  std::function<bool()> acceptsDrop;
  std::function<void()> onDrop;

 protected:
  void startDrag(Qt::DropActions actions) override {
    if (onStartDrag) onStartDrag();
    // Blocks until the drag is over, drop included. The flag raised by onStartDrag is therefore
    // still set while the target asks acceptsDrop, and onEndDrag clears it whether the drag was
    // dropped or given up.
    QTreeWidget::startDrag(actions);
    if (onEndDrag) onEndDrag();
  }
  void dragEnterEvent(QDragEnterEvent* e) override { Accept(e); }
  void dragMoveEvent(QDragMoveEvent* e) override { Accept(e); }
  void dropEvent(QDropEvent* e) override {
    if (!Accept(e)) return;
    if (onDrop) onDrop();
  }

 private:
  bool Accept(QDropEvent* e) { return AcceptCopyDrop(e, acceptsDrop); }
};

// A button that is also a drop target. It has the same two drop hooks as LinkList, but a click on
// it stays an ordinary click.
class TrashButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  std::function<bool()> acceptsDrop;
  std::function<void()> onDrop;

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override { Accept(e); }
  void dragMoveEvent(QDragMoveEvent* e) override { Accept(e); }
  void dropEvent(QDropEvent* e) override {
    // Accept comes first so that the event is answered even when no onDrop is set.
    if (Accept(e) && onDrop) onDrop();
  }

 private:
  bool Accept(QDropEvent* e) { return AcceptCopyDrop(e, acceptsDrop); }
};

// Builds a list in the window's common style; the parent owns it. The columns must begin with the
// one that gets hidden, so the first visible text is column 1. Drag settings and hooks are left to
// the caller.
LinkList* MakeList(QWidget* parent, const char* name, const QStringList& columns, const char* hint, int help) {
  auto* list = new LinkList(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setColumnCount(static_cast<int>(columns.size()));
  list->setHeaderLabels(columns);
  list->setColumnHidden(0, true);  // the caption column is never used
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setToolTip(QString::fromLatin1(hint));
  list->setProperty("helpContext", help);
  list->header()->setSectionsClickable(true);
  // A click sorts the rows once. Live sorting is not turned on here, so a row added later stays
  // where it was put until the next click on a header.
  QObject::connect(list->header(), &QHeaderView::sectionClicked, list, [list](int column) {
    const Qt::SortOrder order = list->header()->sortIndicatorSection() == column &&
                                        list->header()->sortIndicatorOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    list->header()->setSortIndicator(column, order);
    list->sortItems(column, order);
  });
  return list;
}

// A hint of two parts: the short one is the tool tip, the long one goes to the status bar.
void SetHint(QWidget* w, const char* hint) {
  const QString text = QString::fromLatin1(hint);
  // "Go|Go to URL" gives the tool tip "Go" and the status text "Go to URL". Without a bar the
  // whole text is the tool tip and the status text is empty.
  w->setToolTip(text.section(QLatin1Char('|'), 0, 0));
  w->setStatusTip(text.section(QLatin1Char('|'), 1));
}

QLabel* BlueLabel(const char* name, const char* text, QWidget* parent) {
  auto* l = new QLabel(QString::fromLatin1(text), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setStyleSheet(QStringLiteral("color: blue"));
  return l;
}

// The head of a list panel: its caption and its count on the left, the trash button that takes
// drags from that list on the right.
struct PanelHead {
  QLabel* caption;
  QLabel* count;
  TrashButton* trash;
};

// Filled by position in brace lists. The first six fields have the same type, so two texts given
// in the wrong order still compile; keep the callers in step when changing the fields.
struct PanelHeadTexts {
  const char* captionName;
  const char* caption;
  const char* countName;
  const char* count;
  const char* trashName;
  const char* trashHint;
  int trashHelp;
};

// Adds the head as the next item of the column. The panel owns the widgets and the returned struct
// merely points at them. The trash button has no drop hooks yet, so it refuses drops until the
// caller sets them.
PanelHead AddPanelHead(QWidget* panel, QVBoxLayout* column, const PanelHeadTexts& t) {
  auto* top = new QHBoxLayout;
  auto* labels = new QVBoxLayout;
  PanelHead head{};
  head.caption = BlueLabel(t.captionName, t.caption, panel);
  head.count = new QLabel(QString::fromLatin1(t.count), panel);
  head.count->setObjectName(QString::fromLatin1(t.countName));
  labels->addWidget(head.caption);
  labels->addWidget(head.count);
  head.trash = new TrashButton(QStringLiteral("Trash"), panel);
  head.trash->setObjectName(QString::fromLatin1(t.trashName));
  head.trash->setToolTip(QString::fromLatin1(t.trashHint));
  head.trash->setProperty("helpContext", t.trashHelp);
  // Without this Qt sends the button no drag events, and its hooks would not be asked.
  head.trash->setAcceptDrops(true);
  top->addLayout(labels, 1);
  top->addWidget(head.trash);
  column->addLayout(top);
  return head;
}

}  // namespace

// The control pointers have no initial values, so the Build calls must come before anything that
// uses the controls: the counts, the status bar's place in the layout and the start page. The
// resource is registered first, as the start page may be loaded from it at the end.
TWebForm::TWebForm(WebFormWiring wiring, QWidget* parent)
    : QWidget(parent, Qt::Window), wiring_(std::move(wiring)) {
  InitWebResources();
  setObjectName(QStringLiteral("WebForm"));
  setWindowTitle(QStringLiteral(" Search the Web for MIDI files"));
  setProperty("helpContext", kHelpWindow);
  setMinimumSize(450, 350);
  resize(542, 373);
  // Centres the window in the usable part of the screen: on an area of 1920 by 1040 at 0,0, a
  // window of 542 by 373 goes to 689,333. Without a screen the position is left alone.
  if (const QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
  // Again when it first shows, on the size its controls give it and with the frame.
  CenterWhenShown(this, nullptr, false);
  // ownBox_ is filled exactly when the wiring brings no box, which ShowMessageDlg relies on when
  // it picks one of the two.
  if (!wiring_.box) ownBox_ = std::make_unique<QtMessageBox>(this, nullptr);
  agHTTP1 = std::make_unique<HttpClient>();
  handOver_ = std::make_unique<HandOver>(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  EP1 = new QTabWidget(this);
  EP1->setObjectName(QStringLiteral("EP1"));
  layout->addWidget(EP1, 1);
  // The order fixes the tab numbers: the browser tab becomes 0, the index that the currentChanged
  // handler tests.
  BuildBrowserTab();
  BuildDownloadTab();
  BuildStatusBar();
  layout->addWidget(StatusBar1);
  UpdateFoundCount();
  UpdateQueueCount();
  // The start page is shown once, at creation.
  WebViewer1->SetHomePage(wiring_.homePage);
  if (!wiring_.homePage.isEmpty()) WebViewer1->SetPageURL(wiring_.homePage);
}

void TWebForm::BuildBrowserTab() {
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  auto* v = new QVBoxLayout(TabSheet1);
  v->setContentsMargins(3, 3, 3, 0);
  auto* row = new QHBoxLayout;
  Location = new QLabel(QStringLiteral("Location (URL)"), TabSheet1);
  Location->setObjectName(QStringLiteral("Location"));
  Location->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Edit1 = new QLineEdit(wiring_.startAddress, TabSheet1);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  SetHint(Edit1, "URL|Type in address of Web location");
  Edit1->setProperty("helpContext", kHelpAddress);
  // Lets eventFilter see a mouse press before the address box does, which context help needs
  // because a line edit has no clicked signal.
  Edit1->installEventFilter(this);
  GoGet = new QToolButton(TabSheet1);
  GoGet->setObjectName(QStringLiteral("GoGet"));
  GoGet->setText(QStringLiteral("Go"));
  SetHint(GoGet, "Go|Go to URL");
  row->addWidget(Location);
  row->addSpacing(5);
  row->addWidget(Edit1, 1);
  row->addWidget(GoGet);
  v->addLayout(row);
  WebViewer1 = new TWebViewer(TabSheet1);
  WebViewer1->setObjectName(QStringLiteral("WebViewer1"));
  v->addWidget(WebViewer1, 1);
  EP1->addTab(TabSheet1, QStringLiteral("   SEARCH THE WEB   "));
  connect(GoGet, &QToolButton::clicked, this, &TWebForm::GoGetClick);
  connect(Edit1, &QLineEdit::returnPressed, this, &TWebForm::GoGetClick);
  connect(WebViewer1, &TWebViewer::PageStatusChange, this, [this](const QString& url, int status) {
    // The trace is written when a load ends, while the page status handler below runs on each
    // status change.
    if (status == TWebViewer::LoadEnded && wiring_.trace) wiring_.trace("web-page", url.toStdString());
    WebViewer1PageStatusChange();
  });
  // The slot answers through its reference arguments, so it has to finish before the viewer goes
  // on. A queued call would come too late to change the address or cancel.
  connect(WebViewer1, &TWebViewer::DoClickURL, this, &TWebForm::WebViewer1DoClickURL, Qt::DirectConnection);
  // Connected after the first tab was added, so building the window does not trigger it. Later, a
  // return to the browser tab puts the cursor in the address box.
  connect(EP1, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 0) Edit1->setFocus();
  });
}

QWidget* TWebForm::BuildFoundPanel() {
  auto* PFF = new QWidget;
  PFF->setObjectName(QStringLiteral("PFF"));
  PFF->setMinimumWidth(kMinFoundWidth);
  auto* v = new QVBoxLayout(PFF);
  v->setContentsMargins(2, 2, 2, 2);
  const PanelHead head = AddPanelHead(PFF, v,
                                      {"Label1", "Drag files from here...", "Label3", "MIDI files found: 0",
                                       "TrashFile", "Trash for selected files", kHelpTrashFound});
  Label1 = head.caption;
  Label3 = head.count;
  TrashFile = head.trash;
  // The flag tells where the drag began: it is set while the found list is being dragged. Queue
  // rows and drags from other programs are refused here.
  head.trash->acceptsDrop = [this] { return DraggingFound; };
  head.trash->onDrop = [this] { TrashFileDragDrop(); };
  // A click does no more than offer context help; discarding files is done by dropping them here.
  connect(TrashFile, &QPushButton::clicked, this, [this] { HelpShown(TrashFile); });
  auto* ff = MakeList(PFF, "FF", {QStringLiteral("Empty"), QStringLiteral("Title"), QStringLiteral("Type"),
                                  QStringLiteral("HTTP reference")},
                      "MIDI files found", kHelpFound);
  // FF has the plain tree type, so the hooks below are set through the local pointer, which still
  // knows it is a LinkList.
  FF = ff;
  // Column 2 is Type, counting the hidden column as 0.
  FF->headerItem()->setTextAlignment(2, Qt::AlignCenter);
  FF->setDragEnabled(true);
  FF->setDragDropMode(QAbstractItemView::DragOnly);
  ff->onStartDrag = [this] { FFStartDrag(); };
  ff->onEndDrag = [this] { FFEndDrag(); };
  // Qt sends pressed when a row is hit, so a press on the empty part of the list shows no help.
  connect(FF, &QTreeWidget::pressed, this, [this] { HelpShown(FF); });
  v->addWidget(FF, 1);
  return PFF;
}

QWidget* TWebForm::BuildQueuePanel() {
  auto* PFS = new QWidget;
  PFS->setObjectName(QStringLiteral("PFS"));
  PFS->setMinimumWidth(kMinFoundWidth);
  auto* v = new QVBoxLayout(PFS);
  v->setContentsMargins(2, 2, 2, 4);
  const PanelHead head = AddPanelHead(PFS, v,
                                      {"Label2", "... to here", "Label4", "Queued for download: 0", "TrashFile2",
                                       "Trash for queued files", kHelpTrashQueued});
  Label2 = head.caption;
  Label4 = head.count;
  TrashFile2 = head.trash;
  // The mirror of the other trash button: this one takes rows dragged from the queue and refuses
  // found files.
  head.trash->acceptsDrop = [this] { return DraggingQueued; };
  head.trash->onDrop = [this] { TrashFile2DragDrop(); };
  connect(TrashFile2, &QPushButton::clicked, this, [this] { HelpShown(TrashFile2); });
  auto* fs = MakeList(PFS, "FS",
                      {QStringLiteral("Empty"), QStringLiteral("Category"), QStringLiteral("Artist"),
                       QStringLiteral("Title"), QStringLiteral("HTTP reference")},
                      "MIDI files queued for download", kHelpQueued);
  FS = fs;
  FS->setDragEnabled(true);
  FS->setAcceptDrops(true);
  FS->setDragDropMode(QAbstractItemView::DragDrop);
  fs->onStartDrag = [this] { FSStartDrag(); };
  fs->onEndDrag = [this] { FSEndDrag(); };
  // Only found files are dropped here; a drag from the queue itself is refused.
  fs->acceptsDrop = [this] { return DraggingFound; };
  fs->onDrop = [this] { FSDragDrop(); };
  connect(FS, &QTreeWidget::pressed, this, [this] { HelpShown(FS); });
  v->addWidget(FS, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(5);
  downLoad = new QPushButton(QStringLiteral("&Download"), PFS);
  downLoad->setObjectName(QStringLiteral("downLoad"));
  downLoad->setToolTip(QStringLiteral("Download queued files"));
  downLoad->setProperty("helpContext", kHelpDownload);
  // The queue starts empty and no transfer runs, so both buttons start disabled.
  downLoad->setEnabled(false);
  EndDownLoad = new QPushButton(QStringLiteral("&Cancel"), PFS);
  EndDownLoad->setObjectName(QStringLiteral("EndDownLoad"));
  EndDownLoad->setToolTip(QStringLiteral("Cancel download"));
  EndDownLoad->setProperty("helpContext", kHelpCancel);
  EndDownLoad->setEnabled(false);
  connect(downLoad, &QPushButton::clicked, this, [this] {
    // In context-help mode the click is used up by the help and no download starts.
    if (!HelpShown(downLoad)) downLoadClick();
  });
  connect(EndDownLoad, &QPushButton::clicked, this, [this] {
    if (!HelpShown(EndDownLoad)) EndDownLoadClick();
  });
  buttons->addStretch(1);
  buttons->addWidget(downLoad);
  buttons->addWidget(EndDownLoad);
  buttons->addStretch(1);
  v->addLayout(buttons);
  return PFS;
}

QWidget* TWebForm::BuildResultPanel() {
  auto* PFD = new QWidget;
  PFD->setObjectName(QStringLiteral("PFD"));
  PFD->setMinimumHeight(kMinResultHeight);
  auto* v = new QVBoxLayout(PFD);
  v->setContentsMargins(2, 2, 2, 2);
  auto* row = new QHBoxLayout;
  row->setSpacing(5);
  Label5 = new QLabel(QStringLiteral("Downloaded: 0"), PFD);
  Label5->setObjectName(QStringLiteral("Label5"));
  // Kept as a local because its text stays fixed; the panel owns it, as it does the others.
  auto* Label6 = new QLabel(QStringLiteral("Current"), PFD);
  Label6->setObjectName(QStringLiteral("Label6"));
  DName = new QLineEdit(PFD);
  DName->setObjectName(QStringLiteral("DName"));
  DName->setReadOnly(true);
  DStat = new QLineEdit(PFD);
  DStat->setObjectName(QStringLiteral("DStat"));
  DStat->setReadOnly(true);
  DStat->setFixedWidth(140);
  DStat->setVisible(false);  // the status text is kept, never shown
  EPB1 = new QProgressBar(PFD);
  EPB1->setObjectName(QStringLiteral("EPB1"));
  EPB1->setRange(0, 100);
  EPB1->setValue(0);
  EPB1->setFixedWidth(140);
  EPB1->setTextVisible(false);
  CloseWF = new QPushButton(QStringLiteral("Close"), PFD);
  CloseWF->setObjectName(QStringLiteral("CloseWF"));
  CloseWF->setProperty("helpContext", kHelpClose);
  connect(CloseWF, &QPushButton::clicked, this, [this] {
    // close() leads to closeEvent, so this button and the window frame's own close take the same
    // path.
    if (!HelpShown(CloseWF)) close();
  });
  row->addWidget(Label5);
  row->addWidget(Label6);
  row->addWidget(DName, 1);
  row->addWidget(DStat);
  row->addWidget(EPB1);
  row->addWidget(CloseWF);
  v->addLayout(row);
  // Needs no LinkList pointer: no hooks are set and dragging is not enabled, so the results are
  // for reading.
  FD = MakeList(PFD, "FD",
                {QStringLiteral("Empty"), QStringLiteral("Result"), QStringLiteral("Category"),
                 QStringLiteral("Artist"), QStringLiteral("Title"), QStringLiteral("HTTP reference")},
                "Status of MIDI files downloaded", kHelpDone);
  connect(FD, &QTreeWidget::pressed, this, [this] { HelpShown(FD); });
  v->addWidget(FD, 1);
  return PFD;
}

// Nests two splitters: the inner one puts the found files beside the queue, and the outer one puts
// that pair above the results. The panels are made without a parent and become owned when a
// splitter takes them in.
void TWebForm::BuildDownloadTab() {
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  auto* v = new QVBoxLayout(TabSheet2);
  v->setContentsMargins(0, 0, 0, 0);
  Splitter2 = new QSplitter(Qt::Vertical, TabSheet2);
  Splitter2->setObjectName(QStringLiteral("Splitter2"));
  // Keeps a panel from being dragged shut, so the minimum sizes hold: 190 wide for the found and
  // queue panels, 130 high for the results.
  Splitter2->setChildrenCollapsible(false);
  Splitter1 = new QSplitter(Qt::Horizontal, Splitter2);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  Splitter1->addWidget(BuildFoundPanel());
  Splitter1->addWidget(BuildQueuePanel());
  Splitter2->addWidget(Splitter1);
  Splitter2->addWidget(BuildResultPanel());
  v->addWidget(Splitter2);
  EP1->addTab(TabSheet2, QStringLiteral("    DOWNLOAD FILES    "));
}

void TWebForm::BuildStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setToolTip(QStringLiteral("Download statistics"));
  StatusBar1->setSizeGripEnabled(true);
  const int widths[4] = {110, 80, 90, 50};
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel(StatusBar1);
    panels_[i]->setMinimumWidth(widths[i]);
    // The first three panels get no stretch; the last one takes the spare width.
    StatusBar1->addWidget(panels_[i], i == 3 ? 1 : 0);
  }
}

// The index must be 0 to 3 and is not checked; BuildStatusBar must have run.
void TWebForm::SetPanel(int index, const QString& text) { panels_[index]->setText(text); }

// The caller's help context is not used: the box is given 0 whatever is passed.
int TWebForm::ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons, int) {
  IMessageBox* box = wiring_.box ? wiring_.box : ownBox_.get();
  return box->ShowMessageDlg(text, kind, buttons, 0);
}

// True means the click has been spent on help and the caller must not act on it. Without a hook
// the answer is false, so the controls work as usual.
bool TWebForm::HelpShown(QObject* sender) { return wiring_.tryContextHelp && wiring_.tryContextHelp(sender); }

void TWebForm::showEvent(QShowEvent* event) {
  // The directory is loaded into the viewer at each showing and stored back by closeEvent, so the
  // wiring's string holds it while the window is closed.
  if (wiring_.shortcutDir) WebViewer1->ShortcutDir = Q(*wiring_.shortcutDir);
  DraggingFound = false;
  HarvestEnabled = true;
  for (QLabel* l : {Label1, Label2}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  QWidget::showEvent(event);
}

bool TWebForm::event(QEvent* event) {
  // A window with a status bar shows the status tips there, as a main window does.
  if (event->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    // Qt sends an empty tip when the mouse leaves a control. Clearing the message brings back the
    // four panels, which a shown message covers.
    if (tip.isEmpty()) {
      StatusBar1->clearMessage();
    } else {
      StatusBar1->showMessage(tip);
    }
    return true;
  }
  return QWidget::event(event);
}

bool TWebForm::eventFilter(QObject* watched, QEvent* event) {
  // Returning true keeps the press from the address box. Other events, and presses outside help
  // mode, go on to it.
  if (watched == Edit1 && event->type() == QEvent::MouseButtonPress && HelpShown(Edit1)) return true;
  return QWidget::eventFilter(watched, event);
}

// Stops a transfer and closes without waiting for the worker, so the window object must outlive
// this call while a thread still runs; CanRelease tells when it may be freed.
void TWebForm::closeEvent(QCloseEvent* event) {
  if (wiring_.shortcutDir) *wiring_.shortcutDir = WebViewer1->ShortcutDir.toStdString();
  // Both flags are set before Cancel, so whatever the ended transfer wakes already finds the stop
  // request.
  Downloading = false;
  CancelRequested = true;
  agHTTP1->Cancel();
  // An enabled Cancel button marks a run in progress. The buttons then go back to rest, with
  // Download enabled if rows are still queued.
  if (EndDownLoad->isEnabled()) {
    EndDownLoad->setEnabled(false);
    downLoad->setEnabled(FS->topLevelItemCount() > 0);
  }
  event->accept();
  // During shut-down the closed hook is not called, so no release timer is armed for a program
  // that is already ending.
  const bool ending = (wiring_.shuttingDown && wiring_.shuttingDown()) || QCoreApplication::closingDown();
  if (!ending && wiring_.closed) wiring_.closed();
}

}  // namespace tw
