/*
 * Writes and reads ZIP archives through libzip. A ZipWriter registers entries in AddFile and
 * AddCompressedCopy, but their data is read when Close runs zip_close, so the source files must
 * stay in place and unchanged until then. A ZipReader opens an archive read-only and addresses
 * entries by index; ExtractEntry runs its refusals before it creates any output. Both classes hold
 * one archive_ handle, null while closed, and leave the reason for a failure in error_. Opens from
 * either class pass through one process-wide mutex.
 */
#include "platform/zip.h"

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/fileio.h"

namespace tw {

namespace {

// Deflate at its strongest setting, as every stored tune is written.
constexpr zip_uint32_t kDeflateLevel = 9;
constexpr size_t kCopyBlock = 65536;
// The DOS attribute bit that marks a folder, kept in the low byte of the external attributes.
constexpr zip_uint32_t kDosFolderBit = 0x10;
// Host systems for which IsFolder reads the low attribute byte as DOS attributes; Unix is treated
// the same way there.
constexpr zip_uint8_t kOpsysDos = 0;
constexpr zip_uint8_t kOpsysNtfs = 10;
constexpr zip_uint8_t kOpsysVfat = 14;

std::string LibzipText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  // The text belongs to err, so it is copied before zip_error_fini releases it.
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// Copies an open entry into out, stopping as soon as more than maxBytes arrive: the declared size of
// an entry may lie.
bool CopyEntry(zip_file_t* in, AtomicFile& out, uint64_t maxBytes, const std::string& stored,
               std::string& error) {
  std::vector<char> buffer(kCopyBlock);
  uint64_t total = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
    if (n < 0) {
      error = zip_file_strerror(in);
      return false;
    }
    if (n == 0) return true;
    total += static_cast<uint64_t>(n);
    // Checked before the block is written, so out never gets more than maxBytes; at most one block
    // beyond the limit is inflated.
    if (total > maxBytes) {
      error = "entry \"" + stored + "\" is too large";
      return false;
    }
    if (!out.write(buffer.data(), static_cast<size_t>(n))) {
      error = out.error();
      return false;
    }
  }
}

std::mutex openMutex;

}  // namespace

zip_t* OpenZipArchive(const std::string& path, int flags, int* errorCode) {
  const std::lock_guard<std::mutex> lock(openMutex);
  return zip_open(path.c_str(), flags, errorCode);
}

zip_t* OpenZipArchive(zip_source_t* source, int flags, zip_error_t* error) {
  const std::lock_guard<std::mutex> lock(openMutex);
  return zip_open_from_source(source, flags, error);
}

// Scans back from the end to the last separator of either kind: "songs\old/a.mid" gives "a.mid",
// while "songs/.." and "songs/" give "". The result holds no separator, so joined to a folder it
// stays directly inside it.
std::string SafeEntryFileName(std::string_view storedName) {
  if (storedName.empty() || IsSeparator(storedName.back())) return {};
  size_t start = storedName.size();
  while (start > 0 && !IsSeparator(storedName[start - 1])) --start;
  const std::string_view last = storedName.substr(start);
  if (last == "." || last == "..") return {};
  return std::string(last);
}

// ---- writer ----

ZipWriter::~ZipWriter() {
  Discard();
}

bool ZipWriter::Open(const std::string& archivePath, Mode mode) {
  // An archive still open from an earlier call is dropped with its pending entries. The cancel
  // flag and the last percentage start afresh, while progress_ is kept, so SetProgress may come
  // before or after Open. The start value -1 differs from every percentage, so 0 is reported too.
  Discard();
  error_.clear();
  cancelled_ = false;
  lastPercent_ = -1;
  const int flags = mode == Mode::Create ? (ZIP_CREATE | ZIP_TRUNCATE) : ZIP_CREATE;
  int code = 0;
  archive_ = OpenZipArchive(archivePath, flags, &code);
  if (!archive_) {
    error_ = LibzipText(code);
    return false;
  }
  return true;
}

ZipWriter::AddResult ZipWriter::AddFile(const std::string& filePath, const std::string& entryName) {
  if (!archive_) {
    error_ = "archive not open";
    return AddResult::Failed;
  }
  struct stat st;
  // stat follows symbolic links, so a link to a regular file is accepted.
  if (::stat(filePath.c_str(), &st) != 0) {
    error_ = filePath + ": " + ErrnoText(errno);
    return AddResult::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    error_ = filePath + ": not a regular file";
    return AddResult::Failed;
  }
  if (zip_name_locate(archive_, entryName.c_str(), 0) >= 0) return AddResult::Duplicate;

  // The 0 and -1 ask for the file from its start to its end. The source is ours until zip_file_add
  // succeeds and the archive's afterwards, so the failed add frees it and the branch after it must
  // not.
  zip_source_t* source = zip_source_file(archive_, filePath.c_str(), 0, -1);
  if (!source) {
    error_ = zip_strerror(archive_);
    return AddResult::Failed;
  }
  const zip_int64_t index = zip_file_add(archive_, entryName.c_str(), source, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    error_ = zip_strerror(archive_);
    zip_source_free(source);
    return AddResult::Failed;
  }
  if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kDeflateLevel) !=
      0) {
    error_ = zip_strerror(archive_);
    return AddResult::Failed;
  }
  return AddResult::Added;
}

