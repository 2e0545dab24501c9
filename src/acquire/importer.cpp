/*
 * Turns a file on disk into a stored tune, or into a result text saying why it was not stored.
 * ImportFile resolves names to keys and picks a road; the MIDI road runs PrepareTune, which uses
 * nothing but the file, and then ImportPrepared, which refuses, asks, looks for duplicates and
 * stores through StoreTune. ImportFiles joins at ImportPrepared with tunes prepared on worker
 * threads, so PrepareTune must stay free of importer state. Everything else uses services_ and the
 * single blobFile_, and belongs on the calling thread.
 */
#include "acquire/importer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "acquire/tuneblob.h"
#include "platform/fileio.h"
#include "platform/text.h"
#include "player/mididuration.h"
#include "store/tunezip.h"

namespace tw {

namespace {

// These numbers are the ones PreparedTune::kind carries as a plain int, also when GetMidiFileKind
// fills it. PrepareTune relies on their order: kind <= 0 means there is nothing to measure.
enum class FileKind { Unreadable = -1, Other = 0, Smf = 1, Riff = 2 };

FileKind KindOfBytes(std::string_view bytes) {
  if (bytes.size() < 4) return FileKind::Unreadable;
  if (bytes.substr(0, 4) == "MThd") return FileKind::Smf;
  if (bytes.substr(0, 4) == "RIFF") return FileKind::Riff;
  return FileKind::Other;
}

// The first bytes of a regular file (never blocking on a FIFO); empty when it cannot be read.
std::string FirstBytes(const std::string& path, size_t count) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  std::string out;
  struct stat st;
  // The type is checked on the open descriptor, so the file tested is the file read.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    out.resize(count);
    ssize_t n;
    do {
      n = ::read(fd, out.data(), count);
    } while (n < 0 && errno == EINTR);
    // A short file gives a short string: 2 bytes match none of the four-byte signatures, and a
    // failed read gives an empty one.
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  ::close(fd);
  return out;
}

// The part of the name after its last dot, upper-cased; empty without a dot.
std::string UpperExtension(const std::string& fileName) {
  const std::string name = ExtractFileName(fileName);
  const size_t dot = name.rfind('.');
  // The dot stays in the result: "song.Mid" gives ".MID".
  return dot == std::string::npos ? std::string() : AsciiUpperCopy(std::string_view(name).substr(dot));
}

// Cuts suffix (upper case) off title when the first place it occurs, ignoring case, ends the title.
bool CutFinal(std::string& title, const char* suffix) {
  if (title.size() <= 4) return false;
  // Both suffixes are 4 characters long, which the arithmetic here assumes. Since the first
  // occurrence counts, "a.mid.mid" is left whole: found at 1, while the end would be 5.
  const size_t at = AsciiUpperCopy(title).find(suffix);
  if (at == std::string::npos || at != title.size() - 4) return false;
  title.resize(title.size() - 4);
  return true;
}

// The checksum keeps its bits but may turn negative: 0xFFFFFFFF is stored as -1. A tune added
// although corrupted carries seconds -1, and a RIFF file, which is not measured, carries 0.
NewTune MakeNewTune(const PreparedTune& t, const TuneImporter::TuneInfo& info, TDateTime now) {
  const TitleAndType titled = MakeTitleAndType(info.title);
  NewTune tune;
  tune.title = titled.title;
  tune.origin = info.origin;
  tune.fileType = titled.fileType;
  tune.categoryKey = info.categoryKey;
  tune.artistKey = info.artistKey;
  tune.fileSize = static_cast<int32_t>(t.size);
  tune.crc = static_cast<int32_t>(t.crc);
  tune.seconds = t.seconds;
  tune.dateObtained = now;
  tune.dateStamp = UnixToDateTime(t.mtime);
  return tune;
}

}  // namespace

// For "OK decompressing but Could not store the tune: disk full" both prefixes go, in that order,
// leaving "disk full".
std::string StoreFailureReason(const ImportResult& result) {
  std::string_view text = result.text;
  if (text.rfind(kImportOkButPrefix, 0) == 0) text.remove_prefix(std::string_view(kImportOkButPrefix).size());
  const std::string_view prefix = kImportStoreFailedPrefix;
  if (text.rfind(prefix, 0) != 0) return {};
  return std::string(text.substr(prefix.size()));
}

