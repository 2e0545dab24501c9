/*
 * Wraps POSIX file calls for path handling, durable saves, capped reads and mask matching. A save
 * runs open, write and commit on one AtomicFile: the bytes go to a randomly named sibling of the
 * target, which commit flushes and renames into place, while a failed step discards it.
 * IsTemporaryOf accepts the names that AtomicFile::open builds, so the leftover sweep and the save
 * must keep the same pattern. Both readers go through OpenRegularCapped, which judges the
 * descriptor it opened and not the path.
 */
#include "platform/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/text.h"

namespace tw {

std::string ErrnoText(int err) { return std::strerror(err); }

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  while (!out.empty() && out.back() == '/' && !name.empty() && name.front() == '/') out.pop_back();
  if (!out.empty() && out.back() != '/' && !name.empty() && name.front() != '/') out += '/';
  out += name;
  return out;
}

std::string ExtractFilePath(std::string_view path) {
  const size_t slash = path.rfind('/');
  // The slash stays on, so callers can append a name directly, and "/x" yields "/" instead of an
  // empty folder.
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ExtractFileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool FileExists(const std::string& path) {
  struct stat st;
  // A stat that fails for any reason, a denied parent folder included, counts as not existing.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips a leading slash: "/a/b" makes "/a", then, with pos at npos, the
    // whole path.
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    // EEXIST is also what a plain file in the way gives, so it is the closing DirectoryExists that
    // decides.
    if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return DirectoryExists(path);
}

bool SyncDirectory(const std::string& folder) {
  // An empty folder is what ExtractFilePath gives for a bare name, and means the current
  // directory.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

namespace {

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // A write may take fewer bytes than asked, so the loop moves on by what was taken; an
    // interrupted call is simply repeated.
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The temporary of a save is the target's name, this, and kSuffixDigits lowercase hex digits.
constexpr std::string_view kTempInfix = ".tmp-";
constexpr size_t kSuffixDigits = 16;

std::string RandomSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char buf[kSuffixDigits + 1];
  // The zero padding keeps the length fixed: 42 becomes "000000000000002a". The width 16 here and
  // kSuffixDigits must change together, since IsTemporaryOf checks the exact length.
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(rng()));
  return buf;
}

bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  // The exact length comes first, which keeps the substr calls below in range. For "a.ini" it is 5
  // + 5 + 16 = 26 characters.
  if (entry.size() != name.size() + kTempInfix.size() + kSuffixDigits) return false;
  if (entry.substr(0, name.size()) != name || entry.substr(name.size(), kTempInfix.size()) != kTempInfix) {
    return false;
  }
  for (const char c : entry.substr(name.size() + kTempInfix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

bool FollowLinks(const std::string& path, std::string& file) {
  // As many links as the system itself follows in one path.
  constexpr int kMaxLinks = 40;
  std::string at = path;
  // Passes 0 to 40 allow 40 links to be followed and their end still be looked at; a link found
  // there gives ELOOP.
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st;
    // A failed lstat ends the walk as well, so a name with nothing behind it is a valid result.
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      file = at;
      return true;
    }
    // One byte more than the reported length: a readlink that fills the buffer shows that the link
    // has grown and the text may be cut. A reported size of 0 gets room for 255 bytes.
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<size_t>(n) >= link.size()) {
      // Gone or changed since the lstat: what is there now is the target.
      file = at;
      return true;
    }
    link.resize(static_cast<size_t>(n));
    // A relative link counts from the folder of the link itself: "/a/l" pointing to "b/f" leads to
    // "/a/b/f".
    at = !link.empty() && link.front() == '/' ? link : ExtractFilePath(at) + link;
  }
  errno = ELOOP;
  return false;
}

