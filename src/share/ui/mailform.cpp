/*
 * Builds and runs the mail window: recipient, subject, text and attachment list, with a toolbar
 * and menus that share the same click handlers. Clicks are first offered to the help cursor
 * through Help, and act only when it does not take them. Closing hides the window and saves the
 * settings, and closed_ stays set until ShowWindow shows it again. AttachTunes keeps rows_ and the
 * visible list in step.
 */
#include "share/ui/mailform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

#include "platform/qt/dialoghelp.h"
#include "platform/qt/placement.h"
#include "platform/qt/qtmessagebox.h"
#include "platform/trace.h"
#include "share/ui/setupdlg.h"
#include "share/ui/smtpthread.h"

namespace tw {

namespace {

// Returns the widget it was given, with its own type, so that creation and naming fit in one
// expression. A help context of 0 leaves the property unset.
template <typename W>
W* Named(W* w, const char* name, int helpContext) {
  w->setObjectName(QString::fromLatin1(name));
  if (helpContext) w->setProperty("helpContext", helpContext);
  return w;
}

QToolButton* SpeedButton(QWidget* parent, const char* name, const char* hint, QStyle::StandardPixmap icon) {
  auto* b = Named(new QToolButton(parent), name, 1701);
  b->setToolTip(QString::fromLatin1(hint));
  b->setIcon(parent->style()->standardIcon(icon));
  b->setAutoRaise(true);
  return b;
}

}  // namespace

TMailForm::TMailForm(MailFormWiring wiring)
    : QMainWindow(nullptr),
      wiring_(std::move(wiring)),
      box_(std::make_unique<QtMessageBox>(this, wiring_.showHelp)) {
  setObjectName(QStringLiteral("MailForm"));
  setProperty("helpContext", 1700);
  setWindowTitle(QStringLiteral(" Tunewright mail"));
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
  setMinimumSize(350, 360);
  resize(395, 435);
  // rect().center() is half the window's own size, so the two middles meet. On an available area
  // of 1920 by 1040 at the origin, the 395 by 435 window goes to 762, 302.
  if (QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  // Again when it first shows, on the size its controls give it and with the frame.
  CenterWhenShown(this, nullptr, false);
  // FormCreate: the settings are read once, when the window is made.
  setup_ = LoadMailSetup(wiring_.iniFileName);
  BuildControls();
  BuildMenus();
  EndTransferUI();
}

TMailForm::~TMailForm() {
  // Cancelled first, so that the transfer has a reason to end within the 5000 ms waited for below.
  if (transfer_) transfer_->Cancel();
  WaitForThread(5000);
  DetachRelay();
}

// Stacks toolbar, address fields, splitter and bottom strip in one column. Each widget has a
// parent, which deletes it, so the member pointers own nothing.
void TMailForm::BuildControls() {
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* toolBar = Named(new QFrame(central), "ToolBar", 1701);
  toolBar->setFixedHeight(33);
  toolBar->setFrameShape(QFrame::StyledPanel);
  auto* tools = new QHBoxLayout(toolBar);
  tools->setContentsMargins(2, 2, 2, 2);
  SendButton = SpeedButton(toolBar, "SendButton", "Send", QStyle::SP_ArrowRight);
  CancelButton = SpeedButton(toolBar, "CancelButton", "Cancel", QStyle::SP_DialogCancelButton);
  CancelButton->setProperty("Tag", 1);
  SetupButton = SpeedButton(toolBar, "SetupButton", "Setup", QStyle::SP_FileDialogDetailedView);
  ExitButton = SpeedButton(toolBar, "ExitButton", "Exit", QStyle::SP_DialogCloseButton);
  for (QToolButton* b : {SendButton, CancelButton, SetupButton, ExitButton}) tools->addWidget(b);
  tools->addStretch();
  // Help returns true when the help cursor took the click; the button then shows its topic and
  // does nothing else. The menu items follow the same pattern.
  connect(SendButton, &QToolButton::clicked, this, [this] { if (!Help(SendButton)) SendButtonClick(); });
  connect(CancelButton, &QToolButton::clicked, this, [this] { if (!Help(CancelButton)) CancelButtonClick(); });
  connect(SetupButton, &QToolButton::clicked, this, [this] { if (!Help(SetupButton)) SetupButtonClick(); });
  connect(ExitButton, &QToolButton::clicked, this, [this] { if (!Help(ExitButton)) ExitButtonClick(); });
  column->addWidget(toolBar);

  SendInfoPanel = Named(new QWidget(central), "SendInfoPanel", 1702);
  auto* info = new QGridLayout(SendInfoPanel);
  info->setContentsMargins(4, 2, 2, 2);
  ToEdit = Named(new QLineEdit(SendInfoPanel), "ToEdit", 301);
  // A list of recipients has no length of its own: the box's default limit would cut it silently.
  ToEdit->setMaxLength(std::numeric_limits<int>::max());
  SubjectEdit = Named(new QLineEdit(SendInfoPanel), "SubjectEdit", 302);
  SubjectEdit->setMaxLength(static_cast<int>(kMailTextMaxChars));
  auto* toLabel = new QLabel(QStringLiteral("To:"), SendInfoPanel);
  auto* subjectLabel = new QLabel(QStringLiteral("Subject:"), SendInfoPanel);
  toLabel->setBuddy(ToEdit);
  subjectLabel->setBuddy(SubjectEdit);
  info->addWidget(toLabel, 0, 0);
  info->addWidget(ToEdit, 0, 1);
  info->addWidget(subjectLabel, 1, 0);
  info->addWidget(SubjectEdit, 1, 1);
  column->addWidget(SendInfoPanel);

  auto* splitter = Named(new QSplitter(Qt::Vertical, central), "Splitter1", 0);
  BodyMemo = Named(new QPlainTextEdit(splitter), "BodyMemo", 303);
  BodyMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* bottom = new QWidget(splitter);
  auto* bottomColumn = new QVBoxLayout(bottom);
  bottomColumn->setContentsMargins(0, 0, 0, 0);
  bottomColumn->setSpacing(0);
  auto* panel2 = Named(new QFrame(bottom), "Panel2", 1709);
  panel2->setFixedHeight(22);
  auto* panel2Row = new QHBoxLayout(panel2);
  panel2Row->setContentsMargins(2, 0, 2, 0);
  panel2Row->addWidget(new QLabel(QStringLiteral(" Attachments:"), panel2));
  CheckBox1 = Named(new QCheckBox(QStringLiteral("Send as compressed archive (recommended)"), panel2), "CheckBox1", 305);
  CheckBox1->setChecked(true);
  // The box has already flipped when clicked arrives, so a click meant for help has to be undone:
  // a checked box reports false here and is set back to true.
  connect(CheckBox1, &QCheckBox::clicked, this, [this](bool checked) {
    if (!Help(CheckBox1)) return;
    // Keeps the flip back from sending out toggled as if the user had changed the choice.
    const QSignalBlocker block(CheckBox1);
    CheckBox1->setChecked(!checked);  // the click only showed help
  });
  panel2Row->addWidget(CheckBox1);
  panel2Row->addStretch();
  bottomColumn->addWidget(panel2);
  ListView1 = Named(new QTreeWidget(bottom), "ListView1", 304);
  ListView1->setRootIsDecorated(false);
  // Grid lines. A style sheet that draws the items draws their selection too: without its own colours
  // a selected row went white on white once the list lost the focus.
  ListView1->setStyleSheet(QStringLiteral(
      "QTreeView::item { border: 1px solid palette(midlight); }"
      "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setHeaderLabels({QStringLiteral("Category"), QStringLiteral("Artist"), QStringLiteral("Title"),
                              QStringLiteral("Duration"), QStringLiteral("Size (bytes)")});
  ListView1->headerItem()->setTextAlignment(3, Qt::AlignCenter);
  ListView1->headerItem()->setTextAlignment(4, Qt::AlignCenter);
  ListView1->setMinimumHeight(111);
  // The list is still empty, so this fits the columns to their headings; AttachTunes fits them
  // again to the rows.
  FitColumns();
  bottomColumn->addWidget(ListView1);
  splitter->addWidget(BodyMemo);
  splitter->addWidget(bottom);
  // When the window grows, the added height goes to the text; the attachment part keeps its size.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setSizes({1000, 22 + 111});  // the text takes the room the attachment list leaves
  column->addWidget(splitter, 1);

  // The bottom strip: the status bar, with the progress bar laid over its second panel.
  auto* panel1 = Named(new QWidget(central), "Panel1", 1706);
  auto* strip = new QHBoxLayout(panel1);
  strip->setContentsMargins(0, 0, 0, 0);
  StatusBar1 = Named(new QStatusBar(panel1), "StatusBar1", 1707);
  strip->addWidget(StatusBar1);
  column->addWidget(panel1);
  setCentralWidget(central);

  StatusBar1->setSizeGripEnabled(false);
  for (int i = 0; i < 3; ++i) {
    statusPanels_[i] = new QLabel(StatusBar1);
    statusPanels_[i]->setFrameShape(QFrame::Panel);
    statusPanels_[i]->setFrameShadow(QFrame::Sunken);
  }
  // The second and third panels have fixed widths and the first takes the rest, so the second one
  // moves whenever the window changes width.
  statusPanels_[1]->setFixedWidth(130);
  statusPanels_[2]->setFixedWidth(20);
  StatusBar1->addWidget(statusPanels_[0], 1);
  StatusBar1->addWidget(statusPanels_[1]);
  StatusBar1->addWidget(statusPanels_[2]);
  // Not added to any layout, but a child of the status bar like the panels, so that a panel's
  // geometry can be given to it unchanged.
  ProgressBar1 = Named(new QProgressBar(StatusBar1), "ProgressBar1", 1708);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->hide();
  // The panel's moves and resizes are what keep the progress bar over it; see eventFilter.
  statusPanels_[1]->installEventFilter(this);

  // Mouse presses in the text and the list arrive at their viewports, so a filter on the widgets
  // themselves would miss them.
  for (QWidget* w : {static_cast<QWidget*>(ToEdit), static_cast<QWidget*>(SubjectEdit), BodyMemo->viewport(),
                     ListView1->viewport()}) {
    w->installEventFilter(this);
  }
  ToEdit->setFocus();
}

void TMailForm::BuildMenus() {
  QMenu* file = Named(menuBar()->addMenu(QStringLiteral("&File")), "File1", 1712);
  // The closure reads Send1 only when triggered, by which time addAction has returned and the
  // member is set.
  Send1 = file->addAction(QStringLiteral("&Send"), this, [this] { if (!Help(Send1)) SendButtonClick(); });
  Cancel1 = file->addAction(QStringLiteral("&Cancel"), this, [this] { if (!Help(Cancel1)) CancelButtonClick(); });
  file->addSeparator();
  Exit1 = file->addAction(QStringLiteral("E&xit"), this, [this] { if (!Help(Exit1)) ExitButtonClick(); });
  Setup1 = menuBar()->addAction(QStringLiteral("&Setup"));
  connect(Setup1, &QAction::triggered, this, [this] { if (!Help(Setup1)) SetupButtonClick(); });
  QMenu* help = Named(menuBar()->addMenu(QStringLiteral("&Help")), "Help1", 1719);
  Help1 = help->menuAction();
  QAction* cursor = help->addAction(QStringLiteral("&Use help cursor"), this, [this] {
    if (wiring_.useHelpCursor) wiring_.useHelpCursor();
  });
  QAction* view = help->addAction(QStringLiteral("&View help file"), this, [this] {
    if (wiring_.showHelp) wiring_.showHelp(0);
  });
  help->addSeparator();
  QAction* about = help->addAction(QStringLiteral("&About"), this, [this] {
    if (wiring_.showAbout) wiring_.showAbout(this);
  });
  // Gives these actions the names and help contexts by which Help can tell them apart when they
  // are passed as sender.
  const std::pair<QAction*, std::pair<const char*, int>> actions[] = {
      {Send1, {"Send1", 1713}}, {Cancel1, {"Cancel1", 1714}}, {Exit1, {"Exit1", 1717}},
      {Setup1, {"Setup1", 1718}}, {about, {"About1", 1720}}};
  for (const auto& [action, id] : actions) {
    action->setObjectName(QString::fromLatin1(id.first));
    action->setProperty("helpContext", id.second);
  }
  cursor->setObjectName(QStringLiteral("Usehelpcursor1"));
  view->setObjectName(QStringLiteral("Viewhelpfile1"));
  // An entry whose callback was not supplied would do nothing, so it is hidden.
  cursor->setVisible(static_cast<bool>(wiring_.useHelpCursor));
  view->setVisible(static_cast<bool>(wiring_.showHelp));
  about->setVisible(static_cast<bool>(wiring_.showAbout));
}

// True means the click was used up for help and the caller must not act on it. Without a callback
// it is false, and each control works normally.
bool TMailForm::Help(QObject* sender) {
  return wiring_.tryContextHelp && wiring_.tryContextHelp(sender, false);
}

bool TMailForm::eventFilter(QObject* watched, QEvent* e) {
  // Falls through on purpose: the panel still has to handle its own move or resize.
  if (watched == statusPanels_[1] && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) {
    StatusBar1Resize();
  }
  // ToEditClick: a click in help mode shows the control's topic instead of reaching it.
  if (e->type() == QEvent::MouseButtonPress) {
    // The help context was set on the control, not on its viewport, so the viewport is traced back
    // to its owner before Help is asked.
    QObject* control = watched == BodyMemo->viewport() ? BodyMemo
                       : watched == ListView1->viewport() ? static_cast<QObject*>(ListView1)
                                                          : watched;
    // Returning true swallows the press, so the caret and the selection stay where they were.
    if (Help(control)) return true;
  }
  return QMainWindow::eventFilter(watched, e);
}

void TMailForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TMailForm::ShowWindow() {
  // Must come before show, while the window still counts as hidden. A window already open or
  // minimised keeps its attachments.
  if (isHidden()) FormShow();
  show();
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void TMailForm::FormShow() {
  // The rows of the last run go; their files stay until the next start empties the work folder.
  ListView1->clear();
  rows_.clear();
  // Left set, this would make the stop callback in AttachTunes answer true from the start, so a
  // closed window has to be shown again before tunes are attached.
  closed_ = false;
}

void TMailForm::SetStatusText(const std::string& text) {
  statusPanels_[0]->setText(QString::fromStdString(text));
  Trace("mail-status", text);
}

std::string TMailForm::StatusText() const { return statusPanels_[0]->text().toStdString(); }

void TMailForm::ClearAttachments() {
  // The qualifier is needed: the member of the same name hides the free function.
  tw::ClearAttachments(rows_, wiring_.tempMailDir);
  ListView1->clear();
}

// Replaces the attachments rather than adding to them: the old ones go even when keys is empty or
// there is no store.
void TMailForm::AttachTunes(const std::vector<std::string>& keys) {
  ClearAttachments();
  IMailTuneSource* store = wiring_.store ? wiring_.store() : nullptr;
  if (keys.empty() || !store) {
    Trace("mail-attached", "0");
    return;
  }
  // Positions count from 0, so five keys give the range 0 to 4 and the bar is full at the last
  // one.
  ProgressBar1->setRange(0, static_cast<int>(keys.size()) - 1);
  AttachOptions options;
  options.tempMailDir = wiring_.tempMailDir;
  options.thousandsSeparator = QLocale().groupSeparator().toStdString();
  // Lets a run end early once the window is closed or the program is shutting down.
  options.stop = [this] { return ShuttingDown() || closed_; };
  options.progress = [this](int position) { ProgressBar1->setValue(position); };
  // Puts the bar back to 0 and to the range BuildControls gave it on every way out, an exception
  // from the attaching included.
  struct Reset {
    QProgressBar* bar;
    ~Reset() {
      bar->setValue(0);
      bar->setRange(0, 100);
    }
  } reset{ProgressBar1};
  rows_ = tw::AttachTunes(keys, *store, options);
  for (const MailRow& row : rows_) AddRow(row);
  FitColumns();
  // Reports the rows obtained, not the keys asked for.
  Trace("mail-attached", std::to_string(rows_.size()));
}

void TMailForm::FitColumns() {
  // Every column as wide as its heading or its widest text, whichever is wider.
  for (int c = 0; c < ListView1->columnCount(); ++c) ListView1->resizeColumnToContents(c);
}

void TMailForm::AddRow(const MailRow& row) {
  // Made with the list as parent, the item is appended to it and belongs to it.
  auto* item = new QTreeWidgetItem(ListView1);
  // The order must match the header labels set in BuildControls; columns 3 and 4, duration and
  // size, are centred as their headings are.
  const std::string texts[] = {row.category, row.artist, row.title, row.duration, row.size};
  for (int c = 0; c < 5; ++c) item->setText(c, QString::fromStdString(texts[c]));
  item->setTextAlignment(3, Qt::AlignCenter);
  item->setTextAlignment(4, Qt::AlignCenter);
}

void TMailForm::StatusBar1Resize() {
  // Over the second panel, which starts where the first one's width ends.
  ProgressBar1->setGeometry(statusPanels_[1]->geometry());
}

void TMailForm::closeEvent(QCloseEvent* e) {
  // During a transfer the user must cancel first, but a shutdown goes through, and FormClose then
  // cancels the transfer. A refused close saves nothing and leaves closed_ alone.
  if (transferring_ && !ShuttingDown()) {
    ShowMessageDlg("Transfer in Progress.  Click Cancel button first.");
    e->ignore();
    return;
  }
  FormClose();
  e->accept();  // hides the window; it is kept for the next mail
}

void TMailForm::FormClose() {
  if (transfer_) transfer_->Cancel();
  SaveMailSetup();
  closed_ = true;
}

void TMailForm::SaveMailSetup() {
  std::string error;
  // A failed save is told to the user except during shutdown, where a message box would wait for
  // an answer while the program is ending.
  if (!tw::SaveMailSetup(wiring_.iniFileName, setup_, &error) && !ShuttingDown()) {
    ShowMessageDlg("The mail settings could not be saved: " + error);
  }
}

// The caller must have begun the shutdown, so that ShuttingDown is already true; otherwise
// closeEvent refuses during a transfer and only the wait is left.
void TMailForm::CloseForShutdown(int timeoutMs) {
  close();  // saves and cancels; never refused while shutting down
  WaitForThread(timeoutMs);
}

void TMailForm::SetupButtonClick() {
  TSetupDlg dialog(this);
  if (wiring_.showHelp) new DialogHelp(&dialog, wiring_.showHelp);
  dialog.Fill(setup_);
  CenterWhenShown(&dialog, this);
  // The dialog is filled from setup_ and gives its result only when accepted, so cancelling
  // changes nothing. The new values stay in memory here; FormClose writes them to the file.
  if (ExecDialog(dialog, 1718) == QDialog::Accepted) setup_ = dialog.Result(setup_);
}

int TMailForm::ShowMessageDlg(const std::string& text, int helpContext) {
  return box_->ShowMessageDlg(text, MsgDlgType::Error, kButtonsOK, helpContext);
}

}  // namespace tw
