/*
 * Saves titles one after another as MIDI or zip files, asking for a name for each. SaveTitles
 * reads a title by its key and hands it to SaveOne, which runs the dialog, confirms replacements
 * and exports. SkipCounter follows the titles passed over in a row, so that SaveTitles can offer
 * to stop. The folder last chosen is kept in the TitleSaver and opens the next dialog.
 */
#include "share/savetitles.h"

#include <sys/stat.h>

#include <exception>

#include "platform/fileio.h"
#include "platform/text.h"
#include "share/titlenames.h"
#include "store/listfile.h"
#include "store/tmydb.h"

namespace tw {

namespace {

bool EndsWithIgnoreCase(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoreAsciiCase(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;  // a link, even a dangling one, is in the way too
}

}  // namespace

// Filter 2 lists both names, so ConfirmReplace asks about either: "Song.MID" gives "Song.mid" and
// "Song.zip". One ending is removed at most. With other filters "Song" becomes "Song.mid".
SaveTarget SaveTargetFor(const std::string& chosen, int filter) {
  SaveTarget t;
  if (filter == 2) {
    std::string base = chosen;
    if (EndsWithIgnoreCase(base, ".zip") || EndsWithIgnoreCase(base, ".mid")) base.resize(base.size() - 4);
    t.exportName = base;
    t.asZip = true;
    t.files = {base + ".mid", base + ".zip"};
  } else {
    t.exportName = EndsWithIgnoreCase(chosen, ".mid") ? chosen : chosen + ".mid";
    t.files = {t.exportName};
  }
  return t;
}

// Nothing is asked after the last title, since there is nothing left to stop.
bool SkipCounter::Skip(bool moreFollow) {
  ++skipped_;
  return skipped_ >= 3 && moreFollow;
}

// Counting restarts at -2, so five more skips, not three, lead to the next question.
void SkipCounter::Continue() {
  offset_ = 2;
  skipped_ = -2;
}

void SkipCounter::Saved() {
  skipped_ = 0;
  offset_ = 0;
}

std::string SkipQuestion(int count) {
  return "You have not saved the last " + std::to_string(count) +
         " MIDI files.\r\n        Do you wish to continue?";
}

// One answer other than Yes refuses the whole list; names that do not exist are passed without
// asking.
bool ConfirmReplace(IMessageBox& box, const std::vector<std::string>& files) {
  for (const std::string& f : files) {
    if (!Exists(f)) continue;
    if (box.ShowMessageDlg(f + " already exists.  Replace it?", MsgDlgType::Warning, kButtonsYesNo, 0) !=
        mrYes)
      return false;
  }
  return true;
}

TitleSaver::TitleSaver(SaveServices services, std::string homeFolder)
    : s_(std::move(services)), folder_(std::move(homeFolder)) {}

void TitleSaver::SaveTitles(const std::vector<std::string>& keys) {
  if (keys.empty() || !s_.db || !s_.box || !s_.dialog) return;
  if (s_.repaint) s_.repaint();
  SkipCounter counter;
  for (size_t i = 0; i < keys.size(); ++i) {
    int32_t key = 0;
    TTuneRec rec;
    // Keys that do not parse or have no title are passed over without counting as skipped.
    if (!ParseKeyText(keys[i], key) || !s_.db->ReadByKey(rec, key)) continue;
    if (SaveOne(key, rec.Title)) {
      counter.Saved();
      continue;
    }
    if (!counter.Skip(i + 1 < keys.size())) continue;
    if (s_.box->ShowMessageDlg(SkipQuestion(counter.Shown()), MsgDlgType::Warning, kButtonsYesNo, 0) != mrYes)
      return;
    counter.Continue();
  }
}

bool TitleSaver::SaveOne(int32_t key, const std::string& title) {
  FileDialogRequest request;
  request.fileName = TitleToFileName(title);
  request.title = "Save " + request.fileName + " to...";
  request.filters = {kMidiFilter, kZipFilter};
  request.helpContext = kSaveDialogHelp;
  for (;;) {
    request.folder = folder_;
    const std::optional<FileDialogAnswer> answer = s_.dialog(request);
    if (!answer || answer->path.empty()) return false;
    const SaveTarget target = SaveTargetFor(answer->path, answer->filter);
    // Set before the replace question, so after a No the dialog reopens in the folder just chosen.
    folder_ = ExtractFilePath(answer->path);
    if (!ConfirmReplace(*s_.box, target.files)) continue;  // No: choose again
    if (s_.hourglass) s_.hourglass(true);
    bool written = false;
    try {
      // A name that is a symbolic link stays one: the user chose the file it names.
      written = s_.db->ExportTune(key, target.exportName, target.asZip, AtomicLinks::Follow);
    } catch (const std::exception&) {
      written = false;
    }
    // Stands after the catch, so the hourglass also goes off, before the error message, when the
    // export throws.
    if (s_.hourglass) s_.hourglass(false);
    if (!written) {
      s_.box->ShowMessageDlg("Could not save " + target.files.back(), MsgDlgType::Error, kButtonsOK, 0);
    }
    return true;  // the user chose a name: the run of passed-over titles ends either way
  }
}

}  // namespace tw
