// Getting a tune out of the store: its blob as a file, and its MIDI file (optionally zipped) under a
// name the user chose. The user's files are replaced only by complete new ones.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "platform/fileio.h"
#include "store/tmydb.h"
#include "store/tunezip.h"

namespace tw {

namespace {

// Moves a file over another in one step; across file systems it copies into a temporary beside the
// target first, so the target is never seen half written.
bool MoveFileReplacing(const std::string& from, const std::string& path, AtomicLinks links) {
  std::string to = path;
  if (links == AtomicLinks::Follow && !FollowLinks(path, to)) return false;
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  StoreFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return false;
  AtomicFile out(to);
  if (!out.open()) return false;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!out.write(buffer.data(), static_cast<size_t>(n))) return false;
  }
  if (!out.commit()) return false;
  ::unlink(from.c_str());
  return true;
}

// A private folder in the work folder, removed with its files when the export ends.
class StagingFolder {
 public:
  explicit StagingFolder(const std::string& parent) {
    std::string pattern = JoinPath(parent, "export-XXXXXX");
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~StagingFolder() {
    for (const std::string& f : files_) ::unlink(f.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  bool valid() const { return !path_.empty(); }
  std::string file(const std::string& name) {
    files_.push_back(JoinPath(path_, name));
    return files_.back();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

struct RemoveOnExit {
  std::string path;
  ~RemoveOnExit() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

bool TMyDB::ExtractBlob(TTuneRec& rec, const std::string& fileName, int32_t key) {
  const int32_t slot = FindRecNo(key);
  if (slot == 0) return false;
  ReadRec(rec, slot);
  StoreFd out(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!out.valid()) throw StoreError("Cannot create " + fileName + ": " + ErrnoText(errno));
  if (rec.BlobOffset < 0 || rec.BlobLength < 0) return false;
  const uint64_t end = static_cast<uint64_t>(rec.BlobOffset) + static_cast<uint64_t>(rec.BlobLength);
  if (end > daxSize_) return false;
  CopyRange(dax_.get(), static_cast<uint64_t>(rec.BlobOffset), out.get(), 0,
            static_cast<uint64_t>(rec.BlobLength));
  return true;
}

bool TMyDB::ExportTune(int32_t key, const std::string& fileName, bool asZip, AtomicLinks links) {
  RemoveOnExit forExport{JoinPath(TempTrashDir, "ForExport.zip")};
  TTuneRec rec;
  if (!ExtractBlob(rec, forExport.path, key)) return false;
  std::string message;
  std::string extracted;
  if (!UnzipSingleFile(forExport.path, TempTrashDir, message, extracted)) return false;
  RemoveOnExit unzipped{extracted};
  if (!asZip) return MoveFileReplacing(extracted, fileName, links);

  // The archive's entry takes the bare name of the ".mid" file, so both are made complete in a
  // private folder before either of the user's files is replaced.
  const std::string midPath = fileName + ".mid";
  StagingFolder stage(TempTrashDir);
  if (!stage.valid()) return false;
  const std::string stagedMid = stage.file(ExtractFileName(midPath));
  const std::string stagedZip = stage.file("export.zip");
  if (::rename(extracted.c_str(), stagedMid.c_str()) != 0) return false;
  try {
    if (!ZipOneFile(stagedMid, stagedZip)) return false;
  } catch (const std::runtime_error&) {
    return false;
  }
  return MoveFileReplacing(stagedMid, midPath, links) && MoveFileReplacing(stagedZip, fileName + ".zip", links);
}

}  // namespace tw
