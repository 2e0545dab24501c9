#include "app/mastercore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <iostream>

#include "app/handover.h"
#include "platform/appdir.h"
#include "platform/fileio.h"
#include "platform/msgbus.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "player/mixer/synthlevels.h"

namespace tw {

namespace {

// Store files that must be there for the library to open; the other store files are made when missing.
constexpr const char* kRequiredStoreFiles[] = {"Artists.dex", "Music.dax"};
constexpr size_t kMaxProgramFileBytes = 4 * 1024 * 1024;
constexpr auto kDrainSlice = std::chrono::milliseconds(30);

bool Readable(const std::string& path) {
  return FileExists(path) && ::access(path.c_str(), R_OK) == 0;
}

bool IsLink(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The mode bits count for the owner even where the system would let the process through (root): a
// file the user made read-only stays read-only.
bool OwnerMay(const std::string& path, const struct stat& st, int how) {
  if (::access(path.c_str(), how) != 0) return false;
  if (st.st_uid != ::geteuid()) return true;
  return !((how & R_OK) && !(st.st_mode & S_IRUSR)) && !((how & W_OK) && !(st.st_mode & S_IWUSR));
}

template <typename F>
void Swallow(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

size_t TextBytes(const std::vector<std::string>& fields) {
  size_t bytes = 0;
  for (const std::string& f : fields) bytes += f.size();
  return bytes;
}

}  // namespace

int64_t TrackBarSeekMs(int64_t wParam, int64_t lengthMs) {
  const int64_t perMille = wParam < 0 ? 0 : (wParam > 1000 ? 1000 : wParam);
  if (lengthMs <= 0) return 0;
  return perMille * lengthMs / 1000;
}

AppPaths AppPaths::For(const std::string& appDir) {
  AppPaths p;
  p.appDir = appDir.empty() || appDir.back() == '/' ? appDir : appDir + "/";
  p.tempTuneDir = p.appDir + "TempTune/";
  p.tempZipsDir = p.appDir + "TempZips/";
  p.tempMailDir = p.appDir + "TempMail/";
  p.tempTrashDir = p.appDir + "TempTrash/";
  p.backUpDir = p.appDir + "BackUp/";
  p.iniFileName = p.appDir + kIniFileName;
  p.lastPlayListFile = p.appDir + "LastPlayList.txt";
  p.internalMidiFile = p.appDir + "AInternal.MID";
  return p;
}

MasterCore::MasterCore(const std::string& appDir, IMessageBox& box)
    : paths_(AppPaths::For(appDir)), box_(box) {
  queue_.SetRunner([this](const std::string& r, int i) { RunRequest(r, i); });
  queue_.SetFailureHandler([this](const std::string& what) {
    ShowMessageDlg(MsgText::Own("Application exception:\r\n\r\n").quote(what), MsgDlgType::Error, kButtonsOK,
                   0);
  });
}

int MasterCore::ShowMessageDlg(const MsgText& text, MsgDlgType kind, MsgDlgButtons buttons, int helpContext) {
  ++modalDepth_;
  int result = mrNone;
  try {
    result = box_.ShowMessageDlg(text.str(), kind, buttons, helpContext);
  } catch (...) {
    --modalDepth_;
    throw;
  }
  --modalDepth_;
  return result;
}

std::string MasterCore::LibraryRefusal() const {
  const std::string& dir = paths_.appDir;
  for (const char* name : kRequiredStoreFiles) {
    if (!Readable(dir + name)) {
      return std::string("The library in ") + dir + " is incomplete: " + name + " is missing or cannot be read.";
    }
  }
  // Tunes live in "Music.dax" but are found only through "Music.dex": opening the data file without
  // its records would show an empty library and append to the old data. A pack that committed but
  // did not finish its renames leaves its record file as InfoTemp.bak, which the store takes up.
  if (!FileExists(dir + "Music.dex") && !FileExists(dir + "InfoTemp.bak")) {
    return "The library in " + dir + " is incomplete: Music.dex is missing beside Music.dax.";
  }
  // A run writes the lists, the store and the work folders; finding out at the end would leave tunes
  // in the store that point at categories and artists no file holds.
  struct stat folder {};
  if (::stat(dir.c_str(), &folder) != 0 || !OwnerMay(dir, folder, W_OK | X_OK)) {
    return "The library folder " + dir + " cannot be written.";
  }
  for (const char* name : kLibraryFiles) {
    const std::string path = dir + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;  // made when needed
    if (!S_ISREG(st.st_mode)) return "The library file " + path + " is not a regular file.";
    if (!OwnerMay(path, st, R_OK | W_OK)) return "The library file " + path + " cannot be read and written.";
  }
  if (startup.checkLibrary) return startup.checkLibrary(dir);
  return {};
}

bool MasterCore::Refuse(const std::string& what) {
  std::cerr << "tunewright: " << what << "\n";
  libraryFailed_ = true;
  closeQuietly = true;
  shuttingDown = true;
  exitCode_ = kExitLibraryIncomplete;
  Swallow([&] { ShowMessageDlg(MsgText::Quote(what), MsgDlgType::Error, kButtonsOK, 0); });
  return false;
}

bool MasterCore::LibraryComplete() {
  const std::string what = LibraryRefusal();
  return what.empty() ? true : Refuse(what);
}

bool MasterCore::Create(const std::string& exePath, std::vector<std::string> commandLineRequests) {
  commandLine_ = std::move(commandLineRequests);
  // Only a settings file that is not there at all makes a first run: one that is there but cannot be
  // used (a folder, a FIFO, unreadable) is said so once at start, and the first-run questions, which
  // were answered in the run that made it, are not asked again.
  struct stat ini {};
  firstRun = ::stat(paths_.iniFileName.c_str(), &ini) != 0 && errno == ENOENT;
  // Tested before anything is written, so an incomplete library is left exactly as it was.
  if (!LibraryComplete()) return false;
  RemoveSaveLeftovers();
  MakeWorkFolders(exePath);
  BeginBusy();  // the main commands wait for the deferred start-up
  return true;
}

void MasterCore::RemoveSaveLeftovers() {
  // A run that ended while it saved one of its files left that save's temporary behind; no later
  // save would ever take it up.
  for (const char* name : kLibraryFiles) RemoveAtomicLeftovers(paths_.appDir + name);
  RemoveAtomicLeftovers(paths_.iniFileName);
  RemoveAtomicLeftovers(paths_.lastPlayListFile);
  RemoveAtomicLeftovers(paths_.appDir + kSynthLevelsFileName);
}

void MasterCore::MakeWorkFolders(const std::string& exePath) {
  if (startup.registerDocumentClass) {
    std::string error;
    bool ok = false;
    try {
      ok = startup.registerDocumentClass(exePath, &error);
    } catch (const std::exception& e) {
      error = e.what();
    }
    // The folders and lists below are still made: the program works without the desktop entry.
    if (!ok) std::cerr << "tunewright: the document class was not registered: " << error << "\n";
  }
  // One message at most: a folder that cannot be made fails the same way for every mask.
  bool reported = false;
  const auto prepare = [this, &reported](const std::string& dir, std::initializer_list<const char*> masks) {
    ForceDirectories(dir);
    if (!DirectoryExists(dir) || IsLink(dir)) {
      if (!reported) {
        reported = true;
        Swallow([&] {
          ShowMessageDlg(MsgText::Own("Cannot prepare the work folder ").quote(dir), MsgDlgType::Error,
                         kButtonsOK, 0);
        });
      }
      return;
    }
    if (!startup.clearDirectory) return;
    for (const char* mask : masks) startup.clearDirectory(dir, mask);
  };
  prepare(paths_.tempTuneDir, {"*.mid", "*.rmi", "*.zip", "*.gif", "*.jpg"});
  prepare(paths_.tempZipsDir, {"*.mid", "*.rmi", "*.zip", "*.gif", "*.jpg"});
  prepare(paths_.tempMailDir, {"*.mid", "*.rmi", "*.zip", "*.gif", "*.jpg"});
  prepare(paths_.tempTrashDir, {"*.dat", "*.rmi", "*.zip", "*.gif", "*.jpg"});
  ForceDirectories(paths_.backUpDir);
}

void MasterCore::ReadSettingsFile() {
  IniFile ini;
  std::string error;
  if (!ini.Load(paths_.iniFileName, &error)) {
    // The defaults stand in for this run, and the file is not written over at its end.
    settingsUnusable_ = error.empty() ? std::string("it cannot be read") : error;
    std::cerr << "tunewright: " << paths_.iniFileName << ": " << settingsUnusable_ << "\n";
  }
  settings = ReadSettings(ini, paths_.appDir, firstRun);
  settingsRead_ = true;
}

bool MasterCore::LoadLibrary() {
  startupDone = false;
  if (!LibraryComplete()) return false;
  // A list or store that refuses its file ends the run as a missing file does: nothing loaded so far
  // is saved, so the files stay exactly as they were.
  const auto load = [this](const std::function<bool()>& hook, bool& loaded) {
    // A session end that came meanwhile: what is loaded is saved back, nothing more is opened.
    if (!hook || shuttingDown) return true;
    try {
      loaded = hook();
      return true;
    } catch (const std::exception& e) {
      return Refuse(e.what());
    }
  };
  if (!load(startup.loadArtists, artistsLoaded_) || !load(startup.loadCategories, categoriesLoaded_) ||
      !load(startup.openStore, storeOpen_) || !load(startup.loadAlbums, albumsLoaded_)) {
    artistsLoaded_ = categoriesLoaded_ = storeOpen_ = albumsLoaded_ = false;
    queue_.Clear();
    return false;
  }
  if (shuttingDown) return true;
  libraryRead_ = true;
  if (!settingsUnusable_.empty()) {
    Swallow([&] {
      ShowMessageDlg(MsgText::Own("The settings file ")
                         .quote(paths_.iniFileName)
                         .own(" cannot be used: ")
                         .quote(settingsUnusable_)
                         .own(".\\nThe default settings are used, and the settings of this run are not saved."),
                     MsgDlgType::Warning, kButtonsOK, 0);
    });
  }
  if (settings.disableTempConPI && startup.disablePluginsWhileOpen) startup.disablePluginsWhileOpen();
  startupDone = true;
  EndBusy();
  return true;
}

void MasterCore::FinishStartup() {
  // Each step may let events through (a request, a box, the scan); a session end or a close among
  // them stops the start-up before its next step.
  if (!navPI_.empty()) {
    // Every plug-in request that came during the start-up, in order: each embed of a page hands
    // over its own file. They stand in for the first argument.
    // A failure is the application-wide handler's to report, but only once the others have run:
    // one damaged hand-over must not keep the next embed's tune waiting for ever.
    std::exception_ptr failure;
    while (!navPI_.empty()) {
      const std::string request = std::move(navPI_.front().request);
      navPIBytes_ -= request.size();
      navPI_.pop_front();
      try {
        RunRequest(request, 1);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
      if (shuttingDown) break;
    }
    if (failure) std::rethrow_exception(failure);
    if (shuttingDown) return;
  } else if (!commandLine_.empty()) {
    // Only the first argument of a first start is handled.
    Swallow([&] { RunRequest(commandLine_.front(), 1); });
  }
  if (shuttingDown) return;
  LoadLastProgram();
  if (shuttingDown) return;
  if (commandLine_.empty()) FirstRunOffers();
  if (shuttingDown) return;
  startupComplete_ = true;
  Trace("startup-done");
  DrainRequests();
}

void MasterCore::LoadLastProgram() {
  programConsidered_ = true;
  if ((progList && !progList->empty()) || !settings.playLastProg || !FileExists(paths_.lastPlayListFile))
    return;
  std::string text;
  if (!ReadFileCapped(paths_.lastPlayListFile, kMaxProgramFileBytes, text)) return;
  std::vector<std::string> keys;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    keys.push_back(std::move(line));
    pos = end + 1;
  }
  progList = std::move(keys);
  progIndex = -1;
  if (startup.advanceProgram) startup.advanceProgram();
  if (startup.updateTransportButtons) startup.updateTransportButtons();
}

void MasterCore::FirstRunOffers() {
  if (firstRun && startup.pluginFoldersExist && startup.pluginFoldersExist() && startup.openPluginManager) {
    startup.openPluginManager();
  }
  if (shuttingDown) return;
  if ((settings.remindToScan || firstRun) && !settings.fullScanDone && !requestHandled) {
    const int answer =
        ShowMessageDlg(MsgText::Own("Scan your system to find all MIDI files (recommended)?\r\n"),
                       MsgDlgType::Confirmation, kButtonsYesNoHelp, 201);
    if (answer == mrYes && startup.openSystemScan && !shuttingDown) startup.openSystemScan();
  }
  if (shuttingDown) return;
  const bool isDefault = startup.isDefaultMidiPlayer && startup.isDefaultMidiPlayer();
  if (!isDefault && firstRun) {
    const int answer = ShowMessageDlg(
        MsgText::Own("Make ").own(kAppTitle).own(" your default MIDI player (recommended) ?"),
        MsgDlgType::Confirmation, kButtonsYesNoHelp, 202);
    if (answer == mrYes && startup.makeDefaultMidiPlayer && !shuttingDown) startup.makeDefaultMidiPlayer();
  }
}

void MasterCore::RunRequest(const std::string& request, int index) {
  requestHandled = true;
  Trace("request", std::to_string(index) + " " + request);
  if (startup.processCommand) startup.processCommand(request, index);
}

bool MasterCore::MayRunRequests() const {
  return startupComplete_ && !shuttingDown && !busy_ && modalDepth_ == 0 && !(ui.modalOpen && ui.modalOpen());
}

void MasterCore::DrainRequests() {
  if (!ui.postDrain) {
    queue_.Drain([this] { return MayRunRequests(); });
    return;
  }
  // A slice at a time: between slices the event loop reads the bus, so a second start is answered
  // within a fraction of a second however many requests are queued.
  queue_.Drain([this] { return MayRunRequests(); }, kDrainSlice);
  // Requests left over are the rest of a long queue, or held by a modal dialog: either way the
  // event loop comes back for them (and looks again while the dialog stays open), whichever road
  // brought them. A busy spell and the start-up drain the queue at their end.
  if (!queue_.empty() && !queue_.running() && startupComplete_ && !shuttingDown && !busy_) ui.postDrain();
}

std::chrono::steady_clock::time_point MasterCore::Now() const {
  return clock ? clock() : std::chrono::steady_clock::now();
}

bool MasterCore::RefuseHandOver(const char* message, const std::vector<std::string>& fields) const {
  const size_t bytes = TextBytes(fields);
  const size_t waiting = queue_.size() + navPI_.size();
  const size_t waitingBytes = queue_.bytes() + navPIBytes_;
  std::string why;
  // A hand-over larger than any sender may make is refused whole, whoever sent it: it would only
  // hold up the window (and the second starts waiting on it) for text that names no file.
  if (fields.size() > kMaxHandOverRequests) {
    why = std::to_string(fields.size()) + " requests (at most " + std::to_string(kMaxHandOverRequests) + ")";
  } else if (bytes > kMaxHandOverBytes) {
    why = std::to_string(bytes) + " bytes (at most " + std::to_string(kMaxHandOverBytes) + ")";
  } else if (waiting + fields.size() > kMaxQueuedRequests) {
    // Whole or not at all: a part of a hand-over would run requests its sender was told failed.
    why = "queue full: " + std::to_string(waiting) + " requests waiting (at most " +
          std::to_string(kMaxQueuedRequests) + ")";
  } else if (waitingBytes + bytes > kMaxQueuedBytes) {
    why = "queue full: " + std::to_string(waitingBytes) + " bytes waiting (at most " +
          std::to_string(kMaxQueuedBytes) + ")";
  } else {
    return false;
  }
  Trace("request-refused", std::string(message) + " " + why);
  return true;
}

int64_t MasterCore::OnInstanceRequest(int64_t count, const std::vector<std::string>& lines) {
  if (shuttingDown) return 0;
  if (ui.restoreApplication) ui.restoreApplication();
  if (count <= 0 || lines.empty()) return 1;
  if (RefuseHandOver(kWmInstanceRequest, lines)) return 0;
  Trace("handover", std::to_string(lines.size()));
  queue_.PushBatch(lines);
  if (ui.postDrain) ui.postDrain();
  return 1;
}

int64_t MasterCore::OnNavPIRequest(const std::vector<std::string>& fields) {
  // A request that would never run is refused as a second start's is, so that no sender is told its
  // tune was taken when it was not.
  if (shuttingDown) return 0;
  // The request is the message's first field (an empty one when it has none).
  std::vector<std::string> request{fields.empty() ? std::string() : fields.front()};
  if (RefuseHandOver(kWmNavPIRequest, request)) return 0;
  navPIBytes_ += request.front().size();
  navPI_.push_back(PendingNavPI{std::move(request.front()), Now() + kNavPIDelay});
  return 1;
}

int MasterCore::NavPIDueInMs() const {
  if (navPI_.empty()) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(navPI_.front().due - Now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

void MasterCore::OnNavPITimer() {
  const auto now = Now();
  bool queued = false;
  while (!navPI_.empty() && navPI_.front().due <= now) {
    Trace("plugin-handover");
    navPIBytes_ -= navPI_.front().request.size();
    queue_.PushBatch({std::move(navPI_.front().request)});
    navPI_.pop_front();
    queued = true;
  }
  if (queued) DrainRequests();
}

bool MasterCore::NavPIRequestWaiting() const {
  for (const PendingNavPI& p : navPI_) {
    if (!Trim(p.request).empty()) return true;
  }
  return false;
}

void MasterCore::BeginBusy() {
  busy_ = true;
  if (ui.showBusy) ui.showBusy(true);
}

void MasterCore::EndBusy() {
  busy_ = false;
  if (ui.showBusy) ui.showBusy(false);
  if (!queue_.empty() && ui.postDrain) ui.postDrain();
}

}  // namespace tw
