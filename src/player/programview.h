#pragma once
// What the play-list window shows of the program, and which play entries the play pop-up offers,
// worked out without widgets.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "player/mymidi.h"
#include "store/records.h"

namespace tw {

// The first cell of the current title's row: the player's state.
std::string ProgramStateWord(TMidiPlayState state);

struct ProgramViewRow {
  std::string order, title, artist, duration;
};

struct ProgramViewModel {
  std::vector<ProgramViewRow> rows;  // data rows; one row of "No titles in program" when empty
  std::string summary;               // Label1
  bool shuffleEnabled = false;       // the window's and the main window's Shuffle, Back, PlayNext
  bool clearEnabled = false;         // the window's Clear and the main window's MusicClear
  int currentRow = 0;                // grid row of the current title (row r holds entry r - 1)
};

// readByKey reads a tune record; a key the store no longer holds shows empty cells and adds nothing
// to the total.
ProgramViewModel BuildProgramView(const std::vector<std::string>& entries, int current, TMidiPlayState state,
                                  const std::function<bool(int32_t key, TTuneRec& rec)>& readByKey);

// The play pop-up: "PLAY: &Top of program" with a program active, else "&PLAY"; the bottom and
// replace entries only with a program active. With fewer than three items to offer (the title
// commands hidden and no program active) the titles play at once.
struct PlayPopupPlan {
  std::string playTCaption;
  bool playBVisible = false;
  bool playRVisible = false;
  bool playAtOnce = false;
};
PlayPopupPlan PlanPlayPopup(bool progActive, bool titleCommandsShown);

}  // namespace tw
