// The two ways a run ends: closing the main window and the end of the desktop session. Both run
// once, save what was loaded and nothing that was not, and never wait without a bound.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "app/mastercore.h"
#include "platform/fileio.h"
#include "platform/trace.h"

namespace tw {

namespace {

// Runs a step whose failure must not stop the ones after it.
template <typename F>
void Swallow(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

template <typename F>
void Call(const std::function<F>& hook) {
  if (hook) Swallow([&] { hook(); });
}

}  // namespace

void MasterCore::SaveLoadedLists() {
  if (albumsLoaded_) Call(shutdown.saveAlbums);
  if (categoriesLoaded_) Call(shutdown.pruneAndSaveCategories);
  if (storeOpen_) Call(shutdown.closeStore);
  albumsLoaded_ = categoriesLoaded_ = storeOpen_ = artistsLoaded_ = false;
}

void MasterCore::CloseMain() {
  if (shutdownStarted_) return;
  shutdownStarted_ = true;
  Trace("close");
  if (libraryFailed_) return;  // nothing was loaded; nothing may be written
  if (!closeQuietly) Call(shutdown.cancelPrintJob);
  shuttingDown = true;
  Call(shutdown.closeWaveInput);
  if (shutdown.abortWebTransfer) Swallow([&] { shutdown.abortWebTransfer(kWebStopTimeoutMs); });
  Call(shutdown.closeWaveInput);
  Call(shutdown.hidePlayListWindow);
  BeginBusy();
  if (shutdown.closePlayer) {
    try {
      shutdown.closePlayer();
    } catch (const std::exception& e) {
      ShowMessageDlg(MsgText::Own("Exception closing MIDI: ").quote(e.what()), MsgDlgType::Error,
                     kButtonsCancel, 0);
    }
  }
  progActive = false;
  Call(shutdown.stopWebDownloads);
  SaveLoadedLists();
  if (shutdown.closeMailWindow) Swallow([&] { shutdown.closeMailWindow(kMailStopTimeoutMs); });
  FinishAll();
  if (ui.showStatus) ui.showStatus("Closing down . . . .");
}

void MasterCore::EndSession() {
  if (shutdownStarted_) return;
  shutdownStarted_ = true;
  closeQuietly = true;
  shuttingDown = true;
  Trace("session-end");
  if (libraryFailed_) return;
  Call(shutdown.closePlayer);
  Call(shutdown.closeWaveInput);
  if (shutdown.abortWebTransfer) Swallow([&] { shutdown.abortWebTransfer(0); });
  SaveLoadedLists();
  FinishAll();
}

void MasterCore::FinishAll() {
  Call(shutdown.detachVisuals);
  try {
    // A run that ends before its library is read writes nothing: a first run stays a first run.
    // Settings that could not be read were said so at start: the file is left as it is.
    if (settingsRead_ && libraryRead_ && settingsUnusable_.empty()) WriteSettingsFile();
    progActive = false;
    if (programConsidered_) WriteProgramFile();
    if (FileExists(paths_.internalMidiFile)) std::remove(paths_.internalMidiFile.c_str());
  } catch (const std::exception& e) {
    ShowMessageDlg(MsgText::Own("FinishAll3: ").quote(e.what()), MsgDlgType::Error, kButtonsCancel, 0);
  }
  Call(ui.closeHelp);
  if (settings.disableTempConPI) Call(shutdown.restoreDisabledPlugins);
  Trace("finished");
}

void MasterCore::WriteSettingsFile() {
  std::string error;
  try {
    bool maximised = false;
    if (ui.collectSettings) ui.collectSettings(settings, maximised);
    // Read afresh so the keys other windows wrote meanwhile (the mail settings) are kept.
    IniFile ini;
    if (ini.Load(paths_.iniFileName, &error)) {
      WriteSettings(ini, settings, maximised);
      if (ini.Save(paths_.iniFileName, &error)) return;
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  ShowMessageDlg(MsgText::Own("FinishAll1: ").quote(error), MsgDlgType::Error, kButtonsCancel, 0);
}

void MasterCore::WriteProgramFile() {
  std::string error;
  const bool keep = progList && !progList->empty() && settings.playLastProg;
  if (keep) {
    std::string text;
    for (const std::string& key : *progList) text += key + "\r\n";
    if (AtomicWriteFile(paths_.lastPlayListFile, text, &error)) {
      progList.reset();
      return;
    }
  } else if (::unlink(paths_.lastPlayListFile.c_str()) == 0 || errno == ENOENT) {
    progList.reset();
    return;
  } else {
    error = paths_.lastPlayListFile + ": " + ErrnoText(errno);
  }
  progList.reset();
  ShowMessageDlg(MsgText::Own("FinishAll2: ").quote(error), MsgDlgType::Error, kButtonsCancel, 0);
}

}  // namespace tw
