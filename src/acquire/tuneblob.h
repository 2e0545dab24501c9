#pragma once
// The stored form of a tune: a ZIP archive with one entry, "AAATune.TTT", deflated at the strongest
// level. It is made in memory from the bytes already read for the checksum and the duration, so the
// blob, the CRC and the duration always describe the same file, even one that changes while it is
// imported.
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

// Packs the bytes into a one-entry archive. False with the reason on failure.
bool PackTuneBlob(std::string_view bytes, int64_t mtimeUnix, std::string& archive, std::string& error);

// The work file through which blobs reach the store, which appends from a file. One per importer,
// rewritten for every tune: an anonymous file in memory where the system offers one, else a file in
// the work folder. Either way no file is made and deleted per tune, which would have the file system
// allocate and free an inode for each, slower with every file a large import has already deleted.
// Removed when the owner ends.
class BlobWorkFile {
 public:
  BlobWorkFile() = default;
  ~BlobWorkFile();
  BlobWorkFile(const BlobWorkFile&) = delete;
  BlobWorkFile& operator=(const BlobWorkFile&) = delete;

  // Replaces the file's content with bytes (made on first use; on disk, in folder).
  bool Write(const std::string& folder, std::string_view bytes, std::string& error);
  // Empties the file once the store has taken its copy.
  void Clear();
  const std::string& path() const { return path_; }

 private:
  bool Open(const std::string& folder, std::string& error);
  // The file as a message names it: the path of a file in memory means nothing to the user.
  std::string Shown() const { return inMemory_ ? "the tune's packed copy" : path_; }

  int fd_ = -1;
  std::string path_;
  bool inMemory_ = false;
};

}  // namespace tw
