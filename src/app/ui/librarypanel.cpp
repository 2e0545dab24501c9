// The library panel: its widgets, the two sides as the views see them, and the loading and saving of
// the store and the lists.
#include "app/ui/librarypanel.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "app/ui/dropbutton.h"
#include "app/ui/frmbox.h"
#include "app/ui/masterfrm.h"
#include "app/ui/separatorbar.h"
#include "grid/tabs/albumtabs.h"
#include "grid/tabs/categorytabs.h"
#include "grid/ui/tunegridview.h"
#include "platform/heaproom.h"
#include "platform/trace.h"
#include "store/alblist.h"
#include "store/catlist.h"
#include "store/fileutils.h"
#include "store/liststore.h"
#include "store/perflist.h"
#include "store/tdmm2.h"

namespace tw {

namespace {

// A tab bar that measures each distinct tab once. Qt lays every tab out again whenever one is
// added, so a library of hundreds of albums measured each caption hundreds of times while loading.
class MeasuredOnceTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

  // Each tab added lays out every tab again (Qt asks which tab is under the mouse); while a list
  // loads those layouts are thrown away, so its tabs are not measured until the list is loaded.
  void SetLoading(bool loading) {
    if (loading_ == loading) return;
    loading_ = loading;
    if (!loading_ && count() > 0) setTabText(0, tabText(0));  // lays the tabs out again
  }

 protected:
  QSize tabSizeHint(int index) const override {
    if (loading_) return {1, 1};
    // What the style's size can depend on: the caption, the picture, and where the tab stands.
    const int where = int(tabIcon(index).isNull()) | int(index == 0) << 1 | int(index == count() - 1) << 2 |
                      int(index == currentIndex()) << 3;
    QString key = tabText(index);
    key += QChar(0xE000 + where);
    key += QChar(static_cast<char16_t>(iconSize().width() + 1));
    auto it = sizes_.constFind(key);
    if (it == sizes_.cend()) it = sizes_.insert(key, QTabBar::tabSizeHint(index));
    return *it;
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) sizes_.clear();
    QTabBar::changeEvent(event);
  }

 private:
  mutable QHash<QString, QSize> sizes_;
  bool loading_ = false;
};

// A page control whose album tabs carry the album picture.
class TExtPageControl : public QTabWidget {
 public:
  TExtPageControl(bool albums, QWidget* parent) : QTabWidget(parent), albums_(albums) {
    setTabBar(new MeasuredOnceTabBar(this));
  }

 protected:
  void tabInserted(int index) override {
    QTabWidget::tabInserted(index);
    if (!albums_ || index == 0) return;
    // Made once: the style reads the picture from its files on every call.
    if (icon_.isNull()) icon_ = style()->standardIcon(QStyle::SP_DriveCDIcon);
    setTabIcon(index, icon_);
  }

 private:
  bool albums_;
  QIcon icon_;
};

QFrame* SidePanel(const char* name, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(2);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 2, 2);
  return panel;
}

// Hides a widget for the life of the guard and shows it again only when it was visible before.
class HiddenWhileLoading {
 public:
  explicit HiddenWhileLoading(QWidget* w) : w_(w), wasVisible_(w && !w->isHidden()) {
    if (wasVisible_) w_->hide();
    if (auto* bar = TabBarOf(w_)) bar->SetLoading(true);
  }
  ~HiddenWhileLoading() {
    if (auto* bar = TabBarOf(w_)) bar->SetLoading(false);
    if (wasVisible_ && w_) w_->show();
  }
  HiddenWhileLoading(const HiddenWhileLoading&) = delete;
  HiddenWhileLoading& operator=(const HiddenWhileLoading&) = delete;

 private:
  static MeasuredOnceTabBar* TabBarOf(QWidget* w) {
    auto* pages = qobject_cast<QTabWidget*>(w);
    return pages ? dynamic_cast<MeasuredOnceTabBar*>(pages->tabBar()) : nullptr;
  }

  QPointer<QWidget> w_;
  bool wasVisible_;
};

}  // namespace

