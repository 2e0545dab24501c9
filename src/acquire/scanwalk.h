#pragma once
// The search of the scans: every MIDI file below a folder, on several threads. It takes regular files
// named "*.mid" (letter case ignored) and leaves out names beginning with "." (hidden files, the
// Trash, caches); it follows no link, not even to a file; it stays on the start folder's file system
// and out of the folders it is told to pass over (the program folder with its played copy and work
// files, the mount points of other volumes). Folders are opened relative to nothing but their own
// path, never by changing the current folder. A folder that cannot be read is passed over.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// The most finds one run collects; the next one ends the search.
inline constexpr size_t kMaxScanFinds = 1000000;

// Live counts of one volume's search, read by the window while the search runs.
struct WalkCounters {
  std::atomic<int64_t> folders{0};
  std::atomic<int64_t> files{0};
};

enum class WalkEnd {
  Complete,  // every folder was searched
  Stopped,   // the stop flag was set
  Full,      // the list reached its most entries
  Missing,   // the start folder cannot be opened
};

struct WalkOptions {
  std::vector<std::string> passOver;  // folders never entered (compared as files, not as texts)
  const std::atomic<bool>* stop = nullptr;
  WalkCounters* counters = nullptr;
  size_t maxFinds = kMaxScanFinds;  // for the whole list, finds made before this walk included
  unsigned threads = 0;             // 0: one per core, at most 8
  std::function<void()> onFind;     // after each find, on the searching thread
};

bool IsMidiFileName(std::string_view name);

// Appends the finds below start to finds (in no particular order).
WalkEnd WalkForMidiFiles(const std::string& start, const WalkOptions& options,
                         std::vector<std::string>& finds);

// Sorts the finds by their text with a-z folded (ties by the bytes) and drops repeats.
void SortFinds(std::vector<std::string>& finds);

}  // namespace tw
