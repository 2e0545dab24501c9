/*
 * Compresses a tune into a ZIP archive held in memory, and keeps one reusable file through which
 * such bytes can be read by path. PackTuneBlob has libzip write into a memory source and copies
 * the result out after the close. BlobWorkFile opens its file at the first Write and holds the
 * descriptor until it is destroyed, so its path is usable only after a Write has succeeded.
 */
#include "acquire/tuneblob.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "acquire/importer.h"
#include "platform/fileio.h"
#include "platform/zip.h"

namespace tw {

namespace {

constexpr zip_uint32_t kStrongestDeflate = 9;

// Reads the whole content of a closed in-memory source.
bool ReadSource(zip_source_t* source, std::string& out, std::string& error) {
  if (zip_source_open(source) < 0) {
    error = zip_error_strerror(zip_source_error(source));
    return false;
  }
  // The size is the position at the end of the source; the second seek goes back to the start for
  // the read.
  bool ok = zip_source_seek(source, 0, SEEK_END) == 0;
  const zip_int64_t size = ok ? zip_source_tell(source) : -1;
  ok = ok && size >= 0 && zip_source_seek(source, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(static_cast<size_t>(size));
    // A read shorter than the size counts as a failure.
    ok = zip_source_read(source, out.data(), static_cast<zip_uint64_t>(size)) == size;
  }
  if (!ok) error = zip_error_strerror(zip_source_error(source));
  zip_source_close(source);
  return ok;
}

}  // namespace

bool PackTuneBlob(std::string_view bytes, int64_t mtimeUnix, std::string& archive, std::string& error) {
  archive.clear();
  zip_error_t zerr;
  zip_error_init(&zerr);
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &zerr);
  zip_t* za = memory ? OpenZipArchive(memory, ZIP_TRUNCATE, &zerr) : nullptr;
  if (!za) {
    error = zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    if (memory) zip_source_free(memory);
    return false;
  }
  zip_error_fini(&zerr);
  // This second reference is ours: closing or discarding the archive drops the archive's own, and
  // each path below frees this one.
  zip_source_keep(memory);  // the archive's bytes are read from it after the close
  // The bytes are not copied, so they must stay valid until zip_close, which does the compressing.
  zip_source_t* data = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
  const zip_int64_t index = data ? zip_file_add(za, kBlobEntryName, data, ZIP_FL_ENC_UTF_8) : -1;
  // The archive takes over the data source only when the add succeeds.
  if (data && index < 0) zip_source_free(data);
  // A failed add gives -1, which wraps here to a huge index; the index test comes first below, so
  // it is not used.
  const auto entry = static_cast<zip_uint64_t>(index);
  const bool built = index >= 0 &&
                     zip_set_file_compression(za, entry, ZIP_CM_DEFLATE, kStrongestDeflate) == 0 &&
                     zip_file_set_mtime(za, entry, static_cast<time_t>(mtimeUnix), 0) == 0;
  // A failed close leaves the archive open, so its error is read first and then it is discarded.
  if (!built || zip_close(za) != 0) {
    error = zip_strerror(za);
    zip_discard(za);
    zip_source_free(memory);
    return false;
  }
  const bool read = ReadSource(memory, archive, error);
  zip_source_free(memory);
  return read;
}

BlobWorkFile::~BlobWorkFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  if (!inMemory_) ::unlink(path_.c_str());
}

bool BlobWorkFile::Open(const std::string& folder, std::string& error) {
  // In memory where the system allows it: the blob is a passing copy, and writing and truncating a
  // disk file for every tune costs the file system more than the append it feeds.
  fd_ = ::memfd_create("tune-blob", MFD_CLOEXEC);
  if (fd_ >= 0) {
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    // The path, such as /proc/self/fd/7, works only where /proc is mounted; otherwise the disk
    // file is used.
    if (::access(path_.c_str(), R_OK) == 0) {
      inMemory_ = true;
      return true;
    }
    ::close(fd_);
  }
  std::string name = JoinPath(folder, "AAATune-XXXXXX.Zzz");
  // The 4 is the length of ".Zzz", which must follow the X's that mkostemps replaces in name.
  fd_ = ::mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd_ < 0) {
    error = folder + ": " + ErrnoText(errno);
    path_.clear();
    return false;
  }
  path_ = name;
  return true;
}

bool BlobWorkFile::Write(const std::string& folder, std::string_view bytes, std::string& error) {
  if (fd_ < 0 && !Open(folder, error)) return false;
  // Emptied first, or a shorter tune would keep the tail of a longer one before it.
  if (::ftruncate(fd_, 0) != 0) {
    error = Shown() + ": " + ErrnoText(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    // A partial write goes on where it stopped: after 4,096 of 10,000 bytes the next call writes
    // 5,904 at offset 4,096.
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = Shown() + ": " + ErrnoText(n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Keeps the descriptor and the path for the next tune. A failure can be ignored because Write
// truncates again and reports it.
void BlobWorkFile::Clear() {
  if (fd_ >= 0) {
    [[maybe_unused]] const int rc = ::ftruncate(fd_, 0);
  }
}

}  // namespace tw
