#pragma once
// The program's place on the desktop: its document class with the verbs Open, Play, "Send as email"
// and "Zip into database", the default player of MIDI files and the start at login. The registry
// store keeps the values the browser plug-in and the uninstall assistant read; the desktop files
// (DesktopFiles) are what the desktop itself reads, and decide the answers given here.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktopfiles.h"
#include "platform/keptdefaults.h"
#include "platform/registry.h"

namespace tw {

inline constexpr const char* kDocClassName = "Tunewright.Document";
inline constexpr const char* kRunKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kRunValueName = "Tunewright";

// The command of a verb in the registry: the quoted path, a blank, the letter and "%1" in quotes.
std::string VerbCommand(std::string_view exePath, char letter);

class ShellIntegration {
 public:
  ShellIntegration(Registry& registry, DesktopFiles& desktop, std::string appDir);

  std::string docClassName;  // set by RegisterDocumentClass

  // Writes the document class, its verbs and icon, and the desktop entries, each only when it
  // differs. A path no launcher can carry registers nothing: false, with the reason in error and in
  // refusal() for the default-player command. Desktop entries that cannot be written are a refusal
  // too: the desktop cannot use a default that names an entry that is not there (or not ours).
  bool RegisterDocumentClass(const std::string& exePath, std::string_view iconPng, std::string* error);
  const std::string& refusal() const { return refusal_; }
  // Our entries of an earlier version that still claim MIDI types, left as they were because they
  // could not be rewritten (see DesktopFiles::EntriesClaimingMidi); empty after a good registration.
  const std::vector<std::string>& staleEntries() const { return staleEntries_; }

  // True when, for every type of both extensions, the default the desktop finds first is our entry.
  bool IsDefaultMidiPlayer() const;
  // The default that the desktop finds before ours for any of those types, when one does.
  std::optional<DefaultApp> OtherDefault() const;
  // True when our mimeapps.list still holds a MIDI default or association of ours, the desktop using
  // it or not: what Restore can take back.
  bool HoldsOwnAssociations() const { return desktop_.HoldsOwnMidiLines(); }

  // The MIME type of an extension (".mid", ".rmi").
  std::string TypeOf(std::string_view ext) const;
  // Every type the desktop files an extension under: ".mid" is audio/midi and audio/x-midi.
  std::vector<std::string> TypesOf(std::string_view ext) const;
  // Writes our mimeapps.list's default for the extension's type into fileName as one line + CR LF
  // (an empty line when there is none; each line's value after it when the key stands on more than
  // one, see KeptDefaultText). False when mimeapps.list cannot be read or the file written.
  bool SaveKeyDefaultToFile(std::string_view ext, const std::string& fileName);
  // Makes our entry the default for each of the extension's types, keeping the previous default in
  // backupFile (audio/x-midi's in Old_XMID_Key beside it), and offers the mail and zip verbs for them
  // (added associations). Throws std::runtime_error: the refusal when our entries are not installed
  // (nothing changed); "Unable to save key data for " + ext when a previous default could not be kept
  // (nothing changed; when mimeapps.list could not be used, followed by ": " and the file and
  // reason), or the file and reason of a failed write.
  void AssociateExtension(std::string_view ext, const std::string& backupFile);

  struct Restored {
    bool mid = false;
    bool rmi = false;
  };
  // Writes the kept defaults back and takes our added associations away ("Old_MID_Key" and
  // "Old_XMID_Key" stay, "Old_RMI_Key" is deleted).
  Restored RestoreMidiAssociations();

  // Writes (minimized or normal) or removes the start at login: the autostart entry and the Run
  // value. False with the file and reason when it could not be written.
  bool SetLaunchOnWinStart(bool normal, bool minimized, const std::string& exePath, std::string* error);

  std::string BackupPath(std::string_view ext) const;

 private:
  // Each type of the extension with the file that keeps its previous default.
  struct KeptType {
    std::string type;
    std::string backupFile;
  };
  std::vector<KeptType> KeptTypes(std::string_view ext, const std::string& backupFile) const;
  bool Restore(std::string_view ext);

  Registry& registry_;
  DesktopFiles& desktop_;
  std::string appDir_;
  std::string refusal_;
  std::vector<std::string> staleEntries_;
  mutable std::string rmiType_;
};

}  // namespace tw
