#include "grid/tabs/categorytabs.h"

#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

#include "grid/ui/tunegridview.h"

namespace tw {

namespace {

const std::vector<std::string> kCategoryColumns = {"Artist", "Title",      "Duration", "Type",
                                                   "Size",   "Date stamp", "Origin",   "Date obtained"};
constexpr int kCentredCategoryColumns[] = {2, 3, 4, 5, 7};

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

GridWidgetFactory TuneGridViewFactory() {
  return [](TMyStringGrid& grid, QWidget* parent) -> QWidget* { return new TuneGridView(grid, parent); };
}

namespace {

// A one-line label that measures its text once. A plain label measures the same text three times
// for its two size hints, and a page control asks every page for them when it is first shown: with
// hundreds of album and category tabs that was a noticeable part of the start-up. The hints are what
// the plain label gives for one line of plain text without a frame, margin or indent.
class StatisticsPanel : public QLabel {
 public:
  using QLabel::QLabel;

  QSize sizeHint() const override {
    if (text().isEmpty()) return QLabel::sizeHint();  // a plain label gives an empty text some room
    // The text is not empty here, so a panel not yet measured never matches.
    if (measuredText_ != text() || measuredFont_ != font()) {
      ensurePolished();
      const int flags = QStyle::visualAlignment(layoutDirection(), alignment()) &
                        ~(Qt::AlignVCenter | Qt::AlignHCenter) & ~Qt::TextWordWrap;
      const QRect text = fontMetrics().boundingRect(0, 0, 0, 2000, flags, this->text());
      const QMargins m = contentsMargins();
      measuredText_ = this->text();
      measuredFont_ = font();
      hint_ = QSize(text.width() + m.left() + m.right(), text.height() + m.top() + m.bottom());
    }
    return hint_.expandedTo(minimumSize());
  }
  QSize minimumSizeHint() const override { return text().isEmpty() ? QLabel::minimumSizeHint() : sizeHint(); }

 private:
  mutable QString measuredText_;
  mutable QFont measuredFont_;
  mutable QSize hint_;
};

}  // namespace

QLabel* MakeStatisticsPanel(const QString& text, QWidget* parent) {
  auto* panel = new StatisticsPanel(text, parent);
  panel->setTextFormat(Qt::PlainText);
  panel->setFixedHeight(19);
  panel->setFrameShape(QFrame::NoFrame);
  panel->setAlignment(Qt::AlignCenter);
  QPalette pal = panel->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  panel->setPalette(pal);
  return panel;
}

QWidget* MakeStatisticsPage(const QString& panelText, QLabel*& panel) {
  auto* page = new QWidget();
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  panel = MakeStatisticsPanel(panelText, page);
  layout->addWidget(panel);
  return page;
}

// A category grid the user has not looked at yet holds only its tunes' keys and what its panel
// totals. Its rows are copied from the all-tunes grid, which holds every tune in the same form, when
// its tab is first shown or its rows are asked for: with a large library this spares a second copy
// of every row and a sort per category at start-up.
class TCategoryTabs::LazyGrid : public ICategoryGrid {
 public:
  // beforeFill: runs once, as the rows are first copied (the tab makes its grid's window then).
  LazyGrid(TMyStringGrid& grid, const TMyStringGrid& mainGrid, IProgressBar* bar, std::function<void()> beforeFill)
      : grid_(grid), main_(mainGrid), live_(grid, bar), beforeFill_(std::move(beforeFill)) {}

  void Fill();

  void BeginRowsUpdate() override {
    ++depth_;
    live_.BeginRowsUpdate();
  }
  void EndRowsUpdate() override {
    --depth_;
    live_.EndRowsUpdate();
  }
  void SetRowCount(int rows) override {
    Fill();
    live_.SetRowCount(rows);
  }
  void FillRow(const TTuneRec& rec, int row) override {
    Fill();
    live_.FillRow(rec, row);
  }
  void AppendRow(const TTuneRec& rec) override {
    if (filled_) return live_.AppendRow(rec);
    pending_.push_back({rec.TuneKey, rec.Seconds, rec.FileSize, false});
  }
  void AddTuneRow(const TTuneRec& rec, bool sorted) override {
    if (filled_) return live_.AddTuneRow(rec, sorted);
    // The grid widens its columns for a title added outside a bulk fill; so will the fill.
    pending_.push_back({rec.TuneKey, rec.Seconds, rec.FileSize, sorted || depth_ == 0});
  }
  void UpdateRowByKey(const TTuneRec& rec, bool replace) override {
    if (filled_) return live_.UpdateRowByKey(rec, replace);
    for (auto& p : pending_) {
      if (p.key != rec.TuneKey) continue;
      p.seconds = rec.Seconds;
      p.bytes = rec.FileSize;
      break;
    }
  }
  void DeleteRowByKey(int32_t key) override {
    if (filled_) return live_.DeleteRowByKey(key);
    const auto it = std::find_if(pending_.begin(), pending_.end(), [key](const auto& p) { return p.key == key; });
    if (it != pending_.end()) pending_.erase(it);
  }
  void Sort(int column) override {
    if (filled_) return live_.Sort(column);
    grid_.SortColumn = column;
    grid_.SortMode = TMyStringGrid::SortModeOfColumn(column, grid_.ColCount(), grid_.SortMode);
  }
  TuneTotals Totals() const override {
    if (filled_) return live_.Totals();
    TuneTotals totals;
    for (const auto& p : pending_) {
      ++totals.TitleCount;
      totals.TotalSeconds += std::max<int32_t>(p.seconds, 0);
      totals.TotalBytes += std::max<int32_t>(p.bytes, 0);
    }
    return totals;
  }
  void DeleteRowsByKeySet(const std::vector<std::string>& keys) override {
    if (filled_) return live_.DeleteRowsByKeySet(keys);
    ForgetKeys(keys);
  }
  void DeleteRowsWithProgress(const std::vector<std::string>& keys) override {
    if (filled_) return live_.DeleteRowsWithProgress(keys);
    ForgetKeys(keys);
  }
  void RenameCategoryInRows(int32_t categoryKey, const std::string& newName) override {
    Fill();
    live_.RenameCategoryInRows(categoryKey, newName);
  }
  void MoveCategoryInRows(int32_t oldKey, int32_t newKey, const std::string& newName) override {
    Fill();
    live_.MoveCategoryInRows(oldKey, newKey, newName);
  }
  void Resort() override {
    if (filled_) live_.Resort();
  }
  void SelectFirstRow() override {
    if (filled_) live_.SelectFirstRow();
  }

