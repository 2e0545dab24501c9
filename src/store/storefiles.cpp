/*
 * Wraps the POSIX file calls so that interrupted calls are repeated, short transfers are carried
 * on to the end, and most failures become a StoreError that names the file. Opening without the
 * throwing variant, locking and the file system queries report failure through their return values
 * instead. Reads, writes and copies take explicit offsets and leave the descriptor's own position
 * alone. Recovery of an interrupted pack decides what to do from which temporaries exist, so its
 * order of removals and directory syncs matters.
 */
#include "store/storefiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "platform/fileio.h"

namespace tw {

namespace {

[[noreturn]] void ThrowErrno(const std::string& what, const std::string& path, int err) {
  throw StoreError(what + " " + path + ": " + ErrnoText(err));
}

// The file a descriptor has open, as a message names it: its path, which the user knows, where it
// has one. A file in memory, a pipe and the like read back as "/memfd:...", "pipe:[...]".
std::string FdName(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char path[PATH_MAX];
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
  // readlink adds no terminating zero and cuts a long path silently. A result that fills the
  // buffer may be cut, so it is not used as a name.
  if (n > 0 && static_cast<size_t>(n) < sizeof path && path[0] == '/') {
    std::string name(path, static_cast<size_t>(n));
    if (!name.starts_with("/memfd:")) return name;
  }
  return "descriptor " + std::to_string(fd);
}

}  // namespace

StoreFd& StoreFd::operator=(StoreFd&& other) noexcept {
  if (this != &other) {
    // Closes the descriptor held so far before taking over the other one, which release leaves at
    // -1 so that just one object closes it.
    reset();
    fd_ = other.release();
  }
  return *this;
}

void StoreFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

StoreFd OpenReadWrite(const std::string& path, bool create, bool exclusiveCreate) {
  // O_CLOEXEC keeps the descriptor out of programs started later; an inherited copy would keep the
  // lock alive after this process closed its own.
  int flags = O_RDWR | O_CLOEXEC;
  if (create) flags |= O_CREAT;
  // O_EXCL has a defined meaning only together with O_CREAT, so exclusiveCreate has no effect
  // without create. With both, an existing file makes the open fail.
  if (create && exclusiveCreate) flags |= O_EXCL;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  return StoreFd(fd);
}

StoreFd OpenReadWriteOrThrow(const std::string& path, bool create) {
  StoreFd fd = OpenReadWrite(path, create);
  if (!fd.valid()) ThrowErrno(create ? "Cannot create" : "Cannot open", path, errno);
  return fd;
}

bool TryLockExclusive(int fd) {
  // flock locks belong to the open file, so a second open of the same store, even in this process,
  // is refused as well.
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

uint64_t FileSizeOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) ThrowErrno("Cannot read the size of", FdName(fd), errno);
  return static_cast<uint64_t>(st.st_size);
}

void ReadAt(int fd, void* data, size_t size, uint64_t offset) {
  auto* p = static_cast<uint8_t*>(data);
  // One pread may return less than asked. If 60 of 100 bytes arrive, the next round asks for 40 at
  // an offset 60 higher.
  while (size > 0) {
    const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno("Cannot read", FdName(fd), errno);
    // The file ended while bytes were still due; without this the loop would never finish.
    if (n == 0) throw StoreError("Unexpected end of file on " + FdName(fd));
    p += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
}

void WriteAt(int fd, const void* data, size_t size, uint64_t offset) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // A write of nothing sets no errno, so EIO is reported for it instead of a stale value, and
    // the loop cannot spin without progress.
    if (n <= 0) ThrowErrno("Cannot write", FdName(fd), n < 0 ? errno : EIO);
    p += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
}

void CopyRange(int inFd, uint64_t inOffset, int outFd, uint64_t outOffset, uint64_t size) {
  while (size > 0) {
    // The call moves these copies; the real offsets advance below by the bytes actually copied.
    auto in = static_cast<off_t>(inOffset);
    auto out = static_cast<off_t>(outOffset);
    const ssize_t n = ::copy_file_range(inFd, &in, outFd, &out, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // Leaves the offsets and size where the kernel stopped, so the loop below copies only what
    // remains.
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) break;
    if (n < 0) ThrowErrno("Cannot copy to", FdName(outFd), errno);
    if (n == 0) throw StoreError("Unexpected end of file on " + FdName(inFd));
    inOffset += static_cast<uint64_t>(n);
    outOffset += static_cast<uint64_t>(n);
    size -= static_cast<uint64_t>(n);
  }
  // Where the kernel cannot copy between these files, copy through a buffer.
  std::vector<uint8_t> buffer(size > 0 ? std::min<uint64_t>(size, 1u << 20) : 0);
  // The buffer holds at most 1 MiB: 2.5 MiB left over go in chunks of 1, 1 and 0.5 MiB. With
  // nothing left, the buffer is empty and the loop does not run.
  while (size > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(size, buffer.size()));
    ReadAt(inFd, buffer.data(), chunk, inOffset);
    WriteAt(outFd, buffer.data(), chunk, outOffset);
    inOffset += chunk;
    outOffset += chunk;
    size -= chunk;
  }
}

void SyncData(int fd, const std::string& what) {
  int rc;
  do {
    rc = ::fdatasync(fd);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) ThrowErrno("Cannot flush", what, errno);
}

uint64_t FreeSpaceOf(const std::string& folder) {
  struct statvfs st;
  // A failed query also gives 0, so callers cannot tell it from a full disk.
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

std::string MountPointOf(const std::string& path) {
  std::string current = path.empty() ? std::string(".") : path;
  while (current.size() > 1 && current.back() == '/') current.pop_back();
  struct stat st;
  // A path that cannot be examined comes back unchanged apart from its trailing slashes.
  if (::stat(current.c_str(), &st) != 0) return current;
  // Climb while the parent lies on the same device.
  while (current != "/") {
    // With a device mounted at /mnt/usb, the path /mnt/usb/music climbs to /mnt/usb, which is on
    // the same device, and stops there because /mnt is on another.
    const size_t slash = current.rfind('/');
    std::string parent = slash == std::string::npos ? std::string("..")
                         : slash == 0             ? std::string("/")
                                                  : current.substr(0, slash);
    struct stat up;
    if (slash == std::string::npos || ::stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
    current = std::move(parent);
  }
  return current;
}

void FinishInterruptedPack(const std::string& folder, const std::string& daxPath) {
  const std::string infoTemp = JoinPath(folder, kInfoTempName);
  const std::string dataTemp = JoinPath(folder, kDataTempName);
  const bool hasInfo = ::access(infoTemp.c_str(), F_OK) == 0;
  const bool hasData = ::access(dataTemp.c_str(), F_OK) == 0;
  if (!hasInfo && !hasData) return;
  if (hasData && !hasInfo) {
    if (::rename(dataTemp.c_str(), daxPath.c_str()) != 0) ThrowErrno("Cannot rename", dataTemp, errno);
  } else {
    // InfoTemp.bak may be alone here, when the data temporary was not yet created or an earlier
    // recovery got no further than removing it.
    if (hasData && ::unlink(dataTemp.c_str()) != 0 && errno != ENOENT) {
      ThrowErrno("Cannot remove", dataTemp, errno);
    }
    // Puts the first removal on disk before the second starts; the order of the calls alone would
    // not fix the order in which they survive a crash.
    SyncDirectory(folder);
    if (::unlink(infoTemp.c_str()) != 0 && errno != ENOENT) ThrowErrno("Cannot remove", infoTemp, errno);
  }
  // Makes the rename or the last removal last through a crash.
  SyncDirectory(folder);
}

}  // namespace tw