class ProgressAdapter : public IProgressBar {
 public:
  explicit ProgressAdapter(QProgressBar*& bar) : bar_(bar) {}
  void SetRange(int min, int max) override {
    if (bar_) bar_->setRange(min, max);
  }
  void SetPosition(int position) override {
    if (bar_) bar_->setValue(position);
  }
  void SetVisible(bool visible) override {
    if (bar_) bar_->setVisible(visible);
  }

 private:
  QProgressBar*& bar_;
};

class TLibraryPanel::CategorySide : public ICategorySide {
 public:
  explicit CategorySide(TLibraryPanel& p) : p_(p) {}
  int ActivePageIndex() const override { return p_.Categories->currentIndex(); }
  int32_t ActiveCategoryKey() const override { return p_.categoryTabs_->ActiveCategoryKey(); }
  TMyStringGrid* ActiveGrid() override { return &p_.categoryTabs_->ActiveGrid(); }
  void FocusActiveGrid() override {
    try {
      p_.categoryTabs_->FocusActiveGrid();
    } catch (...) {
    }
  }
  int PageCount() const override { return p_.Categories->count(); }
  void SetTabsVisible(bool visible) override {
    for (int i = 1; i < p_.Categories->count(); ++i) p_.Categories->setTabVisible(i, visible);
  }
  void ShowFirstPage() override { p_.Categories->setCurrentIndex(0); }

 private:
  TLibraryPanel& p_;
};

class TLibraryPanel::AlbumSide : public IAlbumSide {
 public:
  explicit AlbumSide(TLibraryPanel& p) : p_(p) {}
  AlbumSideState State() const override { return p_.albumTabs_->State(); }
  int ItemCount() const override { return p_.AllAlbLV->topLevelItemCount(); }
  void FocusActive() override {
    try {
      p_.albumTabs_->FocusActive();
    } catch (...) {
    }
  }
  int PageCount() const override { return p_.Albums->count(); }
  void SetTabsVisible(bool visible) override {
    for (int i = 1; i < p_.Albums->count(); ++i) p_.Albums->setTabVisible(i, visible);
  }
  void ShowFirstPage() override { p_.Albums->setCurrentIndex(0); }

 private:
  TLibraryPanel& p_;
};

TLibraryPanel::TLibraryPanel(TMasterFrm& frm, QWidget* parent) : QWidget(parent), frm_(frm) {
  setObjectName(QStringLiteral("LibraryPanel"));
  const std::string& appDir = frm_.core().paths().appDir;
  box_ = std::make_unique<FrmBox>(frm_);
  auto perf = std::make_unique<TPerfList>(appDir);
  perfList_ = perf.get();
  store_ = std::make_unique<TDMM2>(std::move(perf), box_.get());
  catList_ = std::make_unique<TCatList>(appDir);
  albList_ = std::make_unique<TAlbList>(appDir);
  catList_->SetMessageBox(box_.get());
  albList_->SetMessageBox(box_.get());
  progress_ = std::make_unique<ProgressAdapter>(ProgressBar1);

  BuildWidgets();
  categorySide_ = std::make_unique<CategorySide>(*this);
  albumSide_ = std::make_unique<AlbumSide>(*this);
  views_ = std::make_unique<LibraryViews>(*categorySide_, *albumSide_, *albList_, *this);
  commands_ = std::make_unique<LibraryCommands>(
      *views_, *categorySide_, *albumSide_,
      LibraryModel{store_.get(), catList_.get(), albList_.get(), perfList_}, *box_, Hooks());
  WireGrids();
  WireViews();
  BuildMenus();
  BuildPopUps();
}

TLibraryPanel::~TLibraryPanel() {
  tearingDown_ = true;
  // Tearing the pages down must not look like the user changing tabs.
  for (QObject* sender : {static_cast<QObject*>(Albums), static_cast<QObject*>(Categories),
                          static_cast<QObject*>(CheckBox1), static_cast<QObject*>(AllAlbLV->model())})
    sender->disconnect(this);
  catList_->SetView(nullptr);
  // The tabs and the grids' windows go before the grids and lists they show.
  delete albumTabs_;
  delete categoryTabs_;
  albumTabs_ = nullptr;
  categoryTabs_ = nullptr;
  delete AlbPanel;
  delete CatPanel;
  AlbPanel = CatPanel = nullptr;
  Albums = Categories = nullptr;
  AllAlbLV = nullptr;
}