 private:
  struct Pending {
    int32_t key;
    int32_t seconds;
    int32_t bytes;
    bool fit;  // added after the bulk fill: the columns take its texts
  };
  void ForgetKeys(const std::vector<std::string>& keys) {
    const auto set = KeySet(keys);
    std::erase_if(pending_, [&set](const Pending& p) { return set.count(p.key) > 0; });
  }

  TMyStringGrid& grid_;
  const TMyStringGrid& main_;
  TuneGridAdapter live_;
  std::function<void()> beforeFill_;
  std::vector<Pending> pending_;
  int depth_ = 0;
  bool filled_ = false;
};

void TCategoryTabs::LazyGrid::Fill() {
  if (filled_) return;
  filled_ = true;
  if (beforeFill_) beforeFill_();
  std::unordered_set<int32_t> keys, fit;
  keys.reserve(pending_.size());
  for (const auto& p : pending_) {
    keys.insert(p.key);
    if (p.fit) fit.insert(p.key);
  }
  std::vector<Pending>().swap(pending_);
  if (keys.empty()) return;
  grid_.BeginRowsUpdate();
  grid_.AppendRowsOfKeys(main_, keys);
  grid_.Sort(grid_.SortColumn, false);
  for (const int32_t key : fit) grid_.FitRowWidths(grid_.FindRowByKey(key));
  grid_.SelectFirstRow();
  grid_.EndRowsUpdate();
}

struct TCategoryTabs::Tab {
  int32_t key = 0;
  QPointer<QWidget> page;  // the page control may go first
  QLabel* panel = nullptr;
  QWidget* gridWidget = nullptr;
  std::unique_ptr<TMyStringGrid> grid;
  std::unique_ptr<LazyGrid> adapter;
};

TCategoryTabs::TCategoryTabs(QTabWidget* pages, QLabel* mainPanel, TMyStringGrid& mainGrid,
                             QWidget* mainGridWidget, GridWidgetFactory factory, IProgressBar* bar,
                             QObject* parent)
    : QObject(parent),
      pages_(pages),
      mainPanel_(mainPanel),
      mainGrid_(mainGrid),
      mainGridWidget_(mainGridWidget),
      mainAdapter_(mainGrid, bar),
      factory_(std::move(factory)),
      bar_(bar) {
  mainGrid_.Sortable = true;
  mainGrid_.ReorderByDrag = false;
  if (pages_->count() > 0) pages_->setTabToolTip(0, QStringLiteral("View all titles"));
  connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
    if (closing_) return;
    for (const auto& tab : tabs_) {
      if (tab->page == pages_->widget(index)) tab->adapter->Fill();
    }
  });
}

TCategoryTabs::~TCategoryTabs() {
  closing_ = true;  // the pages going make other tabs current; none needs its rows now
  // The pages are the page control's; the grids they show are ours and go first.
  for (auto& tab : tabs_) delete tab->page.data();
}

TCategoryTabs::Tab* TCategoryTabs::Find(int32_t key) const {
  for (const auto& tab : tabs_) {
    if (tab->key == key) return tab.get();
  }
  return nullptr;
}