namespace {

// A libzip source that hands over an entry of another archive still compressed. Its stat names the
// entry's method, sizes and checksum, so the writer stores the bytes unchanged.
class CompressedCopySource {
 public:
  // Only the path, index and stat are kept here; no archive is opened until libzip sends the open
  // command.
  CompressedCopySource(std::string path, zip_uint64_t index, const zip_stat_t& st)
      : path_(std::move(path)), index_(index), stat_(st) {
    zip_error_init(&error_);
  }
  ~CompressedCopySource() {
    CloseSource();
    zip_error_fini(&error_);
  }

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<CompressedCopySource*>(self)->Command(data, len, cmd);
  }

 private:
  // libzip drives the source by commands: open, reads and close surround the data, while stat can
  // come with the source closed, which is why it is answered from the saved stat_. A failing
  // command returns -1 and leaves its reason in error_, which libzip fetches with
  // ZIP_SOURCE_ERROR.
  zip_int64_t Command(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        return OpenSource();
      case ZIP_SOURCE_READ: {
        const zip_int64_t n = zip_fread(file_, data, len);
        if (n < 0) zip_error_set(&error_, ZIP_ER_READ, 0);
        return n;
      }
      case ZIP_SOURCE_CLOSE:
        CloseSource();
        return 0;
      case ZIP_SOURCE_STAT: {
        if (len < sizeof(zip_stat_t)) {
          zip_error_set(&error_, ZIP_ER_INVAL, 0);
          return -1;
        }
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // AddCompressedCopy has made sure that size, compressed size, method and checksum are
        // known, so they are marked valid unconditionally; the time is passed on only where the
        // source entry has one. Without the method libzip would take the bytes for plain data.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                    ZIP_STAT_ENCRYPTION_METHOD | (stat_.valid & ZIP_STAT_MTIME);
        st->size = stat_.size;
        st->comp_size = stat_.comp_size;
        st->comp_method = stat_.comp_method;
        st->crc = stat_.crc;
        st->encryption_method = ZIP_EM_NONE;
        st->mtime = stat_.mtime;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, len);
      case ZIP_SOURCE_FREE:
        // The object ends here, when libzip releases the source. Once zip_source_function has
        // succeeded, nothing else may delete it.
        delete this;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        // The list of supported commands ends with -1. Seeking is not offered, so the data can be
        // read only from front to back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  zip_int64_t OpenSource() {
    int code = 0;
    archive_ = OpenZipArchive(path_, ZIP_RDONLY, &code);
    if (archive_) file_ = zip_fopen_index(archive_, index_, ZIP_FL_COMPRESSED);
    // Covers both failures: if the archive did not open, code says why; if only the entry did not,
    // code is still 0 and ZIP_ER_OPEN stands in. CloseSource then releases an archive that was
    // opened.
    if (!file_) {
      zip_error_set(&error_, code != 0 ? code : ZIP_ER_OPEN, 0);
      CloseSource();
      return -1;
    }
    return 0;
  }

  void CloseSource() {
    // The entry handle is closed before the archive it belongs to. The null pointers let the
    // destructor call this again after a close command.
    if (file_) zip_fclose(file_);
    if (archive_) zip_discard(archive_);
    file_ = nullptr;
    archive_ = nullptr;
  }

  std::string path_;
  zip_uint64_t index_;
  zip_stat_t stat_;
  zip_error_t error_;
  zip_t* archive_ = nullptr;
  zip_file_t* file_ = nullptr;
};

}  // namespace

