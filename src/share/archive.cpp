/*
 * Packs chosen library titles into one zip file and words the outcome for the user. Each title is
 * first extracted into a private run folder and verified; those that pass are copied, still
 * compressed, into a temporary file beside the target. Only a complete, synced temporary is
 * renamed over the target, so a failure or a cancel before that leaves an existing archive as it
 * was. Guard objects remove the run folder and the temporary on every return. Titles that cannot
 * be read are counted and skipped, and the run fails if none remain.
 */
#include "share/archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "platform/fileio.h"
#include "platform/messagebox.h"
#include "platform/text.h"
#include "platform/zip.h"
#include "share/savetitles.h"
#include "share/titlenames.h"
#include "store/listfile.h"
#include "store/tmydb.h"
#include "store/tunezip.h"

namespace tw {

namespace {

constexpr const char* kRunFolderPrefix = "archive-";

// The run's private folder; it goes with everything in it when the run ends.
class RunFolder {
 public:
  explicit RunFolder(const std::string& parent) {
    // Cleared before the new folder is made, since the new name would match the stale pattern as
    // well.
    RemoveStale(parent);
    std::string pattern = JoinPath(parent, std::string(kRunFolderPrefix) + "XXXXXX");
    // mkdtemp writes the final name into pattern; on failure path_ stays empty, which the caller
    // tests.
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~RunFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    // The error_code form does not throw on a file system error, which would end the program if it
    // left a destructor.
    std::filesystem::remove_all(path_, ec);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  // Folders of runs that a crash ended; only one program runs at a time, so none is in use.
  static void RemoveStale(const std::string& parent) {
    DIR* dir = ::opendir(parent.c_str());
    if (!dir) return;
    // Collected first and removed after closedir, so the folder does not change while it is being
    // read.
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      // Only the prefix of 8 characters followed by exactly 6 more, the part mkdtemp fills in,
      // counts as a run folder.
      if (name.rfind(kRunFolderPrefix, 0) != 0 || name.size() != std::string(kRunFolderPrefix).size() + 6)
        continue;
      struct stat st;
      const std::string full = JoinPath(parent, name);
      // lstat does not follow links, so a symbolic link with a matching name is not taken for a
      // folder.
      if (::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) stale.push_back(full);
    }
    ::closedir(dir);
    for (const std::string& s : stale) {
      std::error_code ec;
      std::filesystem::remove_all(s, ec);
    }
  }

  std::string path_;
};

bool Cancelled(const ArchiveProgress& p) {
  // Without a callback the run cannot be cancelled.
  return p.cancelled && p.cancelled();
}

bool SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // fsync works on the file, not on this descriptor's own writes, so opening it read-only again is
  // enough.
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

struct Taken {
  std::string blob;   // the tune's stored archive in the run folder
  std::string entry;  // its name in the new archive
};

}  // namespace

std::string ArchiveFileName(const std::string& chosen) {
  // "Set.ZIP" stays as it is, while "Set" becomes "Set.zip" and "Set.mid" becomes "Set.mid.zip".
  // The length test keeps substr within the string.
  const bool hasZip =
      chosen.size() >= 4 && EqualsIgnoreAsciiCase(std::string_view(chosen).substr(chosen.size() - 4), ".zip");
  return hasZip ? chosen : chosen + ".zip";
}

std::string ArchiveDialogTitle(size_t count) {
  return "Enter the name for this " + std::to_string(count) + "-title archive...";
}

std::optional<std::string> ChooseArchiveFile(IMessageBox& box, const SaveFileDialogFn& dialog, size_t count,
                                             const std::string& folder) {
  FileDialogRequest request;
  request.title = ArchiveDialogTitle(count);
  request.filters = {kArchiveFilter};
  request.folder = folder;
  for (;;) {
    const std::optional<FileDialogAnswer> answer = dialog(request);
    if (!answer || answer->path.empty()) return std::nullopt;
    const std::string file = ArchiveFileName(answer->path);
    // If the user declines to replace the file, the dialog opens again in the folder just chosen.
    request.folder = ExtractFilePath(file);
    if (ConfirmReplace(box, {file})) return file;
  }
}

ArchiveResult CreateArchiveFile(TMyDB& db, const std::string& workFolder, const std::string& archiveFile,
                                const std::vector<std::string>& keys, const ArchiveProgress& progress) {
  ArchiveResult result;
  // Declared before the writer, so the extracted files outlive it.
  RunFolder run(workFolder);
  if (run.path().empty()) {
    result.error = "No work folder could be made in " + workFolder + ": " + ErrnoText(errno);
    return result;
  }
  // Preparation: each title's data, checked once, under a unique entry name.
  std::vector<Taken> taken;
  UniqueNames names;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (progress.preparing) progress.preparing(static_cast<int>(i + 1));
    if (Cancelled(progress)) {
      result.outcome = ArchiveOutcome::CancelledPreparing;
      return result;
    }
    int32_t key = 0;
    TTuneRec rec;
    if (!ParseKeyText(keys[i], key) || !db.ReadByKey(rec, key)) {
      ++result.notTaken;
      continue;
    }
    // Named by position and not by key, so a key listed twice gets two separate files.
    const std::string blob = JoinPath(run.path(), std::to_string(i) + ".zip");
    bool good = false;
    try {
      ZipReader reader;
      // The order matters, as each test needs the one before: the file is extracted, opened, found
      // to hold exactly one entry, and that entry is verified under the size limit. An exception
      // counts against this title only.
      good = db.ExtractBlob(rec, blob, key) && reader.Open(blob) && reader.EntryCount() == 1 &&
             reader.VerifyEntry(0, kMaxUnzippedTuneBytes);
    } catch (const std::exception&) {
      good = false;
    }
    if (!good) {
      ::unlink(blob.c_str());
      ++result.notTaken;
      continue;
    }
    taken.push_back({blob, names.Next(TitleToFileName(Trim(rec.Title)), ".mid")});
  }
  if (taken.empty()) {
    result.error = "None of the titles could be read from the library.";
    return result;
  }

