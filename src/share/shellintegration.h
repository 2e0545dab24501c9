#pragma once
// The program's place on the desktop: its document class with the verbs Open, Play, "Send as email"
// and "Zip into database", the default player of MIDI files and the start at login. The registry
// store keeps the values the browser plug-in and the uninstall assistant read; the desktop files
// (DesktopFiles) are what the desktop itself reads, and decide the answers given here.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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
  // refusal() for the default-player command.
  bool RegisterDocumentClass(const std::string& exePath, std::string_view iconPng, std::string* error);
  const std::string& refusal() const { return refusal_; }

  // True when, for both MIDI types, the default the desktop finds first is our entry.
  bool IsDefaultMidiPlayer() const;
  // The default that the desktop finds before ours for either type, when one does.
  std::optional<DefaultApp> OtherDefault() const;

  // The MIME type of an extension (".mid", ".rmi").
  std::string TypeOf(std::string_view ext) const;
  // Writes our mimeapps.list's default for the extension's type into fileName as one line + CR LF
  // (an empty line when there is none; each line's value after it when the key stands on more than
  // one, see KeptDefaultText). False when mimeapps.list cannot be read or the file written.
  bool SaveKeyDefaultToFile(std::string_view ext, const std::string& fileName);
  // Makes our entry the default for the extension's type, keeping the previous default in
  // backupFile, and offers the mail and zip verbs for it (added associations). Throws
  // std::runtime_error: "Unable to save key data for " + ext when the previous default could not be
  // kept (nothing changed; when mimeapps.list could not be used, followed by ": " and the file and
  // reason), or the file and reason of a failed write.
  void AssociateExtension(std::string_view ext, const std::string& backupFile);

  struct Restored {
    bool mid = false;
    bool rmi = false;
  };
  // Writes the kept defaults back and takes our added associations away ("Old_MID_Key" stays,
  // "Old_RMI_Key" is deleted).
  Restored RestoreMidiAssociations();

  // Writes (minimized or normal) or removes the start at login: the autostart entry and the Run
  // value. False with the file and reason when it could not be written.
  bool SetLaunchOnWinStart(bool normal, bool minimized, const std::string& exePath, std::string* error);

  std::string BackupPath(std::string_view ext) const;

 private:
  bool Restore(std::string_view ext);

  Registry& registry_;
  DesktopFiles& desktop_;
  std::string appDir_;
  std::string refusal_;
  mutable std::string rmiType_;
};

}  // namespace tw