ZipWriter::AddResult ZipWriter::AddCompressedCopy(const std::string& sourceArchive, int64_t index,
                                                  const std::string& entryName) {
  if (!archive_) {
    error_ = "archive not open";
    return AddResult::Failed;
  }
  if (zip_name_locate(archive_, entryName.c_str(), 0) >= 0) return AddResult::Duplicate;
  zip_stat_t st;
  zip_stat_init(&st);
  {
    // The reader has its own scope, so the source archive is closed before the entry is
    // registered. st.name points into that archive and must not be used after the scope; the
    // numeric fields remain good.
    ZipReader reader;
    if (!reader.Open(sourceArchive)) {
      error_ = sourceArchive + ": " + reader.error();
      return AddResult::Failed;
    }
    if (index < 0 || index >= reader.EntryCount() ||
        zip_stat_index(reader.archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0) {
      error_ = sourceArchive + ": no such entry";
      return AddResult::Failed;
    }
  }
  // The raw bytes are stored without being inflated, so these values cannot be worked out on the
  // way and must all be known. An encrypted entry is refused because the stat command declares the
  // data unencrypted.
  constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
  if ((st.valid & kNeeded) != kNeeded ||
      ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)) {
    error_ = sourceArchive + ": entry cannot be copied";
    return AddResult::Failed;
  }
  // Ownership moves in steps: the state is ours until zip_source_function succeeds, then the
  // source holds it, and the archive holds the source once zip_file_add succeeds. Each failure
  // branch frees what is ours at its step, and only that.
  auto* state = new CompressedCopySource(sourceArchive, static_cast<zip_uint64_t>(index), st);
  zip_source_t* source = zip_source_function(archive_, &CompressedCopySource::Callback, state);
  if (!source) {
    delete state;
    error_ = zip_strerror(archive_);
    return AddResult::Failed;
  }
  if (zip_file_add(archive_, entryName.c_str(), source, ZIP_FL_ENC_GUESS) < 0) {
    error_ = zip_strerror(archive_);
    zip_source_free(source);  // frees the state too
    return AddResult::Failed;
  }
  return AddResult::Added;
}

// Rounds to whole percents, so 0.426 gives 43, and skips a percentage already reported. A true
// result from the callback only sets cancelled_; the write stops when libzip next asks OnCancel.
void ZipWriter::OnProgress(struct zip*, double fraction, void* self) {
  auto* writer = static_cast<ZipWriter*>(self);
  const int percent = static_cast<int>(fraction * 100.0 + 0.5);
  if (percent == writer->lastPercent_ || !writer->progress_) return;
  writer->lastPercent_ = percent;
  if (writer->progress_(percent)) writer->cancelled_ = true;
}

int ZipWriter::OnCancel(struct zip*, void* self) {
  return static_cast<ZipWriter*>(self)->cancelled_ ? 1 : 0;
}

bool ZipWriter::Close() {
  if (!archive_) {
    // After a failed Open, the reason it left is kept instead of being replaced by this general
    // text.
    if (error_.empty()) error_ = "archive not open";
    return false;
  }
  if (progress_) {
    // The callbacks get this as their state, so the writer must live until zip_close returns. The
    // 0.01 asks libzip for a report about once per percent.
    zip_register_progress_callback_with_state(archive_, 0.01, &ZipWriter::OnProgress, nullptr, this);
    zip_register_cancel_callback_with_state(archive_, &ZipWriter::OnCancel, nullptr, this);
  }
  // libzip writes a temporary file next to the archive and renames it into place only when all went
  // well; on failure the temporary is removed and the old archive (or none) stays.
  if (zip_close(archive_) != 0) {
    error_ = cancelled_ ? LibzipText(ZIP_ER_CANCELLED) : std::string(zip_strerror(archive_));
    // A failed zip_close leaves the archive allocated, so it is discarded here, after its error
    // text has been copied. A successful one has freed it, and only the pointer is cleared.
    zip_discard(archive_);
    archive_ = nullptr;
    return false;
  }
  archive_ = nullptr;
  return true;
}

void ZipWriter::Discard() {
  if (archive_) {
    zip_discard(archive_);
    archive_ = nullptr;
  }
}

// ---- reader ----

ZipReader::~ZipReader() {
  Close();
}

bool ZipReader::Open(const std::string& archivePath) {
  Close();
  error_.clear();
  int code = 0;
  archive_ = OpenZipArchive(archivePath, ZIP_RDONLY, &code);
  if (!archive_) {
    error_ = LibzipText(code);
    return false;
  }
  return true;
}

void ZipReader::Close() {
  if (archive_) {
    // The archive was opened read-only, so there is nothing to write back and discarding is
    // enough.
    zip_discard(archive_);
    archive_ = nullptr;
  }
}

int64_t ZipReader::EntryCount() const {
  return archive_ ? zip_get_num_entries(archive_, 0) : 0;
}

std::string ZipReader::EntryName(int64_t index) const {
  if (!archive_ || index < 0) return {};
  const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
  return name ? std::string(name) : std::string();
}

// A folder shows in one of three ways: a name ending in a separator, a Unix mode in the upper 16
// bits of the attributes, or the DOS folder bit in the low byte. Attributes 0x41ED0000 from Unix
// shift down to 0x41ED, octal 040755, a directory. When the attributes cannot be read, the name
// alone decides.
bool ZipReader::IsFolder(int64_t index) const {
  if (!archive_ || index < 0) return false;
  const std::string name = EntryName(index);
  if (!name.empty() && IsSeparator(name.back())) return true;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive_, static_cast<zip_uint64_t>(index), 0, &opsys, &attributes) !=
      0) {
    return false;
  }
  if (opsys == ZIP_OPSYS_UNIX && S_ISDIR(attributes >> 16)) return true;
  const bool dosAttributes =
      opsys == kOpsysDos || opsys == ZIP_OPSYS_UNIX || opsys == kOpsysNtfs || opsys == kOpsysVfat;
  return dosAttributes && (attributes & kDosFolderBit) != 0;
}

