#pragma once
// Saving titles as files, one save dialog per title: the files a chosen name and filter really
// write, the question after titles passed over in a row, and the run over a list of keys.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/messagebox.h"
#include "share/filedialog.h"

namespace tw {

class TMyDB;

inline constexpr int kSaveDialogHelp = 1080;
inline constexpr const char* kMidiFilter = "MIDI file (*.mid)";
inline constexpr const char* kZipFilter = "Compressed file (*.zip)";

// What saving under a chosen path with a filter (1 MIDI, 2 compressed) writes. MIDI: the path with
// ".mid" added unless it ends so already (ASCII case ignored). Compressed: a final ".zip" or ".mid"
// is cut, then base + ".mid" and base + ".zip" are both written.
struct SaveTarget {
  std::string exportName;  // what the store's export is given
  bool asZip = false;
  std::vector<std::string> files;  // the files written
};
SaveTarget SaveTargetFor(const std::string& chosen, int filter);

// Counts titles passed over in a row and says when to ask whether to go on: after 3, then after
// every 5 more, showing how many were passed over since the last save or question.
class SkipCounter {
 public:
  // A title passed over; true when the question is due (only while more titles follow).
  bool Skip(bool moreFollow);
  int Shown() const { return skipped_ + offset_; }
  void Continue();  // the question answered Yes
  void Saved();

 private:
  int skipped_ = 0;
  int offset_ = 0;
};
std::string SkipQuestion(int count);

struct SaveServices {
  TMyDB* db = nullptr;
  IMessageBox* box = nullptr;
  SaveFileDialogFn dialog;
  std::function<void(bool on)> hourglass = {};
  std::function<void()> repaint = {};
};

// The save dialog keeps its folder from one run to the next: the home folder first, then the folder
// of the last name chosen.
class TitleSaver {
 public:
  TitleSaver(SaveServices services, std::string homeFolder);
  // Asks for a name for each title in turn and writes it; stale keys are passed over.
  void SaveTitles(const std::vector<std::string>& keys);
  const std::string& Folder() const { return folder_; }

 private:
  // False when the user gave up on this title (cancelled the dialog).
  bool SaveOne(int32_t key, const std::string& title);

  SaveServices s_;
  std::string folder_;
};

// "Replace it?" for an existing file, a link or anything else in the way; true to go on.
bool ConfirmReplace(IMessageBox& box, const std::vector<std::string>& files);

}  // namespace tw
