#pragma once
// A real library in a temporary folder (tune store, categories, artists) with the importer wired to
// it, and builders for the MIDI files and ZIP archives the tests feed it.
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquire/importer.h"
#include "acquire/storeadapters.h"
#include "fake_messagebox.h"
#include "platform/fileio.h"
#include "store/catlist.h"
#include "store/perflist.h"
#include "store/tdmm2.h"
#include "store/tunezip.h"
#include "temp_dir.h"

namespace tw::testing {

// A format-0 Standard MIDI File that plays for `seconds` (120 beats a minute, 480 ticks a beat).
inline std::string Smf(int seconds, char note = 60) {
  const uint32_t ticks = static_cast<uint32_t>(seconds) * 960;
  std::string vlq(1, static_cast<char>(ticks & 0x7F));
  for (uint32_t v = ticks >> 7; v != 0; v >>= 7)
    vlq.insert(vlq.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  std::string events = std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) + std::string("\x00\x90", 2) + note +
                       '\x40' + vlq + std::string("\x80", 1) + note + '\x40' +
                       std::string("\x00\xFF\x2F\x00", 4);
  const auto be32 = [](size_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  return "MThd" + be32(6) + std::string("\x00\x00\x00\x01\x01\xE0", 6) + "MTrk" + be32(events.size()) +
         events;
}

// A header that promises a track the file does not hold.
inline std::string DamagedSmf() {
  return std::string("MThd\x00\x00\x00\x06\x00\x01\x00\x02\x01\xE0MTrk\x00\x00\xFF\xFF", 22);
}

inline std::string Rmid(const std::string& smf) {
  std::string body = "RMIDdata";
  const auto le32 = [](size_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  body += le32(smf.size()) + smf;
  if (smf.size() % 2) body.push_back('\0');
  return "RIFF" + le32(body.size()) + body;
}

struct ZipEntry {
  std::string name;
  std::string bytes;
  enum Kind { File, Folder, Link } kind = File;
};

// Entries stored (not deflated) so that large fixtures build fast.
inline bool BuildZip(const std::string& path, const std::vector<ZipEntry>& entries, bool deflate = false) {
  int code = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) return false;
  for (const ZipEntry& e : entries) {
    zip_int64_t index = -1;
    if (e.kind == ZipEntry::Folder) {
      index = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* src = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
      index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
      zip_set_file_compression(za, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                               1);
    }
    if (index < 0) {
      zip_discard(za);
      return false;
    }
    if (e.kind == ZipEntry::Link) {
      zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
  }
  return zip_close(za) == 0;
}

// An archive without entries (libzip writes no file for one).
inline std::string EmptyZipBytes() {
  return std::string("PK\x05\x06", 4) + std::string(18, '\0');
}

// Counts the refreshes the import asks of the lists; an optional hook runs inside AddCategory.
class CountingLists : public IImportLists {
 public:
  explicit CountingLists(IImportLists& inner) : inner_(inner) {}
  int32_t AddCategory(const std::string& name) override { return inner_.AddCategory(name); }
  int32_t AddArtist(const std::string& first, const std::string& last) override {
    return inner_.AddArtist(first, last);
  }
  void ResortGrids() override {
    ++resorts;
    inner_.ResortGrids();
  }
  void UpdatePanels() override {
    ++panelUpdates;
    inner_.UpdatePanels();
  }
  int resorts = 0;
  int panelUpdates = 0;

 private:
  IImportLists& inner_;
};

// The progress dialog as the import drives it; it can press Cancel once `cancelAfter` entries were
// imported (0: before the first), and run a hook whenever it pumps events.
class FakeArchiveDialog : public IArchiveDialog {
 public:
  void Run(const std::string& archiveName, int64_t entryCount, const std::function<void()>& work) override {
    runs.push_back({archiveName, entryCount});
    work();
  }
  void ShowExtracting(int64_t) override {}
  void SetExtractPercent(int percent) override {
    lastPercent = percent;
    if (onExtracted) onExtracted();
  }
  void SetImportedCount(int64_t done) override { imported = done; }
  bool CancelRequested() override {
    if (onPump) onPump();
    return cancelAfter >= 0 && imported >= cancelAfter;
  }
  struct RunCall {
    std::string archive;
    int64_t count;
  };
  std::vector<RunCall> runs;
  int64_t imported = 0;
  int64_t cancelAfter = -1;
  int lastPercent = -1;
  std::function<void()> onPump;
  std::function<void()> onExtracted;  // an entry was just unpacked (or refused)
};

// The library of the program in a temporary folder, opened as the start-up opens it.
// The request of an archive dropped or opened in the program.
inline ImportRequest Archive(const std::string& path) {
  ImportRequest r;
  r.fileName = path;
  r.title = ExtractFileName(path);
  r.origin = path;
  r.categoryName = "Windows default";
  r.artistName = "Unknown";
  r.quiet = true;
  return r;
}

class Library {
 public:
  explicit Library(bool withDialog = false) : cats(dir.slash()) {
    cats.Load("Categories");
    auto perf = std::make_unique<TPerfList>(dir.slash());
    perf->Load("Artists");
    artists = perf.get();
    store = std::make_unique<TDMM2>(std::move(perf), &box);
    store->MyDB.CatList = &cats;
    store->MyDB.Open(dir.slash() + "Music");
    tempZips = dir.file("TempZips");
    ::mkdir(tempZips.c_str(), 0700);
    storeTarget = std::make_unique<StoreImportTarget>(*store);
    listsTarget = std::make_unique<ListsImportTarget>(cats, *artists);
    lists = std::make_unique<CountingLists>(*listsTarget);
    ImportServices& s = services;
    s.store = storeTarget.get();
    s.lists = lists.get();
    s.box = &box;
    s.archiveDialog = withDialog ? &dialog : nullptr;
    s.appDir = dir.slash();
    s.tempZipsDir = tempZips;
    s.now = [] { return 45000.5; };
    s.shuttingDown = [this] { return shuttingDown; };
    // Only the size closes a group, so that how many tunes a group holds does not depend on how
    // fast the machine is; the window has a test of its own (SetGroupTime).
    s.groupTime = std::chrono::hours(1);
    importer = std::make_unique<TuneImporter>(s);
  }

  // The importer again, with this group window.
  void SetGroupTime(std::chrono::milliseconds window) {
    services.groupTime = window;
    importer = std::make_unique<TuneImporter>(services);
  }

  // A file of the test folder (folders on the way created).
  std::string Put(const std::string& relative, const std::string& bytes) const {
    const std::string path = dir.file(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteBytes(path, bytes);
    return path;
  }

  TTuneRec Tune(int32_t key) const {
    TTuneRec rec;
    store->MyDB.ReadByKey(rec, key);
    return rec;
  }

  // The bytes of the file stored in the tune's blob.
  std::string StoredBytes(int32_t key) const {
    TTuneRec rec;
    const std::string blob = dir.file("blob-" + std::to_string(key) + ".zip");
    if (!store->MyDB.ExtractBlob(rec, blob, key)) return "<no blob>";
    const std::string out = dir.file("out-" + std::to_string(key));
    std::filesystem::create_directories(out);
    std::string message;
    std::string written;
    if (!UnzipSingleFile(blob, out, message, written)) return "<" + message + ">";
    if (ExtractFileName(written) != kBlobEntryName) return "<entry " + written + ">";
    return ReadBytes(written);
  }

  TempDir dir;
  FakeMessageBox box;
  TCatList cats;
  TPerfList* artists = nullptr;
  std::unique_ptr<TDMM2> store;
  std::string tempZips;
  std::unique_ptr<StoreImportTarget> storeTarget;
  std::unique_ptr<ListsImportTarget> listsTarget;
  std::unique_ptr<CountingLists> lists;
  FakeArchiveDialog dialog;
  bool shuttingDown = false;
  ImportServices services;
  std::unique_ptr<TuneImporter> importer;
};

}  // namespace tw::testing
