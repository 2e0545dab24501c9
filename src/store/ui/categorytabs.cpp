/*
 * Builds and keeps one page per category in the tab control: a statistics label above a grid, with
 * the grid and its adapter held in a Tab record. Callers name a category by its key, which Find
 * turns into the record; key 0 stands for the main page, which has no record. The tab control owns
 * the page widgets while this class owns the grids they show, so a page must be deleted before its
 * record. New pages take format and handlers from the main grid, and GridsLoaded later copies its
 * column widths.
 */
#include "store/ui/categorytabs.h"

#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

#include "grid/ui/tunegridview.h"

namespace tw {

namespace {

const std::vector<std::string> kCategoryColumns = {"Artist", "Title",      "Duration", "Type",
                                                   "Size",   "Date stamp", "Origin",   "Date obtained"};
// Zero-based indexes into kCategoryColumns: 2 is Duration and 7 is Date obtained, while Artist,
// Title and Origin (0, 1 and 6) keep the default alignment.
constexpr int kCentredCategoryColumns[] = {2, 3, 4, 5, 7};

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

GridWidgetFactory TuneGridViewFactory() {
  return [](TMyStringGrid& grid, QWidget* parent) -> QWidget* { return new TuneGridView(grid, parent); };
}

QLabel* MakeStatisticsPanel(const QString& text, QWidget* parent) {
  auto* panel = new QLabel(text, parent);
  panel->setFixedHeight(19);
  panel->setFrameShape(QFrame::NoFrame);
  panel->setAlignment(Qt::AlignCenter);
  QPalette pal = panel->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  panel->setPalette(pal);
  return panel;
}

// The label and the grid widget are children of the page and die with it, so their raw pointers
// are good only while page is not null. The adapter is declared after the grid it was built on
// because members are destroyed in reverse order.
struct TCategoryTabs::Tab {
  int32_t key = 0;
  QPointer<QWidget> page;  // the page control may go first
  QLabel* panel = nullptr;
  QWidget* gridWidget = nullptr;
  std::unique_ptr<TMyStringGrid> grid;
  std::unique_ptr<TuneGridAdapter> adapter;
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
}

TCategoryTabs::~TCategoryTabs() {
  // The pages are the page control's; the grids they show are ours and go first.
  for (auto& tab : tabs_) delete tab->page.data();
}

TCategoryTabs::Tab* TCategoryTabs::Find(int32_t key) const {
  for (const auto& tab : tabs_) {
    if (tab->key == key) return tab.get();
  }
  return nullptr;
}

// The key must be nonzero and not in use: 0 stands for the main page, and Find stops at the first
// match. The returned adapter belongs to the tab's record and is valid until RemoveCategoryTab or
// the destructor; adding more tabs does not move it, as tabs_ holds pointers.
ICategoryGrid* TCategoryTabs::AddCategoryTab(int32_t key, const std::string& caption,
                                             const std::string& hint) {
  auto tab = std::make_unique<Tab>();
  tab->key = key;
  tab->grid = std::make_unique<TMyStringGrid>();
  TMyStringGrid& grid = *tab->grid;
  grid.Sortable = true;
  grid.ReorderByDrag = false;
  // Format and handlers are assigned once, here, so the main grid must have them before a category
  // is added.
  grid.TextFormat() = mainGrid_.TextFormat();
  grid.SetColumnTitles(kCategoryColumns);
  for (const int col : kCentredCategoryColumns) grid.SetColumnCentered(col, true);
  // The all-tunes grid's handlers serve every category grid; click and press stay the grid's own.
  grid.OnDblClick = mainGrid_.OnDblClick;
  grid.OnKeyPress = mainGrid_.OnKeyPress;
  grid.OnMouseUp = mainGrid_.OnMouseUp;
  grid.OnStartDrag = mainGrid_.OnStartDrag;
  tab->adapter = std::make_unique<TuneGridAdapter>(grid, bar_);

  tab->page = new QWidget();
  auto* layout = new QVBoxLayout(tab->page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tab->panel = MakeStatisticsPanel(QString::fromLatin1(kInitialCategoryPanelText), tab->page);
  layout->addWidget(tab->panel);
  // Without a factory, or when it returns null, the page holds just the label and gridWidget stays
  // null, which FocusActiveGrid checks for.
  if (factory_) tab->gridWidget = factory_(grid, tab->page);
  if (tab->gridWidget) {
    if (mainGridWidget_) {
      tab->gridWidget->setToolTip(mainGridWidget_->toolTip());
      tab->gridWidget->setStatusTip(mainGridWidget_->statusTip());
    }
    layout->addWidget(tab->gridWidget, 1);
  }
  const int index = pages_->addTab(tab->page, Q(caption));
  pages_->setTabToolTip(index, Q(hint));
  ICategoryGrid* adapter = tab->adapter.get();
  tabs_.push_back(std::move(tab));
  return adapter;
}

void TCategoryTabs::RemoveCategoryTab(int32_t key) {
  const auto it = std::find_if(tabs_.begin(), tabs_.end(), [key](const auto& t) { return t->key == key; });
  if (it == tabs_.end()) return;
  // Removing the page also drops its tab's hint, so the hints stay aligned with the pages.
  pages_->removeTab(pages_->indexOf((*it)->page));
  // removeTab takes the page out of the control without deleting it. The widget has to go before
  // erase frees the grid it shows.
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
    // The main grid has one more column in front, so category column 0 (Artist) takes the width of
    // main column 1, and column 7 that of column 8. The main grid is fitted first because its
    // widths are the source.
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
  return tab ? *tab->grid : mainGrid_;
}

void TCategoryTabs::FocusActiveGrid() {
  Tab* tab = Find(ActiveCategoryKey());
  QWidget* widget = tab ? tab->gridWidget : mainGridWidget_;
  // A hidden grid cannot take the focus; that is no error.
  if (widget && widget->isVisible()) widget->setFocus();
}

// Key 0 gives the main panel here, whereas GridWidgetOfKey and GridOfKey find no record for it and
// return null.
QLabel* TCategoryTabs::PanelOfKey(int32_t key) const {
  if (key == 0) return mainPanel_;
  const Tab* tab = Find(key);
  return tab ? tab->panel : nullptr;
}

QWidget* TCategoryTabs::GridWidgetOfKey(int32_t key) const {
  const Tab* tab = Find(key);
  return tab ? tab->gridWidget : nullptr;
}

TMyStringGrid* TCategoryTabs::GridOfKey(int32_t key) const {
  const Tab* tab = Find(key);
  return tab ? tab->grid.get() : nullptr;
}

}  // namespace tw
