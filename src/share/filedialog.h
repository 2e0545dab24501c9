#pragma once
// What the saving and archiving code asks of a save dialog, so the same code runs with the real
// dialog, with scripted answers in unattended runs, and in tests.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct FileDialogRequest {
  std::string title;
  std::string fileName;              // proposed name, without folder
  std::string folder;                // where the dialog opens
  std::vector<std::string> filters;  // "MIDI file (*.mid)"; answers count them from 1
  int helpContext = 0;
};

struct FileDialogAnswer {
  int filter = 1;
  std::string path;
};

// Nothing: the dialog was cancelled. The dialog asks nothing about existing files; the callers
// confirm the names they really write.
using SaveFileDialogFn = std::function<std::optional<FileDialogAnswer>(const FileDialogRequest&)>;

}  // namespace tw