void TLibraryPanel::BuildWidgets() {
  // The window places the tool row and the two sides itself (masterfrm_layout.cpp).
  BuildToolRow();
  BuildAlbumSide();
  BuildCategorySide();
  Separator = new TSeparator(this, AlbPanel, CatPanel);
  Separator->albWidthChanged = [this](int albWidth) {
    frm_.core().settings.albPanelWidth = albWidth;
    frm_.ArrangeAreas();
  };
  ProgressBar1 = new QProgressBar(frm_.statusBar());
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setMaximumHeight(14);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setVisible(false);
}

void TLibraryPanel::BuildToolRow() {
  // The tool row is shown or hidden as one; inside it each button keeps its own visibility.
  ToolRow = new QWidget(this);
  ToolRow->setObjectName(QStringLiteral("ToolRow"));
  Panel4 = new QWidget(ToolRow);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  auto* panel4 = new QHBoxLayout(Panel4);
  panel4->setContentsMargins(0, 0, 0, 0);
  NewAlb = new QToolButton(Panel4);
  NewAlb->setObjectName(QStringLiteral("NewAlb"));
  NewAlb->setText(QStringLiteral("New album"));
  NewAlb->setToolTip(QStringLiteral("New album|Create a new album"));
  panel4->addWidget(NewAlb);
  connect(NewAlb, &QToolButton::clicked, this, [this] {
    if (!frm_.TryContextHelp(NewAlb, false)) commands_->NewAlb2Click();
  });
  EditCat = new DropButton(ToolRow);
  EditCat->setObjectName(QStringLiteral("EditCat"));
  EditCat->setText(QStringLiteral("Edit"));
  EditCat->setToolTip(QStringLiteral("Edit|Rename a category or edit a title"));
  EditCat->setProperty("helpContext", 6);
  // The buttons that send titles out (mail, archive, save to disk, print); their commands are
  // connected by whoever carries them out.
  const auto outButton = [this](const char* name, const char* text, const char* hint, int help) {
    auto* b = new DropButton(ToolRow);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(text));
    b->setToolTip(QString::fromLatin1(hint));
    b->setProperty("helpContext", help);
    return b;
  };
  MailTitle = outButton("MailTitle", "Mail", "Mail|Drop titles here to mail them", 27);
  MailTitle->setVisible(false);  // until there is a mail window
  Archive = outButton("Archive", "Archive", "Archive|Drop titles here to pack them into one archive", 21);
  ExportTitle = outButton("ExportTitle", "Save", "Save|Drop titles here to save them to disk", 8);
  PrintCat = outButton("PrintCat", "Print", "Print|Print a list of titles, a category or an album", 31);
  TrashCat = new DropButton(ToolRow);
  TrashCat->setObjectName(QStringLiteral("TrashCat"));
  TrashCat->setText(QStringLiteral("Delete"));
  TrashCat->setToolTip(QStringLiteral("Delete|Delete titles or categories, permanently"));
  TrashCat->setProperty("helpContext", 9);
  // These buttons act only as drop targets: a click shows their help.
  for (DropButton* b : ToolButtons())
    connect(b, &QToolButton::clicked, this, [this, b] { frm_.TryContextHelp(b, true); });
  frm_.AddMainCommand(NewAlb);
  for (DropButton* b : ToolButtons()) frm_.AddMainCommand(b);
  BuildGetMIDIsPanel();
}

std::array<DropButton*, kToolButtonCount> TLibraryPanel::ToolButtons() const {
  // In the order of the row, as the layout numbers them.
  return {EditCat, MailTitle, Archive, ExportTitle, PrintCat, TrashCat};
}

