/*
 * Shows the titles of the music program in a grid and lets the user play, delete, shuffle or clear
 * them. Each action goes to the PlayController first, and the window is then filled again from the
 * controller's entries and index, so it keeps no list of its own. ShowProgram does the filling
 * from a model made by BuildProgramView. Grid events arrive through callbacks set in the
 * constructor, and the title column gives way when the columns are wider than the view.
 */
#include "player/ui/viewprog.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "grid/ui/tunegridview.h"
#include "player/programview.h"

namespace tw {

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

constexpr int kMinWidth = 330;
constexpr int kMinHeight = 280;
constexpr int kPanel1Height = 120;
constexpr int kMinTitleWidth = 40;

QPushButton* Button(const char* caption, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setFixedSize(70, 25);
  return b;
}

}  // namespace

TViewProgFrm::TViewProgFrm(PlayController& player, std::function<bool(int32_t, TTuneRec&)> readByKey,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), player_(player), readByKey_(std::move(readByKey)) {
  setObjectName(QStringLiteral("ViewProgFrm"));
  setWindowTitle(QStringLiteral("Music program titles"));
  setMinimumSize(kMinWidth, kMinHeight);
  resize(302, 450);

  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QStringLiteral("Splitter1"));
  splitter_->setHandleWidth(3);
  panel1_ = new QWidget;
  panel1_->setObjectName(QStringLiteral("Panel1"));
  panel1_->setMinimumHeight(kPanel1Height);
  auto* panel2 = new QWidget;
  panel2->setObjectName(QStringLiteral("Panel2"));
  splitter_->addWidget(panel1_);
  splitter_->addWidget(panel2);
  // The upper panel cannot be dragged shut; UpdateVisualEffects alone decides whether it shows.
  splitter_->setCollapsible(0, false);
  splitter_->setStretchFactor(1, 1);

  label_ = new QLabel(panel2);
  label_->setObjectName(QStringLiteral("Label1"));
  label_->setAlignment(Qt::AlignHCenter);
  grid_.ViewerMode = true;
  grid_.SetColCount(4);
  grid_.SetColumnTitles({"Order", "Title", "Artist", "Duration"});
  grid_.SetColumnCentered(0, true);
  grid_.SetColumnCentered(1, false);
  grid_.SetColumnCentered(2, true);
  grid_.SetColumnCentered(3, true);
  view_ = new TuneGridView(grid_, panel2);
  view_->setObjectName(QStringLiteral("SG1"));
  // The room for the columns is that of the viewport, which also changes with the scroll bars, so
  // its resize events are watched and not those of the window.
  view_->viewport()->installEventFilter(this);
  shuffle_ = Button("&Shuffle", panel2);
  clear_ = Button("&Clear", panel2);
  close_ = Button("C&lose", panel2);
  shuffle_->setObjectName(QStringLiteral("BitBtn2"));
  clear_->setObjectName(QStringLiteral("BitBtn3"));
  close_->setObjectName(QStringLiteral("BitBtn1"));

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  buttons->addStretch();
  buttons->addWidget(shuffle_);
  buttons->addWidget(clear_);
  buttons->addWidget(close_);
  buttons->addStretch();
  auto* p2 = new QVBoxLayout(panel2);
  p2->setContentsMargins(3, 3, 3, 5);
  p2->addWidget(label_);
  p2->addWidget(view_, 1);
  p2->addLayout(buttons);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  all->addWidget(splitter_);

  // The row is remembered because the double-click callback gets none. Row 0 holds the column
  // titles and is not selected.
  grid_.OnMouseDown = [this](TMyStringGrid& g, TMouseButton, TShiftState, int, int row) {
    lastMouseRow_ = row;
    if (row > 0) g.SetRowSelected(row, true);
  };
  grid_.OnDblClick = [this](TMyStringGrid&) {
    if (!player_.Program().Empty() && lastMouseRow_ > 0) PlayFromRow();
  };
  grid_.OnKeyUp = [this](TMyStringGrid&, uint16_t& key, TShiftState) { KeyUp(key); };
  // When the grid gets the focus, the selection is brought back to the cursor row alone.
  grid_.OnEnter = [](TMyStringGrid& g) {
    g.UnselectAllRows();
    g.SetRowSelected(g.Row(), true);
  };
  connect(shuffle_, &QPushButton::clicked, this, &TViewProgFrm::ShuffleClick);
  connect(clear_, &QPushButton::clicked, this, &TViewProgFrm::ClearClick);
  connect(close_, &QPushButton::clicked, this, &QWidget::hide);
  // "C&lose" is the window's cancel button: Escape closes it.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Goes through the button, so Escape and a click take the same path.
  connect(escape, &QShortcut::activated, close_, &QPushButton::click);
}

TViewProgFrm::~TViewProgFrm() {
  // The view reads the grid to its end; the grid is a member and goes before the child widgets.
  // Cleared first: the view's viewport still sends events to the filter while the view goes.
  delete std::exchange(view_, nullptr);
}

