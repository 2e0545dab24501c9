// The archive road: each MIDI entry is written by its last name component into a folder of its own
// inside a private folder (so equal names in two folders of the archive are two tunes), and imported
// like a file with the archive's origin, "+" and the entry's name as its origin.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquire/importer.h"
#include "platform/fileio.h"
#include "platform/text.h"
#include "platform/zip.h"
#include "store/tunezip.h"

namespace tw {

namespace {

struct Candidate {
  int64_t index = 0;
  std::string name;  // the entry's last name component: the tune's title
};

bool IsTuneEntryName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = AsciiUpperCopy(std::string_view(name).substr(dot));
  return ext == ".MID" || ext == ".RMI";
}

std::vector<Candidate> TuneEntries(const ZipReader& reader) {
  std::vector<Candidate> out;
  const int64_t count = reader.EntryCount();
  for (int64_t i = 0; i < count; ++i) {
    std::string name = SafeEntryFileName(reader.EntryName(i));
    if (name.empty() || reader.IsFolder(i) || reader.IsLink(i) || !IsTuneEntryName(name)) continue;
    out.push_back({i, std::move(name)});
  }
  return out;
}

int64_t ArchiveEntryCount(const std::string& archiveName) {
  ZipReader reader;
  if (!FileExists(archiveName) || !reader.Open(archiveName)) return -1;
  return reader.EntryCount();
}

// A folder of this import alone, removed with what is left in it when the import ends.
class PrivateFolder {
 public:
  explicit PrivateFolder(const std::string& appDir) : base_(JoinPath(appDir, kArchiveWorkFolder)) {
    if (!ForceDirectories(base_)) return;
    std::string tmpl = JoinPath(base_, "import-XXXXXX");
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~PrivateFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);  // links inside are removed, not followed
    ::rmdir(base_.c_str());  // fails while another import uses it, which is fine
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string base_;
  std::string path_;
};

}  // namespace

ImportResult TuneImporter::ImportArchiveRoad(const ImportRequest& request, const TuneInfo& info) {
  ImportResult result;
  const int64_t count = ArchiveEntryCount(request.fileName);
  bool dialogRan = false;
  if (count < 0 || count > kMaxArchiveEntries) {
    result.text = kImportCorruptZip;
  } else if ((count >= 1 && count <= kMaxEntriesWithoutDialog) || request.unattended ||
             !services_.archiveDialog) {
    result = ImportZipArchive(request.fileName, info, request.checkDuplicates, nullptr);
  } else {
    IArchiveDialog* dialog = services_.archiveDialog;
    dialog->Run(request.fileName, count,
                [&] { result = ImportZipArchive(request.fileName, info, request.checkDuplicates, dialog); });
    dialogRan = true;
    if (services_.lists) {
      services_.lists->ResortGrids();
      services_.lists->UpdatePanels();
    }
  }
  if (request.unattended && !dialogRan && services_.lists) {
    services_.lists->ResortGrids();
    services_.lists->UpdatePanels();
  }
  return result;
}

ImportResult TuneImporter::ImportZipArchive(const std::string& archiveName, const TuneInfo& info,
                                            bool checkDuplicates, IArchiveDialog* dialog) {
  ImportResult result;
  ZipReader reader;
  if (!FileExists(archiveName)) {
    result.text = kImportNoArchive;
    return result;
  }
  if (!reader.Open(archiveName)) {
    result.text = kImportCorruptZip;
    return result;
  }
  const int64_t count = reader.EntryCount();
  if (count == 0) {
    result.text = kImportEmptyArchive;
    return result;
  }
  std::vector<Candidate> entries = TuneEntries(reader);
  if (dialog) dialog->ShowExtracting(count);
  if (entries.empty()) {
    result.text = kImportNoMidiInArchive;
    return result;
  }
  PrivateFolder folder(services_.appDir);
  if (folder.path().empty()) {
    result.text = kImportErrorDecompressing;
    return result;
  }
  // One entry at a time: unpacked, imported and removed before the next, so the temporary space
  // never exceeds one entry however large the archive unpacks. The store's data file cannot grow
  // past 2 GiB, so no archive can bring more than that.
  uint64_t budget = kMaxUnpackedArchiveBytes;
  std::string firstFailure;
  bool failed = false;
  const auto fail = [&](const std::string& text) {
    if (!failed) firstFailure = text;
    failed = true;
  };
  for (size_t k = 0; k < entries.size(); ++k) {
    if (ShuttingDown()) break;
    if (dialog && dialog->CancelRequested()) {
      result.cancelled = true;
      result.archiveTunes = entries.size();
      break;
    }
    // A folder per entry: entries of one name from different folders of the archive never meet.
    const std::string own = JoinPath(folder.path(), std::to_string(k));
    std::string unpacked;
    struct stat st {};
    const bool written = ::mkdir(own.c_str(), 0700) == 0 &&
                         reader.ExtractEntry(entries[k].index, own, std::min(kMaxUnzippedTuneBytes, budget), unpacked) &&
                         ::stat(unpacked.c_str(), &st) == 0;
    if (dialog) dialog->SetExtractPercent(static_cast<int>((k + 1) * 100 / entries.size()));
    if (written) {
      budget -= std::min(budget, static_cast<uint64_t>(st.st_size));
      const TuneInfo entryInfo{entries[k].name, info.origin + "+" + entries[k].name, info.categoryKey,
                               info.artistKey};
      ImportResult entry = ImportMidiFile(unpacked, entryInfo, true, checkDuplicates);
      result.keys.insert(result.keys.end(), entry.keys.begin(), entry.keys.end());
      if (!entry.ok()) fail(entry.text);
    } else {
      fail(kImportErrorDecompressing);  // too large, or a name the file system refuses: skipped
    }
    if (!unpacked.empty()) ::unlink(unpacked.c_str());
    ::rmdir(own.c_str());
    if (dialog) dialog->SetImportedCount(static_cast<int64_t>(k + 1));
  }
  reader.Close();
  if (failed) {
    result.text = kImportOkButPrefix + firstFailure;
  } else if (!result.keys.empty()) {
    result.text = kImportOk;
  } else if (!ShuttingDown()) {
    result.text = kImportCancelled;  // stopped before the first entry
  }
  return result;
}

}  // namespace tw
