#pragma once
// The one road into the tune store. A MIDI or RMI file is tested, titled, checksummed, packed into a
// one-entry archive and appended; a ZIP archive is unpacked into a private folder and each of its
// MIDI entries goes the same road. Every way of acquiring tunes ends here.
//
// Each import carries its own title, origin, category and artist as values: nothing is shared between
// imports, so a request handled while a scan pumps messages cannot change what the scan files.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "acquire/tuneblob.h"
#include "platform/messagebox.h"
#include "store/artistname.h"
#include "store/records.h"

namespace tw {

// Result texts the callers compare or show.
inline constexpr const char* kImportOk = "OK";
inline constexpr const char* kImportDuplicate = "Duplicate";
inline constexpr const char* kImportCorrupted = "Corrupted MIDI file";
inline constexpr const char* kImportInvalidSize = "Invalid file size";
inline constexpr const char* kImportCorruptZip = "Corrupt zip archive file";
inline constexpr const char* kImportNoArchive = "No archive found";
inline constexpr const char* kImportEmptyArchive = "Empty archive";
inline constexpr const char* kImportNoMidiInArchive = "No MIDI files in archive";
inline constexpr const char* kImportErrorDecompressing = "Error decompressing";
inline constexpr const char* kImportOkButPrefix = "OK decompressing but ";
inline constexpr const char* kImportCancelled = "Import cancelled";
inline constexpr const char* kImportStoreFailedPrefix = "Could not store the tune: ";
// The texts of the request and drop roads.
inline constexpr const char* kCategoryWindowsDefault = "Windows default";
inline constexpr const char* kCategoryEmailDefault = "Email default";
inline constexpr const char* kCategoryNetscapeDefault = "Netscape default";
inline constexpr const char* kArtistUnknown = "Unknown";

// The most tunes of one group commit of ImportFiles, and the longest a group stays open.
inline constexpr size_t kImportGroupSize = 64;
inline constexpr int kImportGroupMs = 250;
// An archive with more entries is refused as corrupt.
inline constexpr int64_t kMaxArchiveEntries = 10000;
// What all the MIDI entries of one archive may unpack to, together.
inline constexpr uint64_t kMaxUnpackedArchiveBytes = uint64_t{2} * 1024 * 1024 * 1024;
// Archives of this many entries and fewer (but at least one) are imported without the progress dialog.
inline constexpr int64_t kMaxEntriesWithoutDialog = 4;
// The name of the single entry of every stored blob.
inline constexpr const char* kBlobEntryName = "AAATune.TTT";
// Folder of the program in which archives are unpacked, each import in a private folder of its own.
inline constexpr const char* kArchiveWorkFolder = "ForTempZips";

struct ImportRequest {
  std::string fileName;
  std::string title;
  std::string origin;        // path or URL the tune came from; the duplicate test compares it
  std::string categoryName;  // non-empty: that category (created when missing), else categoryKey
  std::string artistName;    // non-empty: "Last, First" (created when missing), else artistKey
  int32_t categoryKey = 0;
  int32_t artistKey = 0;
  bool quiet = false;       // no message box; also the store's batch flag
  bool unattended = false;  // archives without the progress dialog; grids re-sorted afterwards
  bool checkDuplicates = false;
};

struct ImportResult {
  std::string text;           // kImportOk, a failure text, or empty
  std::vector<int32_t> keys;  // the tunes this import stored, in order
  // An archive whose import the user cancelled: the tunes it holds (keys has those added first).
  bool cancelled = false;
  size_t archiveTunes = 0;
  bool ok() const { return text == kImportOk; }
};

// The system's reason when an import failed to store its tune (for an archive: its first entry that
// failed so); empty for every other result, files that are not MIDI among them.
std::string StoreFailureReason(const ImportResult& result);
// How every road tells the user of a file the store refused: the file, then the reason on a line of
// its own.
std::string CouldNotAddText(const std::string& file, const std::string& reason);

// The fields of a tune as the import hands it to the store.
struct NewTune {
  std::string title;
  std::string origin;
  std::string fileType;  // "MIDI" or "RMI"
  int32_t categoryKey = 0;
  int32_t artistKey = 0;
  int32_t fileSize = 0;
  int32_t crc = 0;
  int32_t seconds = 0;
  TDateTime dateObtained = 0.0;
  TDateTime dateStamp = 0.0;
};

// The tune store as the import needs it.
class IImportStore {
 public:
  virtual ~IImportStore() = default;
  // The key of the first live tune whose stored origin equals the text in its stored form; where
  // that form is cut, the tune must also be the same file (file null: no tune is).
  virtual bool FindByOrigin(std::string_view origin, int32_t& key, const OriginFile* file = nullptr) const = 0;
  // Appends the tune with the blob file; returns its key. Throws on failure (nothing stored then).
  virtual int32_t AddTune(const std::string& blobFile, const NewTune& tune, bool batch) = 0;
  // Tunes added between these two reach the disk together at the commit, which throws (having
  // undone them all) when they cannot. A store without groups adds each tune for good at once.
  virtual void BeginGroup() {}
  virtual void CommitGroup() {}
};

// The category and artist lists and the views they keep.
class IImportLists {
 public:
  virtual ~IImportLists() = default;
  // The key of the category of exactly this name, created when missing.
  virtual int32_t AddCategory(const std::string& name) = 0;
  // The key of the artist with these names (ASCII case ignored), created when missing.
  virtual int32_t AddArtist(const std::string& firstName, const std::string& lastName) = 0;
  virtual void ResortGrids() = 0;
  virtual void UpdatePanels() = 0;
};

// The progress dialog of a large archive import, with its Cancel button.
class IArchiveDialog {
 public:
  virtual ~IArchiveDialog() = default;
  // Shows the dialog modally, runs work inside it and closes it when work returns (or throws).
  virtual void Run(const std::string& archiveName, int64_t entryCount, const std::function<void()>& work) = 0;
  virtual void ShowExtracting(int64_t entryCount) = 0;
  virtual void SetExtractPercent(int percent) = 0;
  virtual void SetImportedCount(int64_t done) = 0;
  // Lets the dialog handle its pending events; true once Cancel was pressed.
  virtual bool CancelRequested() = 0;
};

struct ImportServices {
  IImportStore* store = nullptr;
  IImportLists* lists = nullptr;
  IMessageBox* box = nullptr;
  IArchiveDialog* archiveDialog = nullptr;  // none: archives are imported without a dialog
  std::string appDir;                       // the archive work folder is made here
  std::string tempZipsDir;                  // blobs are packed here
  std::function<TDateTime()> now;           // empty: the system clock
  std::function<bool()> shuttingDown;       // empty: never
  std::function<void()> beep;               // before the corrupt-file question; may be empty
  // The longest a group of ImportFiles stays open; a test that counts tunes per group sets it long,
  // so that only kImportGroupSize closes a group however slow the machine is.
  std::chrono::milliseconds groupTime{kImportGroupMs};
};

// The title a tune is stored under and its file type: the title trimmed, a final ".MID" cut, then a
// final ".RMI" cut (type "RMI"), then "_" turned into blanks. Titles of 4 characters or fewer stay.
struct TitleAndType {
  std::string title;
  std::string fileType;
};
TitleAndType MakeTitleAndType(std::string_view title);

// Which road a file takes: by its own name's extension (".mid", ".rmi", ".zip", any case), and for a
// name with none of them by its first bytes. The folders of the path play no part.
enum class ImportRoad { None, Midi, Zip };
ImportRoad ChooseImportRoad(const std::string& fileName);

// What can be learnt of a MIDI file without the store: read once, measured, checksummed and, when
// asked, packed. Made on any thread.
struct PreparedTune {
  int kind = -1;      // 1 "MThd", 2 "RIFF", 0 other first bytes, -1 unreadable or shorter than 4 bytes
  int64_t size = 0;   // the file's size
  bool read = false;  // bytes holds the whole file
  std::string bytes;
  int seconds = 0;  // for kind 1: whole seconds, -1 when it cannot be read as MIDI
  uint32_t crc = 0;
  int64_t mtime = 0;  // seconds since 1970
  bool packed = false;
  std::string blob;  // the one-entry archive, once packed
  std::string packError;
};
PreparedTune PrepareTune(const std::string& fileName, bool pack);

class TuneImporter {
 public:
  explicit TuneImporter(ImportServices services);

