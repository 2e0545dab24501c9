#pragma once
// The Categories page control: ALL CATEGORIES first (the all-tunes grid and its panel, made by the
// main window), then one tab per category with a statistics panel and a grid of its tunes.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grid/mygrid.h"
#include "grid/tabs/tunegridadapter.h"
#include "store/catlist.h"

class QLabel;
class QTabWidget;
class QWidget;

namespace tw {

// Makes the window of a tune grid; the grid outlives the window.
using GridWidgetFactory = std::function<QWidget*(TMyStringGrid& grid, QWidget* parent)>;
// The program's grid window (TuneGridView).
GridWidgetFactory TuneGridViewFactory();

// A statistics panel: 19 pixels high at the top of its tab, no outer bevel, black text.
QLabel* MakeStatisticsPanel(const QString& text, QWidget* parent);
// A tab's page with its statistics panel on top; the grid's window goes below it once it is made.
QWidget* MakeStatisticsPage(const QString& panelText, QLabel*& panel);

class TCategoryTabs : public QObject, public ICategoryView {
  Q_OBJECT

 public:
  // pages already holds ALL CATEGORIES; mainGridWidget shows mainGrid and lends its hint to the
  // category grids. bar: the main window's progress bar (may be null).
  TCategoryTabs(QTabWidget* pages, QLabel* mainPanel, TMyStringGrid& mainGrid, QWidget* mainGridWidget,
                GridWidgetFactory factory, IProgressBar* bar, QObject* parent = nullptr);
  ~TCategoryTabs() override;

  ICategoryGrid& MainGrid() override { return mainAdapter_; }
  ICategoryGrid* AddCategoryTab(int32_t key, const std::string& caption, const std::string& hint) override;
  void RemoveCategoryTab(int32_t key) override;
  void RenameCategoryTab(int32_t key, const std::string& caption, const std::string& hint) override;
  void SetPanelText(int32_t key, const std::string& text) override;
  int32_t ActiveCategoryKey() const override;
  void GridsLoaded() override;
  std::string ThousandsSeparator() const override;

  int PageIndexOfKey(int32_t key) const;
  int ActivePageIndex() const;
  // The active tab's grid; the all-tunes grid on ALL CATEGORIES.
  TMyStringGrid& ActiveGrid();
  void FocusActiveGrid();
  QLabel* PanelOfKey(int32_t key) const;  // 0: the all-tunes panel
  // Both fill the category's grid if it is not filled yet.
  QWidget* GridWidgetOfKey(int32_t key) const;
  TMyStringGrid* GridOfKey(int32_t key) const;

 private:
  class LazyGrid;
  struct Tab;
  Tab* Find(int32_t key) const;
  void MakeGridWidget(Tab& tab);

  QTabWidget* pages_;
  QLabel* mainPanel_;
  TMyStringGrid& mainGrid_;
  QWidget* mainGridWidget_;
  TuneGridAdapter mainAdapter_;
  GridWidgetFactory factory_;
  IProgressBar* bar_;
  std::vector<std::unique_ptr<Tab>> tabs_;
  bool closing_ = false;
};

}  // namespace tw
