#pragma once
// File operations with the safety rules of the project: atomic replacement, no-replace renames,
// reads with a size cap, and case-insensitive masks, as Windows file names are matched ("*.mid" matches "SONG.MID").
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

// Joins a folder and a name with exactly one "/".
std::string JoinPath(std::string_view folder, std::string_view name);
// The folder part of a path, with a trailing "/" ("" when the path has none).
std::string ExtractFilePath(std::string_view path);
// The last name component of a path.
std::string ExtractFileName(std::string_view path);

bool FileExists(const std::string& path);        // a regular file (links followed)
bool DirectoryExists(const std::string& path);   // a folder (links followed)
// Creates the folder and its parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);

// The file a path names once the symbolic links of its last component are followed, so that a save
// to a link replaces the file the link names and keeps the link; a link to nothing names the file it
// would make. False, with errno set to ELOOP, for a chain of links that does not end.
bool FollowLinks(const std::string& path, std::string& file);

// What a save does when its target is a symbolic link.
enum class AtomicLinks {
  // The link is replaced by the new file (AtomicFile): the program's own files and work files, where
  // a link is none of ours and writing through it could reach any file of the user's.
  Replace,
  // The file the link names is replaced and the link kept (FollowLinks first): a file the user chose.
  Follow,
};

// Writes a file by way of a temporary file in the same folder: write, flush, fsync, rename over the
// target, fsync the folder. On failure the target is as it was and the temporary is gone. A target
// that is a symbolic link is replaced by the file.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  ~AtomicFile();  // discards an uncommitted temporary
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool open();
  bool write(const void* data, size_t size);
  bool commit();  // fsync + rename + folder fsync
  void discard();
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  std::string error_;
};

bool AtomicWriteFile(const std::string& path, std::string_view data, std::string* error = nullptr);

// Removes what saves of the file left when a run ended before their rename: the temporaries of
// AtomicFile for that path (its name, ".tmp-" and 16 hexadecimal digits, in its folder; regular
// files only), and nothing else. Returns how many were removed.
int RemoveAtomicLeftovers(const std::string& path);

// Renames only when the target does not exist (EEXIST otherwise); errno-style text in error.
bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error = nullptr);

// Flushes a folder's entries (after a rename or an unlink) to disk.
bool SyncDirectory(const std::string& folder);

// Reads a whole regular file of at most maxSize bytes.
bool ReadFileCapped(const std::string& path, size_t maxSize, std::string& out, std::string* error = nullptr);
// Whether ReadFileCapped could start: a regular file that opens for reading and is within the cap;
// its size as it was then.
bool FileReadableCapped(const std::string& path, size_t maxSize, size_t* size, std::string* error = nullptr);

// Wildcard match of a file name against a mask ("*", "?"), ignoring the case of ASCII letters.
// "*.*" matches every name, with or without a dot, as on Windows.
bool MatchesMask(std::string_view name, std::string_view mask);

// The text of an errno value.
std::string ErrnoText(int err);

}  // namespace tw