void TLibraryPanel::BuildGetMIDIsPanel() {
  // The ways of acquiring tunes, in the order shown; each road connects its button by its name.
  struct Acquire {
    const char* name;
    const char* text;
    const char* hint;
  };
  static constexpr Acquire kButtons[] = {
      {"BitBtn1", "Load", "Load|Add MIDI files from your disks to the database"},
      {"GetLocal", "Scan system", "Scan system|Find all MIDI files on your fixed disks and add them"},
      {"GetWeb", "Web", "Internet|Search the Internet for MIDI titles"},
      {"BitBtn2", "Scan drive", "Scan drive|Find the MIDI files in a folder and its subfolders and add them"},
  };
  GetMIDIsPanel = new QWidget(ToolRow);
  GetMIDIsPanel->setObjectName(QStringLiteral("GetMIDIsPanel"));
  auto* buttons = new QHBoxLayout(GetMIDIsPanel);
  buttons->setContentsMargins(0, 0, 0, 0);
  for (const Acquire& a : kButtons) {
    auto* b = new QToolButton(GetMIDIsPanel);
    b->setObjectName(QString::fromLatin1(a.name));
    b->setText(QString::fromLatin1(a.text));
    b->setToolTip(QString::fromLatin1(a.hint));
    buttons->addWidget(b);
    frm_.AddMainCommand(b);
  }
}

void TLibraryPanel::BuildAlbumSide() {
  AlbPanel = SidePanel("AlbPanel", this);
  QWidget* panel = AlbPanel;
  Albums = new TExtPageControl(true, panel);
  Albums->setObjectName(QStringLiteral("Albums"));
  Albums->setToolTip(QStringLiteral("View, edit and play albums"));
  panel->layout()->addWidget(Albums);
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("TabSheet1"));
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* panel3 = new QWidget(sheet);
  panel3->setObjectName(QStringLiteral("Panel3"));
  panel3->setFixedHeight(19);
  CheckBox1 = new QCheckBox(QStringLiteral("show album details"), panel3);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setChecked(true);
  CheckBox1->move(4, 1);
  layout->addWidget(panel3);
  AllAlbLV = new QTreeWidget(sheet);
  AllAlbLV->setObjectName(QStringLiteral("AllAlbLV"));
  AllAlbLV->setColumnCount(3);
  AllAlbLV->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Titles"), QStringLiteral("Duration")});
  AllAlbLV->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  AllAlbLV->headerItem()->setTextAlignment(2, Qt::AlignCenter);
  AllAlbLV->setRootIsDecorated(false);
  // The names take the room the two short columns leave them.
  AllAlbLV->header()->setStretchLastSection(false);
  AllAlbLV->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (const int c : {1, 2}) AllAlbLV->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  AllAlbLV->setSelectionMode(QAbstractItemView::ExtendedSelection);
  AllAlbLV->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AllAlbLV->setProperty(kSourceProperty, static_cast<int>(DropSource::AlbumList));
  layout->addWidget(AllAlbLV, 1);
  Albums->addTab(sheet, QStringLiteral(" ALL ALBUMS  "));
  Albums->setTabToolTip(0, QStringLiteral("View, edit and play albums"));
  Albums->tabBar()->setProperty(kSourceProperty, static_cast<int>(DropSource::AlbumsTabs));

  GridWidgetFactory albumGrids = [this](TMyStringGrid& grid, QWidget* parent) -> QWidget* {
    auto* view = new TuneGridView(grid, parent);
    view->setProperty(kSourceProperty, static_cast<int>(DropSource::AlbumGrid));
    // The album's own end-of-drag (it takes the new order) runs first.
    grid.OnEndDrag = [this, own = grid.OnEndDrag](TMyStringGrid& g, bool dropped) {
      if (own) own(g, dropped);
      DragEnded();
    };
    return view;
  };
  albumTabs_ = new TAlbumTabs(Albums, AllAlbLV, *albList_, albumGrids, this);
  AllAlbLV->installEventFilter(this);
  AllAlbLV->viewport()->installEventFilter(this);  // after the tabs' filter, so it runs first
  Albums->tabBar()->installEventFilter(this);
  // New albums' items get the album picture in whatever form the list shows.
  // A new album gets its picture; the list's mode is the same for it as for the others.
  connect(AllAlbLV->model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex& parent, int first, int last) {
            if (parent.isValid()) return;
            for (int i = first; i <= last && i < AllAlbLV->topLevelItemCount(); ++i)
              AllAlbLV->topLevelItem(i)->setIcon(0, AlbumIcon());
          });
}