  // The new archive is written beside the target and renamed over it once complete. A target that
  // is a symbolic link stays one: the archive replaces the file it names.
  std::string target;
  if (!FollowLinks(archiveFile, target)) {
    result.error = "The archive could not be saved as " + archiveFile + ": " + ErrnoText(errno);
    return result;
  }
  // A bare file name has no folder part; "./" then stands for the current folder.
  const std::string folder = ExtractFilePath(target).empty() ? "./" : ExtractFilePath(target);
  // In the target's own folder because rename cannot cross file systems. For "/music/Set.zip" the
  // pattern is "/music/.Set.zip.XXXXXX".
  std::string temp = JoinPath(folder, "." + ExtractFileName(target) + ".XXXXXX");
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    result.error = "The archive cannot be written in the folder " + folder + ": " + ErrnoText(errno);
    return result;
  }
  ::close(fd);
  struct RemoveTemp {
    std::string path;
    ~RemoveTemp() {
      if (!path.empty()) ::unlink(path.c_str());
    }
  } tempGuard{temp};

  const auto writeFailed = [&](const std::string& why) {
    result.error = "The archive could not be written in the folder " + folder + ": " + why;
    return result;
  };
  ZipWriter writer;
  if (!writer.Open(temp, ZipWriter::Mode::Create)) return writeFailed(writer.error());
  for (const Taken& t : taken) {
    // Entry 0 is the only one, as the preparation made sure.
    if (writer.AddCompressedCopy(t.blob, 0, t.entry) != ZipWriter::AddResult::Added)
      return writeFailed(writer.error());
  }
  writer.SetProgress([&progress](int percent) {
    if (progress.writing) progress.writing(percent);
    return Cancelled(progress);
  });
  const bool written = writer.Close();
  // Asked before the result of Close is looked at, so a cancelled write is not reported as a
  // failure. A cancel that comes just after a complete write still discards the archive.
  if (Cancelled(progress)) {
    result.outcome = ArchiveOutcome::Cancelled;
    return result;
  }
  if (!written) return writeFailed(writer.error());
  ::chmod(temp.c_str(), 0644);  // the temporary's private mode is not the archive's
  // The contents must reach the disk before the rename; otherwise a crash could leave the target's
  // name on an incomplete file.
  if (!SyncFile(temp)) return writeFailed(ErrnoText(errno));
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    result.error = "The archive could not be saved as " + archiveFile + ": " + ErrnoText(errno);
    return result;
  }
  // The temporary name is gone after the rename, so the guard has nothing left to remove.
  tempGuard.path.clear();
  // Makes the rename itself last through a crash, not only the file's contents.
  SyncDirectory(folder);
  result.outcome = ArchiveOutcome::Completed;
  result.archived = static_cast<int>(taken.size());
  return result;
}

ArchiveMessage ArchiveMessageFor(const ArchiveResult& result) {
  switch (result.outcome) {
    case ArchiveOutcome::CancelledPreparing:
      // An empty message: a cancel during preparation is not announced.
      return {};
    case ArchiveOutcome::Failed:
      // Titles are made safe as entry names, so a failure is the folder's, the disk's or the
      // library's: the text names which, with the system's reason.
      return {"Archiving failed!" + (result.error.empty() ? std::string() : "\r\n\r\n" + result.error),
              static_cast<int>(MsgDlgType::Error)};
    case ArchiveOutcome::Cancelled:
      return {"Archiving cancelled!", static_cast<int>(MsgDlgType::Warning)};
    case ArchiveOutcome::Completed:
      break;
  }
  std::string text = "Archiving successfully completed!";
  // With 10 titles chosen and 2 unreadable, the run still counts as completed and the text adds
  // that 2 could not be archived.
  if (result.notTaken > 0)
    text += "\r\n\r\n   " + std::to_string(result.notTaken) + " title(s) could not be archived";
  return {text, static_cast<int>(MsgDlgType::Information)};
}

}  // namespace tw
