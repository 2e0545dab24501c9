#pragma once
// The call points where start-up, requests and shut-down reach into parts of the program that live in
// other folders (the tune store and its lists, the views, the player, request processing, the shell
// integration, the plug-in manager, the web and mail windows). Each is a hook: an empty hook means
// that part is not in the program yet, and the sequence treats it as described beside it.
#include <exception>
#include <functional>
#include <string>

namespace tw {

struct StartupSeams {
  // Writes the document class "Tunewright.Document" and its verbs for this executable (shell
  // integration). Empty: nothing is registered. A failure is reported and start-up goes on.
  std::function<bool(const std::string& exePath, std::string* error)> registerDocumentClass;
  // Deletes the files matching mask in folder and its subfolders, refusing the program folder itself
  // (file utilities' ClearDirectory). Empty: work folders are created but not emptied.
  std::function<void(const std::string& folder, const std::string& mask)> clearDirectory;

  // Looks deeper at the library folder before anything is written or handed over: empty when its
  // lists can be read and its store locked, else why not. Empty hook: no deeper look.
  std::function<std::string(const std::string& appDir)> checkLibrary;

  // Library loading, in this order, each returning true when its list is loaded. A list whose load
  // failed (or whose hook is empty) is never saved at shut-down.
  std::function<bool()> loadArtists;     // the store window's artist list from "Artists"
  std::function<bool()> loadCategories;  // CatList from "Categories" into the tabs and grids; grid columns
  std::function<bool()> openStore;       // TMyDB.Open(AppDir + "Music") and LoadViews; lists given the store
  std::function<bool()> loadAlbums;      // AlbList from "Albums"; album and category tabs after the settings

  // Sets other MIDI plug-ins aside while the program runs (plug-in manager), when DisableTempConPI.
  std::function<void()> disablePluginsWhileOpen;
  // Handles one request line (request processing). Empty: the request is logged and dropped.
  std::function<void(const std::string& request, int index)> processCommand;
  // The program (play list): plays its first title after it was loaded from "LastPlayList.txt".
  std::function<void()> advanceProgram;
  std::function<void()> updateTransportButtons;

  // First-run offers. Empty pluginFoldersExist: no browser plug-in folder exists.
  std::function<bool()> pluginFoldersExist;
  std::function<void()> openPluginManager;
  std::function<void()> openSystemScan;
  // Empty isDefaultMidiPlayer: the program is not the default player, so the offer is made.
  std::function<bool()> isDefaultMidiPlayer;
  std::function<void()> makeDefaultMidiPlayer;
};

struct ShutdownSeams {
  // Cancels a print job still printing, so the clean-up below can run (printed reports).
  std::function<void()> cancelPrintJob;
  // Closes the MIDI player in whatever state it is (playing, paused, stopped, seeking).
  std::function<void()> closePlayer;
  std::function<void()> closeWaveInput;
  // Aborts the web window's transfer and waits at most timeoutMs for its connection to close.
  std::function<void(int timeoutMs)> abortWebTransfer;
  std::function<void()> stopWebDownloads;  // TWebForm.StopDownloads
  std::function<void()> hidePlayListWindow;
  // Called only for lists that were loaded: AlbList.Save; CatList.Prune (saves the category file).
  std::function<void()> saveAlbums;
  std::function<void()> pruneAndSaveCategories;
  // Closes the store window: artists pruned and saved, store packed with the crash-safe pack.
  // Called only when the store was opened.
  std::function<void()> closeStore;
  // Saves the mail settings, closes the mail window (cancelling a send) and waits at most
  // timeoutMs for its send thread to end.
  std::function<void(int timeoutMs)> closeMailWindow;
  std::function<void()> detachVisuals;
  // Renames back the plug-ins set aside at start-up (plug-in manager), when DisableTempConPI.
  std::function<void()> restoreDisabledPlugins;
};

// Call points of the main window itself into the player, the splash window and the visual effects.
struct WindowSeams {
  std::function<bool()> playerIsPlaying;        // TMyMidi reports the playing state
  std::function<long long()> playerLengthMs;    // the title's length held by the player
  std::function<void(long long ms)> playerPlayFrom;
  std::function<void()> showMixerWindow;  // creates the mixer window once, shows it in front
  // The start-up splash (shown when there is neither an argument nor a plug-in request), and its
  // removal; empty: no splash.
  std::function<void()> showSplash;
  std::function<void()> closeSplash;
  // True for a failure of the visual effects' wave input, which only closes the wave input.
  std::function<bool(const std::exception&)> isWaveInputFailure;
  // The active-tab colours of the category and album page controls (as stored colour values).
  std::function<void(int bgColor, int fontColor)> applyTabColors;
  // The player's settings (resets, looping, last program, output port) once they were read.
  std::function<void()> applyPlayerSettings;
};

// Bounds of the waits at shut-down.
inline constexpr int kWebStopTimeoutMs = 5000;
inline constexpr int kMailStopTimeoutMs = 5000;

}  // namespace tw
