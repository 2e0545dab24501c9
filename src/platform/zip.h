#pragma once
// ZIP archives on libzip: a writer that adds whole files under a chosen entry name (deflate, strongest
// level) and reports failure of the final write, and a reader that extracts one entry at a time by the
// safe rules: only the last name component of an entry is ever written, into the folder the caller
// names; empty names, ".", "..", folder and link entries are refused; sizes are capped.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct zip;
struct zip_error;
struct zip_source;

namespace tw {

// Every archive the program opens is opened through these, one at a time in the whole process.
// libzip fills two tables of its own on its first open, one after the other and without a lock; an
// archive opened for writing by another thread in between comes out read-only, and every change to
// it fails ("Read-only archive"). An import packs tunes on several threads at once, beside the
// archives of the calling thread. The arguments and results are those of zip_open and
// zip_open_from_source.
struct zip* OpenZipArchive(const std::string& path, int flags, int* errorCode);
struct zip* OpenZipArchive(struct zip_source* source, int flags, struct zip_error* error);

// Called with the percentage written (0 to 100); returning true cancels the write.
using ZipProgressFn = std::function<bool(int percent)>;

class ZipWriter {
 public:
  enum class Mode {
    Create,        // a new archive; an existing file of that name is replaced when Close succeeds
    OpenOrCreate,  // keeps the entries of an existing archive and adds to them
  };
  enum class AddResult { Added, Duplicate, Failed };

  ZipWriter() = default;
  ~ZipWriter();  // an archive still open is discarded, never half written
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  bool Open(const std::string& archivePath, Mode mode);
  // Adds the regular file filePath (exactly that file; the name is no mask) as entryName. The data is
  // read when the archive is written by Close. An entry of that name already there is kept, and the
  // file is not added (Duplicate).
  AddResult AddFile(const std::string& filePath, const std::string& entryName);
  // Adds entry `index` of the archive sourceArchive as entryName with its compressed data copied as
  // it is, neither inflated nor deflated again; size, checksum and method come from the source. The
  // source archive is opened only while Close writes this entry, so any number can be added.
  AddResult AddCompressedCopy(const std::string& sourceArchive, int64_t index, const std::string& entryName);
  void SetProgress(ZipProgressFn progress) { progress_ = std::move(progress); }
  // Writes the archive by way of a temporary file renamed into place. False on any failure or a cancel
  // from the progress callback; the archive file is then as it was before Open.
  bool Close();
  void Discard();

  bool IsOpen() const { return archive_ != nullptr; }
  const std::string& error() const { return error_; }

 private:
  static void OnProgress(struct zip* archive, double fraction, void* self);
  static int OnCancel(struct zip* archive, void* self);

  struct zip* archive_ = nullptr;
  ZipProgressFn progress_;
  bool cancelled_ = false;
  int lastPercent_ = -1;
  std::string error_;
};

class ZipReader {
 public:
  ZipReader() = default;
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  bool Open(const std::string& archivePath);
  void Close();

  int64_t EntryCount() const;
  std::string EntryName(int64_t index) const;  // as stored, raw
  bool IsFolder(int64_t index) const;
  bool IsLink(int64_t index) const;
  // The size the archive declares for the entry (-1 when unknown).
  int64_t UncompressedSize(int64_t index) const;

  // Writes the entry into destFolder under its safe file name (see SafeEntryFileName), replacing a
  // file of that name atomically. Refuses unsafe entries and entries of more than maxBytes (declared
  // or actually read). On success writtenPath is the file written.
  bool ExtractEntry(int64_t index, const std::string& destFolder, uint64_t maxBytes,
                    std::string& writtenPath);

  // Reads the entry through once: true when it inflates to no more than maxBytes and its checksum
  // matches what the archive declares.
  bool VerifyEntry(int64_t index, uint64_t maxBytes);

  const std::string& error() const { return error_; }

 private:
  friend class ZipWriter;  // reads a source entry's stat for AddCompressedCopy
  bool CheckIndex(int64_t index);

  struct zip* archive_ = nullptr;
  std::string error_;
};

// The last name component of a stored entry name ("/" and "\" both separate), or "" when the entry
// must not be written under any name: empty, ".", ".." or a folder (name ending in a separator).
std::string SafeEntryFileName(std::string_view storedName);

}  // namespace tw
