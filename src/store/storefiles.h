#pragma once
// Low-level file work of the tune store: descriptors that hold an exclusive lock, whole reads and
// writes at an offset, in-kernel range copies, and the recovery of a pack that a crash interrupted.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tw {

// A file of the store that cannot be opened, created, read or written; also a store held by another
// process.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An owned file descriptor; closing it releases its lock.
class StoreFd {
 public:
  StoreFd() = default;
  explicit StoreFd(int fd) : fd_(fd) {}
  ~StoreFd() { reset(); }
  StoreFd(StoreFd&& other) noexcept : fd_(other.release()) {}
  StoreFd& operator=(StoreFd&& other) noexcept;
  StoreFd(const StoreFd&) = delete;
  StoreFd& operator=(const StoreFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset();

 private:
  int fd_ = -1;
};

// Opens a file for reading and writing; -1 in the descriptor and errno set when it fails.
StoreFd OpenReadWrite(const std::string& path, bool create, bool exclusiveCreate = false);
// Throws StoreError naming the file when the open fails.
StoreFd OpenReadWriteOrThrow(const std::string& path, bool create);
// Takes the exclusive lock without waiting; false when another open file holds it.
bool TryLockExclusive(int fd);

uint64_t FileSizeOf(int fd);                         // throws StoreError
void ReadAt(int fd, void* data, size_t size, uint64_t offset);          // throws StoreError
void WriteAt(int fd, const void* data, size_t size, uint64_t offset);   // throws StoreError
// Copies size bytes between two files in the kernel where it can; throws StoreError.
void CopyRange(int inFd, uint64_t inOffset, int outFd, uint64_t outOffset, uint64_t size);
void SyncData(int fd, const std::string& what);      // throws StoreError

// Free bytes for an unprivileged user on the file system that holds the folder.
uint64_t FreeSpaceOf(const std::string& folder);
// The mount point of the file system that holds the path (what a drive letter names on Windows).
std::string MountPointOf(const std::string& path);

// The names of the pack's temporaries.
constexpr const char* kInfoTempName = "InfoTemp.bak";
constexpr const char* kDataTempName = "DataTemp.bak";

// Brings a folder whose pack was interrupted back to a consistent pair of store files. The pack
// writes InfoTemp.bak (created first) and DataTemp.bak, syncs them, then renames InfoTemp.bak over
// the record file and DataTemp.bak over the data file. So DataTemp.bak without InfoTemp.bak means
// the record file was replaced: the data file is replaced too, finishing the pack. Any other
// temporaries belong to a pack that never committed and are removed (DataTemp.bak first, so that a
// crash here cannot leave it alone). The caller holds the lock of the record file. Throws StoreError.
void FinishInterruptedPack(const std::string& folder, const std::string& daxPath);

}  // namespace tw