ICategoryGrid* TCategoryTabs::AddCategoryTab(int32_t key, const std::string& caption,
                                             const std::string& hint) {
  auto tab = std::make_unique<Tab>();
  tab->key = key;
  tab->grid = std::make_unique<TMyStringGrid>();
  TMyStringGrid& grid = *tab->grid;
  grid.Sortable = true;
  grid.ReorderByDrag = false;
  grid.TextFormat() = mainGrid_.TextFormat();
  grid.SetColumnTitles(kCategoryColumns);
  for (const int col : kCentredCategoryColumns) grid.SetColumnCentered(col, true);
  // The all-tunes grid's handlers serve every category grid; click and press stay the grid's own.
  grid.OnDblClick = mainGrid_.OnDblClick;
  grid.OnKeyPress = mainGrid_.OnKeyPress;
  grid.OnMouseUp = mainGrid_.OnMouseUp;
  grid.OnStartDrag = mainGrid_.OnStartDrag;
  // The grid's window is made with its rows, when the tab is first shown or its grid is asked for:
  // a library of many categories opens without a window per category that nobody looks at yet.
  tab->adapter = std::make_unique<LazyGrid>(grid, mainGrid_, bar_, [this, t = tab.get()] { MakeGridWidget(*t); });

  tab->page = MakeStatisticsPage(QString::fromLatin1(kInitialCategoryPanelText), tab->panel);
  const int index = pages_->addTab(tab->page, Q(caption));
  pages_->setTabToolTip(index, Q(hint));
  ICategoryGrid* adapter = tab->adapter.get();
  tabs_.push_back(std::move(tab));
  return adapter;
}

void TCategoryTabs::MakeGridWidget(Tab& tab) {
  if (tab.gridWidget || !factory_ || !tab.page) return;
  tab.gridWidget = factory_(*tab.grid, tab.page);
  if (!tab.gridWidget) return;
  if (mainGridWidget_) {
    tab.gridWidget->setToolTip(mainGridWidget_->toolTip());
    tab.gridWidget->setStatusTip(mainGridWidget_->statusTip());
  }
  if (auto* layout = qobject_cast<QVBoxLayout*>(tab.page->layout())) layout->addWidget(tab.gridWidget, 1);
  // A page on screen shows its new window now, not at the next turn of the event loop.
  if (tab.page->isVisible()) tab.gridWidget->show();
}

void TCategoryTabs::RemoveCategoryTab(int32_t key) {
  const auto it = std::find_if(tabs_.begin(), tabs_.end(), [key](const auto& t) { return t->key == key; });
  if (it == tabs_.end()) return;
  // Removing the page also drops its tab's hint, so the hints stay aligned with the pages.
  pages_->removeTab(pages_->indexOf((*it)->page));
  delete (*it)->page.data();
  tabs_.erase(it);
  pages_->setCurrentIndex(0);
}

void TCategoryTabs::RenameCategoryTab(int32_t key, const std::string& caption, const std::string& hint) {
  const int index = PageIndexOfKey(key);
  if (index < 0) return;
  pages_->setTabText(index, Q(caption));
  pages_->setTabToolTip(index, Q(hint));
}

void TCategoryTabs::SetPanelText(int32_t key, const std::string& text) {
  if (QLabel* panel = PanelOfKey(key)) panel->setText(Q(text));
}

int32_t TCategoryTabs::ActiveCategoryKey() const {
  const QWidget* page = pages_->currentWidget();
  for (const auto& tab : tabs_) {
    if (tab->page == page) return tab->key;
  }
  return 0;
}

void TCategoryTabs::GridsLoaded() {
  mainGrid_.FitAllColumns();
  for (auto& tab : tabs_) {
    for (int col = 0; col < tab->grid->ColCount(); ++col)
      tab->grid->SetColWidth(col, mainGrid_.ColWidth(col + 1));
  }
}

std::string TCategoryTabs::ThousandsSeparator() const {
  return QLocale().groupSeparator().toStdString();
}

int TCategoryTabs::PageIndexOfKey(int32_t key) const {
  const Tab* tab = Find(key);
  return tab ? pages_->indexOf(tab->page) : -1;
}

int TCategoryTabs::ActivePageIndex() const {
  return pages_->currentIndex();
}

TMyStringGrid& TCategoryTabs::ActiveGrid() {
  Tab* tab = Find(ActiveCategoryKey());
  if (!tab) return mainGrid_;
  tab->adapter->Fill();
  return *tab->grid;
}

void TCategoryTabs::FocusActiveGrid() {
  Tab* tab = Find(ActiveCategoryKey());
  if (tab) tab->adapter->Fill();  // the shown tab has its window; this only makes sure
  QWidget* widget = tab ? tab->gridWidget : mainGridWidget_;
  // A hidden grid cannot take the focus; that is no error.
  if (widget && widget->isVisible()) widget->setFocus();
}

QLabel* TCategoryTabs::PanelOfKey(int32_t key) const {
  if (key == 0) return mainPanel_;
  const Tab* tab = Find(key);
  return tab ? tab->panel : nullptr;
}

QWidget* TCategoryTabs::GridWidgetOfKey(int32_t key) const {
  const Tab* tab = Find(key);
  if (!tab) return nullptr;
  tab->adapter->Fill();
  return tab->gridWidget;
}

TMyStringGrid* TCategoryTabs::GridOfKey(int32_t key) const {
  const Tab* tab = Find(key);
  if (!tab) return nullptr;
  tab->adapter->Fill();
  return tab->grid.get();
}

}  // namespace tw
