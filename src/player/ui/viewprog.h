#pragma once
// The play-list window "Music program titles": the program's titles with their order, artist and
// duration, the current title marked with the player's state, the total length, and the commands to
// play from a row, delete a row, shuffle and clear. Closing only hides it.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grid/mygrid.h"
#include "player/playcontroller.h"

class QLabel;
class QPushButton;
class QSplitter;

namespace tw {

class TuneGridView;

class TViewProgFrm : public QWidget {
  Q_OBJECT

 public:
  // readByKey reads a tune record of the store (false for a key it no longer holds).
  TViewProgFrm(PlayController& player, std::function<bool(int32_t, TTuneRec&)> readByKey,
               QWidget* parent = nullptr);
  ~TViewProgFrm() override;

  // Whether the main window's visual effects are on (the spectrum panel shows exactly then), and
  // whether its Shuffle button is enabled.
  std::function<bool()> visualEffectsChecked;
  std::function<bool()> shuffleEnabled;
  // The main window's Shuffle, Back, PlayNext and MusicClear follow the window's buttons.
  std::function<void(bool shuffleBackNext, bool musicClear)> mainButtons;

  void ShowProgram(const std::vector<std::string>& list, int current);
  // Refreshes from the program itself when the window is shown.
  void Refresh();
  void UpdateVisualEffects();
  void PlayFromRow();

  TMyStringGrid& SG1() { return grid_; }
  TuneGridView* GridView() const { return view_; }
  QLabel* Label1() const { return label_; }
  QWidget* Panel1() const { return panel1_; }
  // Where the spectrum display goes.
  QWidget* SpectrumHost() const { return panel1_; }
  QPushButton* ShuffleButton() const { return shuffle_; }
  QPushButton* ClearButton() const { return clear_; }
  QPushButton* CloseButton() const { return close_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // A title wider than the room left by the other columns is cut, so that Artist and Duration stay
  // in view; refit: measure the titles again first (the room grew).
  void FitTitleColumn(bool refit);
  void KeyUp(uint16_t& key);
  void DeleteRow();
  void ShuffleClick();
  void ClearClick();

  PlayController& player_;
  std::function<bool(int32_t, TTuneRec&)> readByKey_;
  TMyStringGrid grid_;
  TuneGridView* view_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QWidget* panel1_ = nullptr;
  QLabel* label_ = nullptr;
  QPushButton* shuffle_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* close_ = nullptr;
  int lastMouseRow_ = 0;
  int savedTopRow_ = 1;
  bool fittingTitle_ = false;
};

}  // namespace tw