// Call this only while no save of the same path is under way, because the temporary of a running
// save matches too. A folder that cannot be opened counts as nothing removed.
int RemoveAtomicLeftovers(const std::string& path) {
  const std::string folder = ExtractFilePath(path);
  const std::string name = ExtractFileName(path);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (!IsTemporaryOf(e->d_name, name)) continue;
    const std::string entry = folder + e->d_name;
    struct stat st;
    // Only a file a save could have made; never a folder or whatever else carries such a name.
    if (::lstat(entry.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(entry.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  if (removed > 0) SyncDirectory(folder);
  return removed;
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open() {
  // Reopening drops the temporary of an earlier, uncommitted round.
  discard();
  // The temporary lies in the target's folder so that the final rename never crosses file systems.
  for (int attempt = 0; attempt < 16; ++attempt) {
    tempPath_ = path_ + std::string(kTempInfix) + RandomSuffix();
    // O_EXCL makes the call fail on an existing name, so another file is never written to; only
    // that case is worth a new suffix.
    fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ >= 0) return true;
    if (errno != EEXIST) break;
  }
  error_ = "Cannot create " + tempPath_ + ": " + ErrnoText(errno);
  // The name is forgotten because no file of ours stands behind it, and discard would otherwise
  // unlink whatever has it.
  tempPath_.clear();
  return false;
}

bool AtomicFile::write(const void* data, size_t size) {
  if (fd_ < 0) {
    // An earlier message, such as that of a failed open, is kept as the real cause.
    if (error_.empty()) error_ = "File not open";
    return false;
  }
  if (!WriteAll(fd_, data, size)) {
    // The text is built before discard, which clears tempPath_ and may change errno.
    error_ = "Cannot write " + tempPath_ + ": " + ErrnoText(errno);
    discard();
    return false;
  }
  return true;
}

bool AtomicFile::commit() {
  if (fd_ < 0) {
    if (error_.empty()) error_ = "File not open";
    return false;
  }
  // The data must be on disk before the rename, or a crash could leave the target's name on
  // incomplete contents.
  if (::fsync(fd_) != 0) {
    error_ = "Cannot flush " + tempPath_ + ": " + ErrnoText(errno);
    discard();
    return false;
  }
  if (::close(fd_) != 0) {
    // Linux releases the descriptor even when close reports an error, so discard must not close
    // that number again.
    fd_ = -1;
    error_ = "Cannot close " + tempPath_ + ": " + ErrnoText(errno);
    discard();
    return false;
  }
  fd_ = -1;
  if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
    error_ = "Cannot replace " + path_ + ": " + ErrnoText(errno);
    discard();
    return false;
  }
  // The temporary's name is gone after the rename; clearing it leaves the destructor nothing to
  // unlink.
  tempPath_.clear();
  SyncDirectory(ExtractFilePath(path_));
  return true;
}

void AtomicFile::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

bool AtomicWriteFile(const std::string& path, std::string_view data, std::string* error) {
  AtomicFile file(path);
  // The chain stops at the first failure, and the destructor removes what is left. Empty data
  // gives an empty file.
  const bool ok = file.open() && file.write(data.data(), data.size()) && file.commit();
  if (!ok && error) *error = file.error();
  return ok;
}

bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error) {
  // The kernel checks and renames in one step, so no other process can create the target in
  // between.
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing target just the same.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return true;
    }
    err = errno;
  }
  if (error) *error = ErrnoText(err);
  // Building the message may change errno, so the value is put back for callers that test for
  // EEXIST.
  errno = err;
  return false;
}

namespace {

// An open regular file of at most maxSize bytes, or -1 with the reason.
int OpenRegularCapped(const std::string& path, size_t maxSize, struct stat& st, std::string* error) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; fstat then turns it down.
  // On success the caller owns the descriptor.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (error) *error = ErrnoText(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = "not a regular file";
    ::close(fd);
    return -1;
  }
  if (static_cast<uint64_t>(st.st_size) > maxSize) {
    if (error) *error = "file too large";
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool FileReadableCapped(const std::string& path, size_t maxSize, size_t* size, std::string* error) {
  struct stat st;
  const int fd = OpenRegularCapped(path, maxSize, st, error);
  if (fd < 0) return false;
  ::close(fd);
  if (size) *size = static_cast<size_t>(st.st_size);
  return true;
}

bool ReadFileCapped(const std::string& path, size_t maxSize, std::string& out, std::string* error) {
  out.clear();
  struct stat st;
  const int fd = OpenRegularCapped(path, maxSize, st, error);
  if (fd < 0) return false;
  // Reading is bounded by the size that passed the cap, so a file growing meanwhile cannot exceed
  // it.
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error) *error = ErrnoText(errno);
      ::close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  // A file that shrank after the fstat ends early, and the unread tail of zero bytes is cut off.
  out.resize(got);
  ::close(fd);
  return true;
}

namespace {

// Matches greedily and remembers only the latest star. On a mismatch that star takes one more
// character and the rest is retried: for "aab" and "*ab", 'b' fails against 'a', starN becomes 1,
// and "ab" then matches.
bool MatchFrom(std::string_view name, std::string_view mask) {
  size_t n = 0, m = 0;
  size_t starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || AsciiLower(mask[m]) == AsciiLower(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  // MatchFrom takes the dot literally and would refuse "README" for "*.*".
  if (mask == "*.*" || mask == "*") return true;
  return MatchFrom(name, mask);
}

}  // namespace tw
