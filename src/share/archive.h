#pragma once
// Many titles into one ZIP archive: each title's stored data is taken into a private work folder,
// checked, and copied into a new archive written beside the target and renamed over it, so an old
// archive is replaced whole or kept as it was. Entries are named after the titles, made unique.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/messagebox.h"
#include "share/filedialog.h"

namespace tw {

class TMyDB;

// The archive file a chosen name gives: ".zip" added unless it ends so (ASCII case ignored).
std::string ArchiveFileName(const std::string& chosen);

// What the progress dialog shows and whether its Cancel was pressed.
struct ArchiveProgress {
  std::function<void(int position)> preparing;  // titles looked at so far, 1 to n
  std::function<void(int percent)> writing;
  std::function<bool()> cancelled;
};

enum class ArchiveOutcome {
  CancelledPreparing,  // no archive, no message
  Failed,
  Cancelled,
  Completed,
};

struct ArchiveResult {
  ArchiveOutcome outcome = ArchiveOutcome::Failed;
  int archived = 0;
  int notTaken = 0;  // keys not in the store and tunes whose data is damaged
  std::string error;
};

// Writes the archive; workFolder holds the private folder of the run (removed at its end, and a
// crashed run's by the next).
ArchiveResult CreateArchiveFile(TMyDB& db, const std::string& workFolder, const std::string& archiveFile,
                                const std::vector<std::string>& keys, const ArchiveProgress& progress);

// The message that ends a run; kind is the message box kind. Empty text: none is shown.
struct ArchiveMessage {
  std::string text;
  int kind = 0;  // MsgDlgType
};
ArchiveMessage ArchiveMessageFor(const ArchiveResult& result);

inline constexpr const char* kNoTitlesToArchive = "No titles to archive!";
inline constexpr const char* kArchiveFilter = "Archive files (*.zip)";
std::string ArchiveDialogTitle(size_t count);

// Asks for the archive's name until the user gives one whose file may be replaced, or cancels
// (nothing then). An existing file is replaced only after Yes; No opens the dialog again.
std::optional<std::string> ChooseArchiveFile(IMessageBox& box, const SaveFileDialogFn& dialog, size_t count,
                                             const std::string& folder);

}  // namespace tw