// Program entries start at grid row 1 below the titles: three entries make a row count of 4 and
// fill rows 1 to 3. The row updates are bracketed, and the columns are fitted once the cells are
// filled, since their widths depend on the texts.
void TViewProgFrm::ShowProgram(const std::vector<std::string>& list, int current) {
  const ProgramViewModel m = BuildProgramView(list, current, player_.ShownMode(), readByKey_);
  shuffle_->setEnabled(m.shuffleEnabled);
  clear_->setEnabled(m.clearEnabled);
  if (mainButtons) mainButtons(m.shuffleEnabled, m.clearEnabled);
  grid_.BeginRowsUpdate();
  grid_.SetRowCount(static_cast<int>(m.rows.size()) + 1);
  for (size_t i = 0; i < m.rows.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    const ProgramViewRow& row = m.rows[i];
    grid_.SetCell(0, r, row.order);
    grid_.SetCell(1, r, row.title);
    grid_.SetCell(2, r, row.artist);
    grid_.SetCell(3, r, row.duration);
  }
  grid_.EndRowsUpdate();
  label_->setText(Q(m.summary));
  grid_.FitAllColumns();
  FitTitleColumn(false);
  grid_.UnselectAllRows();
  // A current index past the end (after deletions) selects nothing.
  if (!list.empty() && m.currentRow >= 1 && m.currentRow < grid_.RowCount()) {
    grid_.SetRowSelected(m.currentRow, true);
    grid_.SetRow(m.currentRow);
  }
}

// A hidden window is not filled, so whoever shows it has to call this afterwards. A missing entry
// list is shown as an empty program.
void TViewProgFrm::Refresh() {
  if (!isVisible()) return;
  const auto* entries = player_.Program().EntriesOrNull();
  ShowProgram(entries ? *entries : std::vector<std::string>{}, player_.Program().Index());
}

// Asked again at each showing and activation, so a setting changed elsewhere takes effect when the
// user returns. Without the callback the panel stays hidden.
void TViewProgFrm::UpdateVisualEffects() {
  const bool on = visualEffectsChecked && visualEffectsChecked();
  panel1_->setVisible(on);
}

// Plays the grid's cursor row. The top row is saved and put back because starting a title may
// refill the grid and scroll it.
void TViewProgFrm::PlayFromRow() {
  if (player_.Program().Empty()) return;
  savedTopRow_ = grid_.TopRow();
  player_.PlayFromRow(grid_.Row());
  grid_.SetTopRow(savedTopRow_);
  view_->setFocus();
  QApplication::processEvents();
  // Events handled just before may have moved the focus, so it is set a second time.
  view_->setFocus();
}

// The key is zeroed through the reference before the action, so the caller finds it used up.
void TViewProgFrm::KeyUp(uint16_t& key) {
  if (player_.Program().Empty()) return;
  if (key == kVkReturn) {
    key = 0;
    PlayFromRow();
  } else if (key == kVkDelete) {
    key = 0;
    DeleteRow();
  }
}

// A cursor above the first entry counts as row 1. ShowProgram is called directly, so the grid is
// filled whether or not the window is visible. The old scroll position is then restored, unless
// the program index is 0 or less, when the view goes back to the top.
void TViewProgFrm::DeleteRow() {
  savedTopRow_ = grid_.TopRow();
  const int row = grid_.Row() < 1 ? 1 : grid_.Row();
  player_.DeleteRow(row);
  const auto* entries = player_.Program().EntriesOrNull();
  ShowProgram(entries ? *entries : std::vector<std::string>{}, player_.Program().Index());
  if (player_.Program().Index() <= 0) savedTopRow_ = 1;
  grid_.SetTopRow(savedTopRow_);
}

// An unset shuffleEnabled callback does not stop the shuffle. The window is shown before Refresh,
// which would do nothing while it is hidden.
void TViewProgFrm::ShuffleClick() {
  if (shuffleEnabled && !shuffleEnabled()) return;
  player_.ShuffleFromWindow();
  show();
  Refresh();
  view_->setFocus();
}

void TViewProgFrm::ClearClick() {
  player_.ClearFromWindow();
  Refresh();
  view_->setFocus();
}

void TViewProgFrm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  UpdateVisualEffects();
}

bool TViewProgFrm::eventFilter(QObject* watched, QEvent* e) {
  if (view_ && watched == view_->viewport() && e->type() == QEvent::Resize) FitTitleColumn(true);
  return QWidget::eventFilter(watched, e);
}

// With refit the title column first returns to its natural width, so it can grow again in a wider
// window; after ShowProgram it has just been fitted. If the other columns take 250 of 330, a title
// column of 140 shrinks to 80. With a room of 270 it stops at 40, and the columns run 20 past the
// view.
void TViewProgFrm::FitTitleColumn(bool refit) {
  // Column widths change the scroll bars, and with them the room: one pass at a time.
  if (fittingTitle_ || !view_) return;
  fittingTitle_ = true;
  if (refit) grid_.FitColumn(1);
  const int others = grid_.ColWidth(0) + grid_.ColWidth(2) + grid_.ColWidth(3);
  const int room = view_->viewport()->width();
  if (others + grid_.ColWidth(1) > room) grid_.SetColWidth(1, std::max(kMinTitleWidth, room - others));
  fittingTitle_ = false;
}

void TViewProgFrm::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) UpdateVisualEffects();
}

}  // namespace tw
