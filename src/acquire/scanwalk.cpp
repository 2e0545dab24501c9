// A shared stack of folders that several threads take from: listing folders is mostly waiting for
// the file system, and a disk with many folders answers several requests at once faster than one
// after the other.
#include "acquire/scanwalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/text.h"

namespace tw {

namespace {

// O_NOFOLLOW makes the open fail when the last name is a link, and O_DIRECTORY when it is anything
// but a folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

struct Folder {
  std::string path;
  // Device and inode as seen when the folder was listed; Search compares them with what it
  // actually opened.
  dev_t dev = 0;
  ino_t ino = 0;
  bool start = false;  // the start folder is taken as named, also through a link
};

std::string Child(const std::string& folder, const char* name) {
  std::string out = folder;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// Opens a folder without following a link on the way. A path too long for the system is opened
// one name after the other, each relative to the folder before it.
int OpenFolder(const std::string& path, bool followLink) {
  const int fd = ::open(path.c_str(), followLink ? kFolderFlags & ~O_NOFOLLOW : kFolderFlags);
  // Only an absolute path can be taken apart from "/"; any other failure is returned as it is.
  if (fd >= 0 || errno != ENAMETOOLONG || path.empty() || path.front() != '/') return fd;
  int at = ::open("/", kFolderFlags);
  size_t pos = 1;
  while (at >= 0 && pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(pos, end - pos);
    pos = end + 1;
    // Doubled or trailing slashes give empty names: "/a//b" yields "a", "", "b".
    if (name.empty()) continue;
    const int next = ::openat(at, name.c_str(), kFolderFlags);
    ::close(at);
    // A failed openat leaves -1 here, which ends the loop and is returned.
    at = next;
  }
  return at;
}

// State of a single search. The workers share stack_ and active_ under mutex_, while each fills a
// find list of its own, so finds need no lock.
class Walk {
 public:
  Walk(const WalkOptions& options, size_t already) : options_(options), total_(already) {}

  WalkEnd Run(const std::string& start, std::vector<std::string>& finds) {
    struct stat st;
    if (::stat(start.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return WalkEnd::Missing;
    rootDev_ = st.st_dev;
    for (const std::string& p : options_.passOver) {
      struct stat ps;
      if (::stat(p.c_str(), &ps) == 0) passOver_.insert({ps.st_dev, ps.st_ino});
    }
    // If the start folder is itself to be passed over, the stack stays empty, the workers return
    // at once and the walk ends Complete without finds.
    if (!passOver_.count({st.st_dev, st.st_ino})) stack_.push_back({start, st.st_dev, st.st_ino, true});
    unsigned threads = options_.threads;
    // hardware_concurrency may return 0, which becomes 1; 16 cores become 8. A count set by the
    // caller is not clamped.
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::vector<std::string>> found(threads);
    std::vector<std::thread> workers;
    // The calling thread is worker 0, so one thread fewer is started. found must not be resized
    // while the workers hold references into it.
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back([this, &found, t] { Work(found[t]); });
    Work(found[0]);
    for (std::thread& w : workers) w.join();
    for (auto& list : found) finds.insert(finds.end(), list.begin(), list.end());
    // Finds made before a stop or a full list are kept. Full wins when both happened.
    if (full_) return WalkEnd::Full;
    if (Stopped()) return WalkEnd::Stopped;
    return WalkEnd::Complete;
  }

 private:
  bool Stopped() const { return options_.stop && options_.stop->load(std::memory_order_relaxed); }
  bool Halted() const { return full_.load(std::memory_order_relaxed) || Stopped(); }

  void Work(std::vector<std::string>& found) {
    std::vector<Folder> children;
    for (;;) {
      Folder folder;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // An empty stack alone does not mean the end, as an active worker may still add children.
        // Setting the stop flag wakes nobody, but a waiter sleeps only while another worker is
        // active, and that one notifies when its folder is done.
        wake_.wait(lock, [&] { return !stack_.empty() || active_ == 0 || Halted(); });
        if (stack_.empty() || Halted()) {
          wake_.notify_all();
          return;
        }
        folder = std::move(stack_.back());
        stack_.pop_back();
        // Counted under the same lock as the pop; otherwise another worker could see an empty
        // stack with nobody active and leave too early.
        ++active_;
      }
      children.clear();
      Search(folder, found, children);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Reversed, so that the stack hands them out in listing order.
        stack_.insert(stack_.end(), std::make_move_iterator(children.rbegin()),
                      std::make_move_iterator(children.rend()));
        // Lowered only once the children are on the stack, for the same reason.
        --active_;
      }
      wake_.notify_all();
    }
  }

  void Search(const Folder& folder, std::vector<std::string>& found, std::vector<Folder>& children) {
    const int fd = OpenFolder(folder.path, folder.start);
    if (fd < 0) return;
    struct stat st;
    // The folder listed is the folder opened: one swapped since it was listed is passed over.
    if (::fstat(fd, &st) != 0 || st.st_dev != folder.dev || st.st_ino != folder.ino) {
      ::close(fd);
      return;
    }
    // On success the stream owns fd, and closedir closes it.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      return;
    }
    while (const dirent* entry = ::readdir(dir)) {
      if (Halted()) break;
      const char* name = entry->d_name;
      if (name[0] == '.') continue;  // ".", "..", and hidden names
      unsigned char type = entry->d_type;
      struct stat es;
      bool haveStat = false;
      if (type == DT_UNKNOWN) {
        if (::fstatat(fd, name, &es, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) continue;
        haveStat = true;
        // DT_LNK stands here for everything that is neither folder nor regular file; no branch
        // below takes it.
        type = S_ISDIR(es.st_mode) ? DT_DIR : S_ISREG(es.st_mode) ? DT_REG : DT_LNK;
      }
      if (type == DT_REG) {
        if (IsMidiFileName(name)) AddFind(Child(folder.path, name), found);
      } else if (type == DT_DIR) {
        // Even with a known type, a folder needs its device and inode for the checks below and for
        // Search.
        if (!haveStat && ::fstatat(fd, name, &es, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) continue;
        // Another file system mounted here, or a folder to pass over.
        if (!S_ISDIR(es.st_mode) || es.st_dev != rootDev_ || passOver_.count({es.st_dev, es.st_ino}))
          continue;
        children.push_back({Child(folder.path, name), es.st_dev, es.st_ino, false});
      }
    }
    ::closedir(dir);
    if (options_.counters) options_.counters->folders.fetch_add(1, std::memory_order_relaxed);
  }

  void AddFind(std::string path, std::vector<std::string>& found) {
    // fetch_add returns the count before this find: with maxFinds 3, the finds reading 0, 1 and 2
    // are kept and the fourth sets full_. Exactly maxFinds finds therefore still end Complete.
    if (total_.fetch_add(1) >= options_.maxFinds) {
      full_ = true;
      return;
    }
    found.push_back(std::move(path));
    if (options_.counters) options_.counters->files.fetch_add(1, std::memory_order_relaxed);
    if (options_.onFind) options_.onFind();
  }

  const WalkOptions& options_;
  // This and passOver_ are set before the workers start and only read afterwards, so they need no
  // lock.
  dev_t rootDev_ = 0;
  std::set<std::pair<dev_t, ino_t>> passOver_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Folder> stack_;
  int active_ = 0;
  std::atomic<size_t> total_;
  std::atomic<bool> full_{false};
};

}  // namespace

bool IsMidiFileName(std::string_view name) {
  // A bare ".mid" is refused, "a.MID" taken.
  return name.size() > 4 && EqualsIgnoreAsciiCase(name.substr(name.size() - 4), ".mid");
}

WalkEnd WalkForMidiFiles(const std::string& start, const WalkOptions& options,
                         std::vector<std::string>& finds) {
  // A list already full is reported before start is looked at, even if that folder is missing.
  if (finds.size() >= options.maxFinds) return WalkEnd::Full;
  Walk walk(options, finds.size());
  return walk.Run(start, finds);
}

void SortFinds(std::vector<std::string>& finds) {
  std::sort(finds.begin(), finds.end(), [](const std::string& a, const std::string& b) {
    const int c = CompareIgnoreAsciiCase(a, b);
    // The byte order for ties keeps identical paths adjacent, which unique relies on; "A.mid" and
    // "a.mid" both stay.
    return c != 0 ? c < 0 : a < b;
  });
  finds.erase(std::unique(finds.begin(), finds.end()), finds.end());
}

}  // namespace tw