void TLibraryPanel::BuildCategorySide() {
  CatPanel = SidePanel("CatPanel", this);
  QWidget* panel = CatPanel;
  Categories = new TExtPageControl(false, panel);
  Categories->setObjectName(QStringLiteral("Categories"));
  panel->layout()->addWidget(Categories);
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("TabSheet2"));
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  AllCatPT = MakeStatisticsPanel(QStringLiteral("0 titles  ---  0:00"), sheet);
  AllCatPT->setObjectName(QStringLiteral("AllCatPT"));
  layout->addWidget(AllCatPT);
  auto* grid = new TuneGridView(mainGrid_, sheet);
  grid->setObjectName(QStringLiteral("AllCatTW"));
  grid->setStatusTip(QStringLiteral("Right mouse click for pop-up menu"));
  grid->setProperty(kSourceProperty, static_cast<int>(DropSource::CategoryGrid));
  AllCatTW = grid;
  layout->addWidget(AllCatTW, 1);
  Categories->addTab(sheet, QStringLiteral("   ALL CATEGORIES   "));
  Categories->tabBar()->setProperty(kSourceProperty, static_cast<int>(DropSource::CategoriesTabs));

  GridWidgetFactory categoryGrids = [this](TMyStringGrid& g, QWidget* parent) -> QWidget* {
    auto* view = new TuneGridView(g, parent);
    view->setProperty(kSourceProperty, static_cast<int>(DropSource::CategoryGrid));
    g.OnEndDrag = [this](TMyStringGrid&, bool) { DragEnded(); };
    return view;
  };
  categoryTabs_ =
      new TCategoryTabs(Categories, AllCatPT, mainGrid_, AllCatTW, categoryGrids, progress_.get(), this);
  catList_->SetView(categoryTabs_);
  Categories->tabBar()->installEventFilter(this);
  Categories->setEnabled(false);  // until the categories are loaded
}

void TLibraryPanel::SetupMainGridColumns() {
  mainGrid_.SetColumnTitles(
      {"Category", "Artist", "Title", "Duration", "Type", "Size", "Date stamp", "Origin", "Date obtained"});
  for (const int col : {3, 4, 5, 6, 8}) mainGrid_.SetColumnCentered(col, true);
  // As wide as their titles to begin with, not an even share each: the first titles added to an
  // empty library find the room that the short columns do not need.
  mainGrid_.FitAllColumns();
}

bool TLibraryPanel::LoadArtists() {
  std::string error;
  // A damaged file stops the start-up here, before anything could be saved over it.
  if (!perfList_->Load("Artists", &error)) throw std::runtime_error(error);
  return true;
}

bool TLibraryPanel::LoadCategories() {
  std::string error;
  // A hidden tab bar lays its tabs out once when shown, not once per tab added.
  const HiddenWhileLoading hidden(Categories);
  if (!catList_->Load("Categories", &error)) throw std::runtime_error(error);
  SetupMainGridColumns();
  Categories->setEnabled(true);
  return true;
}

bool TLibraryPanel::OpenStore() {
  TMyDB& db = store_->MyDB;
  db.CatList = catList_.get();
  db.MainWindow = this;
  db.TempTrashDir = frm_.core().paths().tempTrashDir;
  db.BackUpDir = frm_.core().paths().backUpDir;
  db.Open(frm_.core().paths().appDir + "Music");
  {
    // The rows, their sort and their texts' widths: about a kilobyte of small allocations a tune.
    const HeapRoom room(static_cast<size_t>(db.LiveCount()) * 1024);
    db.LoadViews();
  }
  // A repaired or short store is told once, at the start that found it.
  if (!db.OpenNotice().empty()) frm_.core().ShowMessageDlg(db.OpenNotice(), MsgDlgType::Warning, kButtonsOK, 0);
  listStore_ = std::make_unique<StoreOfLists>(db);
  catList_->SetStore(listStore_.get());
  perfList_->SetStore(listStore_.get());
  return true;
}

