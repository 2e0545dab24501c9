#include "store/fileutils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "common/findfiles.h"
#include "platform/fileio.h"

namespace tw {

namespace {

constexpr size_t kBlockSize = 65536;

// Opens a regular file for reading without blocking on a FIFO or a device; -1 with errno otherwise.
int OpenRegularForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  const bool statted = ::fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    const int err = !statted ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// Reads up to size bytes, retrying interrupted reads; -1 on a read error.
ssize_t ReadBlock(int fd, void* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// An absolute path with links resolved as far as it exists, without a trailing "/" (except the root).
std::string CanonicalText(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) p = path;
  fs::path canon = fs::weakly_canonical(p, ec);
  if (ec) canon = p.lexically_normal();
  std::string text = canon.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// True when folder is the program folder or one above it.
bool ContainsAppDir(const std::string& appDir, const std::string& folder) {
  if (folder.empty()) return true;
  const std::string app = CanonicalText(appDir);
  const std::string f = CanonicalText(folder);
  return f == "/" || app == f || app.starts_with(f + "/");
}

bool IsSymbolicLink(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();  // "link/" would follow the link
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool CanOpenFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

bool FileCrc32(const std::string& fileName, uint32_t& crc) {
  const int fd = OpenRegularForReading(fileName);
  if (fd < 0) return false;
  std::vector<unsigned char> buffer(kBlockSize);
  uLong running = ::crc32(0L, Z_NULL, 0);
  bool ok = true;
  // A short block is no sign of the end (signals, network file systems): read until 0 bytes come.
  for (;;) {
    const ssize_t n = ReadBlock(fd, buffer.data(), buffer.size());
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    running = ::crc32(running, buffer.data(), static_cast<uInt>(n));
  }
  ::close(fd);
  if (ok) crc = static_cast<uint32_t>(running);
  return ok;
}

int32_t FileCrc32(const std::string& fileName) {
  uint32_t crc = 0;
  if (!FileCrc32(fileName, crc)) return -1;
  return static_cast<int32_t>(crc);
}

void ClearDirectory(const std::string& appDir, const std::string& folder, const std::string& mask,
                    IMessageBox& box) {
  if (ContainsAppDir(appDir, folder)) {
    box.ShowMessage("Error: Do not clear app directory");
    return;
  }
  // A work folder replaced by a link would lead the deletions to files that nobody named.
  if (IsSymbolicLink(folder) || !CanOpenFolder(folder)) {
    box.ShowMessage("Potential error in ClearDirectory");
    return;
  }
  std::vector<std::string> files;
  FindFiles(folder, mask, files);
  for (auto it = files.rbegin(); it != files.rend(); ++it) ::unlink(it->c_str());
}

namespace {

bool SameFile(int sourceFd, const std::string& dest) {
  struct stat s, d;
  return ::fstat(sourceFd, &s) == 0 && ::stat(dest.c_str(), &d) == 0 && s.st_dev == d.st_dev &&
         s.st_ino == d.st_ino;
}

void ShowError(IMessageBox& box, const std::string& text) {
  box.ShowMessageDlg(text, MsgDlgType::Error, kButtonsCancel, 0);
}

}  // namespace

bool CopyFileTo(const std::string& source, const std::string& dest, IMessageBox& box) {
  const std::string toItself = "Cannot copy " + source + " to itself !";
  if (source == dest) {
    ShowError(box, toItself);
    return false;
  }
  const int in = OpenRegularForReading(source);
  if (in < 0) {
    ShowError(box, "Exception reading from " + source + ": " + ErrnoText(errno));
    return false;
  }
  // Another spelling, a hard link or a symbolic link: replacing dest would destroy the source.
  if (SameFile(in, dest)) {
    ::close(in);
    ShowError(box, toItself);
    return false;
  }
  AtomicFile out(dest);
  if (!out.open()) {
    ::close(in);
    ShowError(box, "Exception creating Destination file: " + out.error());
    return false;
  }
  std::vector<char> buffer(kBlockSize);
  for (;;) {
    const ssize_t n = ReadBlock(in, buffer.data(), buffer.size());
    if (n < 0) {
      const int err = errno;
      ::close(in);
      out.discard();
      ShowError(box, "Exception reading from " + source + ": " + ErrnoText(err));
      return false;
    }
    if (n == 0) break;
    if (!out.write(buffer.data(), static_cast<size_t>(n))) break;
  }
  ::close(in);
  if (!out.commit()) {
    ShowError(box, "Exception creating Destination file: " + out.error());
    return false;
  }
  return true;
}

}  // namespace tw
