#pragma once
// ZIP archives of stored tunes: every blob of "Music.dax" is a one-entry archive, and titles leave the
// library in archives of several files. The main window calls these and shows what they report.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tw {

// The name under which every tune blob holds its file.
inline constexpr const char* kTuneEntryName = "AAATune.TTT";
// No tune file is larger; an entry that declares or delivers more is refused.
inline constexpr uint64_t kMaxUnzippedTuneBytes = uint64_t{64} * 1024 * 1024;

// Called with the percentage written (0 to 100); returns true to abort.
using ArchiveProgressFn = std::function<bool(int percent)>;

// Stores the files in the archive (".zip" appended when the name, upper-cased, lacks ".ZIP"), each
// under its bare file name; an existing archive keeps its entries and gets the new ones added, and a
// file whose name is already an entry there is left out. False for an empty list and for any
// failure or abort, with the archive file as it was before the call.
bool ZipFiles(const std::vector<std::string>& files, const std::string& archiveName,
              const ArchiveProgressFn& progress = {});

// Replaces archiveName with a new archive holding fileName alone, under its bare name, deflated at the
// strongest level. Throws std::runtime_error with the archive library's message on any failure (no
// archive is left then).
bool ZipOneFile(const std::string& fileName, const std::string& archiveName,
                const ArchiveProgressFn& progress = {});

// Extracts the only entry of the archive into destFolder under the entry's last name component.
// Never throws: the result says whether it worked and message says what happened in the words the
// callers show. On success extractedPath is the file written; on failure it is empty.
bool UnzipSingleFile(const std::string& archiveName, const std::string& destFolder, std::string& message,
                     std::string& extractedPath);

// What the progress handlers see of the program and of the status window that shows the progress.
struct ArchiveProgressState {
  bool applicationTerminating = false;
  bool shuttingDown = false;
  bool windowExists = false;  // the archive-creation or archive-import status window
  bool windowVisible = false;
  bool cancelPressed = false;  // that window's Cancel button
};

struct ArchiveProgressAction {
  bool abort = false;
  bool showPosition = false;  // move the window's progress bar to position
  int position = 0;
};

// While an archive is written.
ArchiveProgressAction AZ1ArchiveProgress(const ArchiveProgressState& state, int progress);
// While an archive is read for import.
ArchiveProgressAction AUZ1ArchiveProgress(const ArchiveProgressState& state, int progress);

}  // namespace tw