bool TLibraryPanel::LoadAlbums() {
  std::string error;
  {
    const HiddenWhileLoading tabs(Albums), list(AllAlbLV);
    if (!albList_->Load("Albums", &error)) throw std::runtime_error(error);
  }
  albList_->SetStore(listStore_.get());
  store_->MyDB.AlbList = albList_.get();
  catList_->SetAlbums(albList_.get());
  const Settings& s = frm_.core().settings;
  views_->ShowAlbTabs = s.showAlbTabs;
  views_->ShowCatTabs = s.showCatTabs;
  views_->ApplyAlbumTabsSetting();
  views_->ApplyCategoryTabsSetting();
  views_->ShowTools = s.showTools;
  UpdateToolsButtons();
  frm_.ArrangeAreas();  // the sides' division, from the saved width
  if (AllCatTW->isVisible()) AllCatTW->setFocus();
  // The library as loaded: the all-tunes panel, the tabs, the albums and the first row shown.
  const TShortRec* first = MainTuneGrid().RowObject(1);
  Trace("library", AllCatPT->text().toStdString() + "|" + std::to_string(Categories->count()) + "|" +
                       std::to_string(AllAlbLV->topLevelItemCount()) + "|" +
                       (first ? first->CategoryName + "|" + first->FullName + "|" + first->Title : "||"));
  return true;
}

void TLibraryPanel::SaveAlbums() {
  std::string error;
  if (!albList_->Save(&error)) std::cerr << "tunewright: " << error << "\n";
}

void TLibraryPanel::PruneAndSaveCategories() {
  catList_->Prune();
  std::string error;
  if (!catList_->Save(&error)) std::cerr << "tunewright: " << error << "\n";
}

void TLibraryPanel::CloseStore() {
  store_->FormClose();
}

ICategorySide& TLibraryPanel::CategorySideView() {
  return *categorySide_;
}

IAlbumSide& TLibraryPanel::AlbumSideView() {
  return *albumSide_;
}

ITuneGrid& TLibraryPanel::MainGrid() {
  return categoryTabs_->MainGrid();
}

void TLibraryPanel::SetStatusBold(bool bold) {
  QFont font = frm_.statusPanel()->font();
  font.setBold(bold);
  frm_.statusPanel()->setFont(font);
}

void TLibraryPanel::ShowStatus(const std::string& text) {
  frm_.ShowStatus(text);
}

void TLibraryPanel::SetProgressRange(int minimum, int maximum) {
  progress_->SetRange(minimum, maximum);
}

void TLibraryPanel::SetProgressPosition(int position) {
  progress_->SetPosition(position);
}

void TLibraryPanel::SetProgressVisible(bool visible) {
  progress_->SetVisible(visible);
}

QIcon TLibraryPanel::AlbumIcon() const {
  // Made once: the style reads the picture from its files on every call.
  static const QIcon icon = style()->standardIcon(QStyle::SP_DriveCDIcon);
  return icon;
}

void TLibraryPanel::AlbumListViewMode() {
  // Report form: the three columns; icon form: large pictures with the names only.
  const bool report = CheckBox1->isChecked();
  AllAlbLV->setHeaderHidden(!report);
  AllAlbLV->setColumnHidden(1, !report);
  AllAlbLV->setColumnHidden(2, !report);
  AllAlbLV->setIconSize(report ? QSize(16, 16) : QSize(32, 32));
  const QIcon icon = AlbumIcon();
  for (int i = 0; i < AllAlbLV->topLevelItemCount(); ++i) AllAlbLV->topLevelItem(i)->setIcon(0, icon);
}

}  // namespace tw