std::string CouldNotAddText(const std::string& file, const std::string& reason) {
  return "Could not add " + file + " to the library:\n" + reason;
}

TitleAndType MakeTitleAndType(std::string_view rawTitle) {
  TitleAndType out{Trim(rawTitle), "MIDI"};
  // The order matters: "a.rmi.mid" loses both endings and becomes "a" of type RMI, while
  // "a.mid.rmi" loses just the last and becomes "a.mid".
  CutFinal(out.title, ".MID");
  if (CutFinal(out.title, ".RMI")) out.fileType = "RMI";
  for (char& c : out.title) {
    if (c == '_') c = ' ';
  }
  return out;
}

ImportRoad ChooseImportRoad(const std::string& fileName) {
  // A known extension decides without opening the file, so a missing "x.mid" still takes the MIDI
  // road and is refused there.
  const std::string ext = UpperExtension(fileName);
  if (ext == ".MID" || ext == ".RMI") return ImportRoad::Midi;
  if (ext == ".ZIP") return ImportRoad::Zip;
  const std::string head = FirstBytes(fileName, 4);
  if (head == "MThd" || head == "RIFF") return ImportRoad::Midi;
  // The second signature begins an archive without entries, which therefore still reaches the
  // archive road.
  if (head == std::string("PK\x03\x04", 4) || head == std::string("PK\x05\x06", 4)) return ImportRoad::Zip;
  return ImportRoad::None;
}

TuneImporter::TuneImporter(ImportServices services) : services_(std::move(services)) {}

TDateTime TuneImporter::Now() const {
  return services_.now ? services_.now() : NowDateTime();
}

int TuneImporter::Ask(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons) {
  // With nobody to ask, a yes-or-no question counts as No, so corrupted or duplicate tunes are not
  // added.
  if (!services_.box) return buttons & Btn(mbNo) ? mrNo : mrOk;
  return services_.box->ShowMessageDlg(text, kind, buttons, 0);
}

TuneImporter::TuneInfo TuneImporter::ResolveNames(const ImportRequest& request) {
  TuneInfo info{request.title, request.origin, request.categoryKey, request.artistKey};
  if (services_.lists) {
    if (!request.categoryName.empty()) info.categoryKey = services_.lists->AddCategory(request.categoryName);
    if (!request.artistName.empty()) {
      std::string first;
      std::string last;
      SplitArtistName(request.artistName, first, last);
      // "Smith, John" is how the lists show John Smith: trimmed, it finds him again.
      info.artistKey = services_.lists->AddArtist(Trim(first), Trim(last));
    }
  }
  return info;
}

ImportResult TuneImporter::ImportFile(const ImportRequest& request) {
  const TuneInfo info = ResolveNames(request);
  switch (ChooseImportRoad(request.fileName)) {
    case ImportRoad::Midi:
      return ImportMidiFile(request.fileName, info, request.quiet, request.checkDuplicates);
    case ImportRoad::Zip:
      return ImportArchiveRoad(request, info);
    case ImportRoad::None:
      break;
  }
  // Neither road took the file. The empty result has no text, so ok() is false although no failure
  // is told.
  if (request.unattended && services_.lists) {
    services_.lists->ResortGrids();
    services_.lists->UpdatePanels();
  }
  return {};
}

PreparedTune PrepareTune(const std::string& fileName, bool pack) {
  PreparedTune t;
  if (ReadFileCapped(fileName, kMaxUnzippedTuneBytes, t.bytes)) {
    t.read = true;
    t.kind = static_cast<int>(KindOfBytes(t.bytes));
    t.size = static_cast<int64_t>(t.bytes.size());
  } else {
    // Also a file too large to be a tune: its kind and size are still told.
    t.kind = GetMidiFileKind(fileName, t.size);
  }
  // Returning here leaves checksum, blob and packError unset. ImportPrepared repeats these tests
  // and refuses such a tune before StoreTune could see it.
  if (!t.read || t.kind <= 0 || t.size < 6) return t;
  const auto* data = reinterpret_cast<const uint8_t*>(t.bytes.data());
  if (t.kind == static_cast<int>(FileKind::Smf)) t.seconds = GetMidiDuration(data, t.bytes.size());
  t.crc = static_cast<uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), data, static_cast<uInt>(t.bytes.size())));
  struct stat st;
  t.mtime = ::stat(fileName.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : 0;
  if (pack) t.packed = PackTuneBlob(t.bytes, t.mtime, t.blob, t.packError);
  return t;
}