  ImportResult ImportFile(const ImportRequest& request);
  // Imports the files in order, as a scan does. MIDI files are read, measured and packed ahead on
  // worker threads while earlier ones are stored; names, questions, the duplicate test and the store
  // stay on the calling thread. The store takes them in groups of up to kImportGroupSize tunes (or
  // what services.groupTime gathers), each group committed at once; after(i, result) runs for each file
  // once its group is committed, in order; false stops the run. A file that asks a question, an
  // archive and a large file are imported on their own, after the group before them is committed.
  std::vector<ImportResult> ImportFiles(const std::vector<ImportRequest>& requests,
                                        const std::function<bool(size_t, const ImportResult&)>& after = {});

  // The tune's own values, resolved to keys.
  struct TuneInfo {
    std::string title;
    std::string origin;
    int32_t categoryKey = 0;
    int32_t artistKey = 0;
  };
  ImportResult ImportMidiFile(const std::string& fileName, const TuneInfo& info, bool quiet,
                              bool checkDuplicates);
  ImportResult ImportZipArchive(const std::string& archiveName, const TuneInfo& info, bool checkDuplicates,
                                IArchiveDialog* dialog);

 private:
  bool ShuttingDown() const { return services_.shuttingDown && services_.shuttingDown(); }
  TDateTime Now() const;
  int Ask(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons);
  TuneInfo ResolveNames(const ImportRequest& request);
  // The MIDI road's tests, questions and store, on a file already prepared (packed or not).
  ImportResult ImportPrepared(const std::string& fileName, PreparedTune& tune, const TuneInfo& info,
                              bool quiet, bool checkDuplicates);
  ImportResult ImportArchiveRoad(const ImportRequest& request, const TuneInfo& info);
  // Appends the packed tune; the failure text when nothing was stored.
  bool StoreTune(PreparedTune& prepared, const NewTune& tune, bool batch, int32_t& key, std::string& failure);

  ImportServices services_;
  BlobWorkFile blobFile_;
};


}  // namespace tw
