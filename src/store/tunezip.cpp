/*
 * Packs tunes into zip archives and unpacks an archive that holds exactly one file. Entries are
 * stored under their bare file names, so folders are not kept. The two packing functions differ in
 * how they fail: one returns false, the other throws with the writer's error text. The last two
 * functions do no I/O and turn window and shutdown state into an abort-or-continue answer.
 */
#include "store/tunezip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/fileio.h"
#include "platform/text.h"
#include "platform/zip.h"

namespace tw {

bool ZipFiles(const std::vector<std::string>& files, const std::string& archiveName,
              const ArchiveProgressFn& progress) {
  if (files.empty()) return false;
  std::string name = archiveName;
  // The text may stand anywhere in the name, in any case: "Set.Zip" stays, "Set" becomes
  // "Set.zip".
  if (AsciiUpperCopy(name).find(".ZIP") == std::string::npos) name += ".zip";
  ZipWriter writer;
  if (!writer.Open(name, ZipWriter::Mode::OpenOrCreate)) return false;
  for (const std::string& file : files) {
    if (writer.AddFile(file, ExtractFileName(file)) == ZipWriter::AddResult::Failed) {
      writer.Discard();
      return false;
    }
  }
  if (progress) writer.SetProgress(progress);
  return writer.Close();
}

// Removes an existing archive first, so the result holds just this entry. It returns true or
// throws, so callers must catch.
bool ZipOneFile(const std::string& fileName, const std::string& archiveName,
                const ArchiveProgressFn& progress) {
  ::unlink(archiveName.c_str());
  ZipWriter writer;
  if (!writer.Open(archiveName, ZipWriter::Mode::Create) ||
      writer.AddFile(fileName, ExtractFileName(fileName)) == ZipWriter::AddResult::Failed) {
    throw std::runtime_error(writer.error());
  }
  if (progress) writer.SetProgress(progress);
  if (!writer.Close()) throw std::runtime_error(writer.error());
  return true;
}

bool UnzipSingleFile(const std::string& archiveName, const std::string& destFolder, std::string& message,
                     std::string& extractedPath) {
  // Stays empty on every failure; message is set on every path.
  extractedPath.clear();
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer.
  const int fd = ::open(archiveName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    message = "Archive loading exception: " + ErrnoText(errno);
    return false;
  }
  struct stat st;
  const bool statted = ::fstat(fd, &st) == 0;
  // Saved now because close may overwrite errno.
  const int statErr = errno;
  ::close(fd);
  if (!statted) {
    message = "Archive loading exception: " + ErrnoText(statErr);
    return false;
  }
  if (st.st_size == 0) {
    message = "0 bytes in archive " + archiveName;
    return false;
  }
  ZipReader reader;
  if (!reader.Open(archiveName)) {
    message = "Exception unzipping " + archiveName + " : " + reader.error();
    return false;
  }
  const int64_t count = reader.EntryCount();
  if (count != 1) {
    message = "Valid archive format but " + std::to_string(count) + " files in " + archiveName;
    return false;
  }
  std::string written;
  if (!reader.ExtractEntry(0, destFolder, kMaxUnzippedTuneBytes, written)) {
    message = "Exception unzipping " + archiveName + " : " + reader.error();
    return false;
  }
  extractedPath = written;
  message = archiveName + " unzipped OK to one file.";
  return true;
}

ArchiveProgressAction AZ1ArchiveProgress(const ArchiveProgressState& state, int progress) {
  ArchiveProgressAction action;
  const bool shown = state.windowExists && state.windowVisible;
  // Cancel counts only while the window is visible; termination and shutdown abort regardless.
  action.abort = state.applicationTerminating || state.shuttingDown || (shown && state.cancelPressed);
  action.showPosition = shown;
  action.position = progress;
  return action;
}

ArchiveProgressAction AUZ1ArchiveProgress(const ArchiveProgressState& state, int progress) {
  ArchiveProgressAction action;
  if (state.windowExists) {
    // While a window exists, applicationTerminating alone does not abort, unlike in
    // AZ1ArchiveProgress.
    action.abort = state.shuttingDown || (state.windowVisible && state.cancelPressed);
    action.showPosition = state.windowVisible;
  } else {
    action.abort = state.shuttingDown || state.applicationTerminating;
  }
  action.position = progress;
  return action;
}

}  // namespace tw