ImportResult TuneImporter::ImportMidiFile(const std::string& fileName, const TuneInfo& info, bool quiet,
                                          bool checkDuplicates) {
  if (ShuttingDown()) return {};
  // Packing is put off until StoreTune, so a refused or duplicate file costs no compression.
  PreparedTune prepared = PrepareTune(fileName, false);
  return ImportPrepared(fileName, prepared, info, quiet, checkDuplicates);
}

// AsksNothing in the batch import mirrors these tests to keep message boxes out of an open group;
// a question added here must be added there too. Kind 0 is tested before size, so an oversized
// non-MIDI file is told as not MIDI and an oversized MIDI file as an invalid size.
ImportResult TuneImporter::ImportPrepared(const std::string& fileName, PreparedTune& t, const TuneInfo& info,
                                          bool quiet, bool checkDuplicates) {
  ImportResult result;
  if (ShuttingDown()) return result;
  if (t.kind == static_cast<int>(FileKind::Other)) {
    if (!quiet) {
      Ask(info.origin + " is not a valid MIDI file.\r\nIt will not be added to the database",
          MsgDlgType::Information, kButtonsOK);
    }
    result.text = fileName + " is not MIDI file, has " + std::to_string(t.size) + " bytes";
    return result;
  }
  if (!t.read || t.kind < 0 || t.size < 6) {
    result.text = kImportInvalidSize;
    return result;
  }
  if (t.seconds == -1) {
    if (quiet) {
      result.text = kImportCorrupted;
      return result;
    }
    if (services_.beep) services_.beep();
    if (Ask("\"" + info.title + "\" is not in the right format and may be corrupted.\r\n\r\nAdd it anyway?",
            MsgDlgType::Error, kButtonsYesNo) != mrYes) {
      result.text = kImportCorrupted;
      return result;
    }
  }
  if (checkDuplicates && !ShuttingDown() && services_.store) {
    int32_t found = -1;
    // Size and checksum let the store tell files apart where the stored origin is cut.
    const OriginFile file{t.size, t.crc};
    if (services_.store->FindByOrigin(info.origin, found, &file)) {
      if (quiet) {
        result.text = kImportDuplicate;
        return result;
      }
      if (Ask(info.origin + " already exists in database. Add it anyway?", MsgDlgType::Confirmation,
              kButtonsYesNo) != mrYes) {
        // Declining leaves the text empty, unlike the quiet case, which reports a duplicate.
        return result;
      }
    }
  }
  const NewTune tune = MakeNewTune(t, info, Now());
  // Shutdown may have begun while a question was open, so it is checked once more before anything
  // is written.
  if (ShuttingDown()) return result;
  int32_t key = 0;
  if (!StoreTune(t, tune, quiet, key, result.text)) return result;
  result.text = kImportOk;
  result.keys.push_back(key);
  return result;
}

bool TuneImporter::StoreTune(PreparedTune& t, const NewTune& tune, bool batch, int32_t& key,
                             std::string& failure) {
  if (!services_.store) {
    failure = std::string(kImportStoreFailedPrefix) + "no tune store";
    return false;
  }
  // A non-empty packError means packing was already tried and failed; it is reported below instead
  // of being tried again.
  if (!t.packed && t.packError.empty()) t.packed = PackTuneBlob(t.bytes, t.mtime, t.blob, t.packError);
  std::string error = t.packError;
  if (!t.packed || !blobFile_.Write(services_.tempZipsDir, t.blob, error)) {
    failure = kImportStoreFailedPrefix + error;
    return false;
  }
  bool stored = false;
  try {
    key = services_.store->AddTune(blobFile_.path(), tune, batch);
    stored = true;
  } catch (const std::exception& e) {
    failure = kImportStoreFailedPrefix + std::string(e.what());
  }
  // The work file is cleared after success and failure alike, before any group commit, so AddTune
  // must have finished with the blob when it returns.
  blobFile_.Clear();
  return stored;
}

}  // namespace tw
