/*
 * Turns the program's entries into the text cells and enabled flags of the play-list window, and
 * decides which play entries a pop-up offers. BuildProgramView looks up each entry through the
 * caller's reader and adds up the playing time as it goes. Nothing is kept between calls, so the
 * caller rebuilds the model after a change.
 */
#include "player/programview.h"

#include "player/program.h"
#include "store/duration.h"

namespace tw {

std::string ProgramStateWord(TMidiPlayState state) {
  switch (state) {
    case mpsPaused:
      return "Paused";
    case mpsPlaying:
      return "Playing";
    case mpsStopped:
      return "Stopped";
    default:
      return "Current";
  }
}

ProgramViewModel BuildProgramView(const std::vector<std::string>& entries, int current, TMidiPlayState state,
                                  const std::function<bool(int32_t key, TTuneRec& rec)>& readByKey) {
  ProgramViewModel m;
  const int count = static_cast<int>(entries.size());
  m.shuffleEnabled = count > 1;
  m.clearEnabled = count > 0;
  m.currentRow = current + 1;
  if (count == 0) {
    m.summary = "Empty";
    m.rows.push_back({"", "No titles in program", "", ""});
    return m;
  }
  int64_t totalSeconds = 0;
  for (int i = 0; i < count; ++i) {
    ProgramViewRow row;
    // Numbers count from 1: with current 0 the first row shows the state word and the second shows
    // 2. A current of -1 matches no row.
    row.order = i == current ? ProgramStateWord(state) : std::to_string(i + 1);
    const std::optional<int32_t> key = ProgramKey(entries[static_cast<size_t>(i)]);
    TTuneRec rec;
    // An entry without a readable record still gets its row, so row r stays on entry r - 1.
    if (key && readByKey && readByKey(*key, rec)) {
      row.title = rec.Title;
      row.artist = rec.FirstName + " " + rec.LastName;
      row.duration = rec.DurationText;
      if (rec.Seconds > 0) totalSeconds += rec.Seconds;
    }
    m.rows.push_back(std::move(row));
  }
  m.summary = std::to_string(count) + " title(s)";
  if (totalSeconds > 0) m.summary += "  ---  " + SecondsToDurationText(totalSeconds);
  return m;
}

PlayPopupPlan PlanPlayPopup(bool progActive, bool titleCommandsShown) {
  PlayPopupPlan plan;
  plan.playTCaption = progActive ? "PLAY: &Top of program" : "&PLAY";
  plan.playBVisible = plan.playRVisible = progActive;
  // PlayT and Cancel always; PlayB and PlayR with a program; the separator and four title commands.
  const int visible = 2 + (progActive ? 2 : 0) + (titleCommandsShown ? 5 : 0);
  // With neither flag set visible is 2 and the titles play at once; one flag alone makes it 4 or
  // 7.
  plan.playAtOnce = visible < 3;
  return plan;
}

}  // namespace tw