bool ZipReader::IsLink(int64_t index) const {
  if (!archive_ || index < 0) return false;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive_, static_cast<zip_uint64_t>(index), 0, &opsys, &attributes) !=
      0) {
    return false;
  }
  // The upper 16 bits hold a Unix mode only when the entry was made on Unix: 0xA1FF0000 shifts
  // down to octal 0120777, a symbolic link.
  return opsys == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

int64_t ZipReader::UncompressedSize(int64_t index) const {
  if (!archive_ || index < 0) return -1;
  zip_stat_t st;
  zip_stat_init(&st);
  // libzip marks which stat fields it knows, so size counts only with its bit set. A size beyond
  // the int64_t range turns negative in the cast below, and ExtractEntry refuses it as it does -1.
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
      !(st.valid & ZIP_STAT_SIZE)) {
    return -1;
  }
  return static_cast<int64_t>(st.size);
}

// Sets error_ for the methods that report failure; the const queries instead return an empty,
// false, 0 or -1 value for a closed archive.
bool ZipReader::CheckIndex(int64_t index) {
  if (!archive_) {
    error_ = "archive not open";
    return false;
  }
  if (index < 0 || index >= EntryCount()) {
    error_ = "no such entry";
    return false;
  }
  return true;
}

bool ZipReader::ExtractEntry(int64_t index, const std::string& destFolder, uint64_t maxBytes,
                             std::string& writtenPath) {
  writtenPath.clear();
  if (!CheckIndex(index)) return false;
  const std::string stored = EntryName(index);
  const std::string name = SafeEntryFileName(stored);
  if (name.empty()) {
    error_ = "refused entry name \"" + stored + "\"";
    return false;
  }
  if (IsFolder(index)) {
    error_ = "refused folder entry \"" + stored + "\"";
    return false;
  }
  if (IsLink(index)) {
    error_ = "refused link entry \"" + stored + "\"";
    return false;
  }
  const int64_t declared = UncompressedSize(index);
  // The negative test comes first, since -1 cast to uint64_t is the largest value and would pass a
  // maxBytes equal to it.
  if (declared < 0 || static_cast<uint64_t>(declared) > maxBytes) {
    error_ = "entry \"" + stored + "\" is too large";
    return false;
  }
  if (!DirectoryExists(destFolder)) {
    error_ = "folder does not exist: " + destFolder;
    return false;
  }
  zip_file_t* in = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!in) {
    error_ = zip_strerror(archive_);
    return false;
  }
  const std::string target = JoinPath(destFolder, name);
  AtomicFile out(target);
  // The && keeps the copy from running when the output did not open, but the entry handle is
  // closed below in either case. commit comes last, so the target is replaced only after the whole
  // entry has been read and zip_fclose has reported no error.
  bool ok = out.open() && CopyEntry(in, out, maxBytes, stored, error_);
  const int closeCode = zip_fclose(in);  // also where a wrong checksum shows
  if (ok && closeCode != 0) {
    error_ = LibzipText(closeCode);
    ok = false;
  }
  if (ok && !out.commit()) ok = false;
  if (!ok) {
    if (error_.empty()) error_ = out.error();
    return false;
  }
  writtenPath = target;
  return true;
}

// The same bounded read as CopyEntry, but without output. Name, folder and link rules are not
// applied, so true does not mean that ExtractEntry would accept the entry.
bool ZipReader::VerifyEntry(int64_t index, uint64_t maxBytes) {
  if (!CheckIndex(index)) return false;
  zip_file_t* in = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!in) {
    error_ = zip_strerror(archive_);
    return false;
  }
  std::vector<char> buffer(kCopyBlock);
  uint64_t total = 0;
  bool ok = true;
  for (;;) {
    const zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
    if (n < 0) {
      error_ = zip_file_strerror(in);
      ok = false;
      break;
    }
    // The loop has to reach this end, because the checksum can be compared only after the whole
    // entry has been read.
    if (n == 0) break;
    total += static_cast<uint64_t>(n);
    if (total > maxBytes) {
      error_ = "entry is too large";
      ok = false;
      break;
    }
  }
  const int closeCode = zip_fclose(in);
  if (ok && closeCode != 0) {
    error_ = LibzipText(closeCode);
    ok = false;
  }
  return ok;
}

}  // namespace tw
