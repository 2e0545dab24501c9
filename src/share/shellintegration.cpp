/*
 * Keeps two records of the program in step: the values in the registry store and the entries and
 * defaults in the desktop's own files, and answers questions about defaults from the latter alone.
 * RegisterDocumentClass leaves behind docClassName, refusal_ and rmiType_, which the later calls
 * read. AssociateExtension keeps the previous defaults in backup files before it changes them, and
 * Restore reads the same files, both finding them through KeptTypes.
 */
#include "share/shellintegration.h"

#include <unistd.h>

#include "platform/fileio.h"
#include "platform/text.h"

namespace tw {

namespace {

std::string ClassKey(std::string_view sub = {}) {
  std::string key = std::string(kHKCR) + "\\" + kDocClassName;
  if (!sub.empty()) key += "\\" + std::string(sub);
  return key;
}

std::string ExtKey(std::string_view ext) {
  return std::string(kHKCR) + "\\" + std::string(ext);
}

}  // namespace

std::string VerbCommand(std::string_view exePath, char letter) {
  return "\"" + std::string(exePath) + "\" " + std::string(1, letter) + "\"%1\"";
}

ShellIntegration::ShellIntegration(Registry& registry, DesktopFiles& desktop, std::string appDir)
    : registry_(registry), desktop_(desktop), appDir_(std::move(appDir)) {}

bool ShellIntegration::RegisterDocumentClass(const std::string& exePath, std::string_view iconPng,
                                             std::string* error) {
  // Set before the path is tested, so the name is there even after a refused registration.
  docClassName = kDocClassName;
  // A refusal from an earlier attempt must not outlive it, since AssociateExtension throws on
  // whatever is left here.
  refusal_.clear();
  std::string reason;
  if (!PathFitsLauncher(exePath, &reason)) {
    refusal_ = reason + ": " + exePath;
    if (error) *error = refusal_;
    return false;
  }
  // One read in the steady state, one write the first time or after the program moved.
  const std::vector<Registry::StringValue> values = {
      {ClassKey(), "", "MIDI music file"},
      {ClassKey("Shell\\Open\\Command"), "", VerbCommand(exePath, 'P')},
      {ClassKey("Shell\\Play\\Command"), "", VerbCommand(exePath, 'P')},
      {ClassKey("Shell\\Send as email\\Command"), "", VerbCommand(exePath, 'M')},
      {ClassKey("Shell\\Zip into database\\Command"), "", VerbCommand(exePath, 'Z')},
      {ClassKey("DefaultIcon"), "", desktop_.IconPath()}};
  if (!registry_.EnsureStrings(values, error)) return false;
  // The result is held back rather than returned at once: the RMI type, the refusal and the list
  // of stale entries are refreshed even when Install failed.
  const bool ok = desktop_.Install(exePath, iconPng, error);
  rmiType_ = desktop_.RmiType();
  if (!desktop_.EntryError().empty())
    refusal_ = "its desktop entry cannot be written: " + desktop_.EntryError();
  staleEntries_ = desktop_.EntriesClaimingMidi();
  return ok;
}

// An extension other than ".mid" is taken as RMI. Its type is looked up once and kept; an empty
// answer is not kept, so the next call asks again.
std::string ShellIntegration::TypeOf(std::string_view ext) const {
  if (EqualsIgnoreAsciiCase(ext, ".mid")) return kMidiMimeType;
  if (rmiType_.empty()) rmiType_ = desktop_.RmiType();
  return rmiType_;
}

std::vector<std::string> ShellIntegration::TypesOf(std::string_view ext) const {
  if (EqualsIgnoreAsciiCase(ext, ".mid")) return {kMidiMimeType, kMidiAliasMimeType};
  return {TypeOf(ext)};
}

// A type without a default counts against us here, while OtherDefault passes over it. With no
// default set at all this is false and OtherDefault still names nobody.
bool ShellIntegration::IsDefaultMidiPlayer() const {
  for (const char* ext : {".mid", ".rmi"}) {
    for (const std::string& type : TypesOf(ext)) {
      const auto found = desktop_.DefaultFor(type);
      if (!found || found->id != kMainEntryId) return false;
    }
  }
  return true;
}

// The first foreign default wins, in the order of the ".mid" types and then the RMI type.
std::optional<DefaultApp> ShellIntegration::OtherDefault() const {
  for (const char* ext : {".mid", ".rmi"}) {
    for (const std::string& type : TypesOf(ext)) {
      auto found = desktop_.DefaultFor(type);
      if (found && found->id != kMainEntryId) return found;
    }
  }
  return std::nullopt;
}

std::string ShellIntegration::BackupPath(std::string_view ext) const {
  return JoinPath(appDir_, EqualsIgnoreAsciiCase(ext, ".mid") ? kOldMidKeyFile : kOldRmiKeyFile);
}

// The extension's main type comes first with backupFile itself, which Restore relies on when it
// takes front(). The alias needs a file of its own, because its previous default may be another
// player.
std::vector<ShellIntegration::KeptType> ShellIntegration::KeptTypes(std::string_view ext,
                                                                    const std::string& backupFile) const {
  std::vector<KeptType> kept;
  for (const std::string& type : TypesOf(ext)) {
    const bool alias = type == kMidiAliasMimeType;
    kept.push_back({type, alias ? JoinPath(ExtractFilePath(backupFile), kOldXMidKeyFile) : backupFile});
  }
  return kept;
}

// Only the main type is kept; the alias of ".mid" is left out here.
bool ShellIntegration::SaveKeyDefaultToFile(std::string_view ext, const std::string& fileName) {
  MimeAppsFile apps;
  if (!desktop_.LoadMimeApps(apps, nullptr)) return false;
  return AtomicWriteFile(fileName, KeptDefaultText(apps.GetAll(kDefaultAppsGroup, TypeOf(ext))));
}

void ShellIntegration::AssociateExtension(std::string_view ext, const std::string& backupFile) {
  // Only what is installed becomes a default: the user's own player stays theirs.
  if (!refusal_.empty()) throw std::runtime_error(refusal_);
  const std::string cannotSave = "Unable to save key data for " + std::string(ext);
  MimeAppsFile apps;
  std::string reason;
  // The file is left alone; the user needs to know what is wrong with it to mend it.
  if (!desktop_.LoadMimeApps(apps, &reason)) throw std::runtime_error(cannotSave + ": " + reason);
  const std::vector<KeptType> kept = KeptTypes(ext, backupFile);
  for (const KeptType& k : kept) {
    // Our own entry is not a previous default. Keeping it on a second association would overwrite
    // the player kept the first time, and Restore would then bring back ourselves.
    if (apps.Get(kDefaultAppsGroup, k.type) == std::optional<std::string>(kMainEntryId)) continue;
    if (!AtomicWriteFile(k.backupFile, KeptDefaultText(apps.GetAll(kDefaultAppsGroup, k.type)))) {
      throw std::runtime_error(cannotSave);
    }
  }
  // Defaults change only after the loop above has kept every previous one, so a failed backup
  // leaves the list on disk as it was.
  for (const KeptType& k : kept) {
    apps.Set(kDefaultAppsGroup, k.type, kMainEntryId);
    AddOwnAssociations(apps, k.type);
  }
  std::string error;
  if (!desktop_.SaveMimeApps(apps, &error)) throw std::runtime_error(error);
  // The registry value follows only once the list is saved. The constant stands in when this
  // object has not registered the class.
  if (!registry_.WriteString(ExtKey(ext), "", docClassName.empty() ? kDocClassName : docClassName, &error)) {
    throw std::runtime_error(error);
  }
}

bool ShellIntegration::Restore(std::string_view ext) {
  const std::vector<KeptType> types = KeptTypes(ext, BackupPath(ext));
  // The main type's backup decides for the whole extension: without it nothing is changed, even if
  // the alias has one.
  if (!ReadKeptDefault(types.front().backupFile)) return false;
  MimeAppsFile apps;
  if (!desktop_.LoadMimeApps(apps, nullptr)) return false;
  // Gathered with |= so that both calls run for each type; a short-circuiting || would skip the
  // removal once something had changed.
  bool changed = false;
  for (const KeptType& k : types) {
    // The kept player comes back; with none kept, ours goes and a choice made since stays. A type
    // without a backup (the alias, set by a version that did not write it) keeps its default. Our
    // verbs are no longer offered for the type.
    if (const std::optional<KeptDefault> kept = ReadKeptDefault(k.backupFile)) {
      changed |= PutBackDefault(apps, k.type, *kept, false);
    }
    changed |= RemoveOwnAssociations(apps, k.type);
  }
  if (changed && !desktop_.SaveMimeApps(apps, nullptr)) return false;
  registry_.DeleteValue(ExtKey(ext), "");
  return true;
}

ShellIntegration::Restored ShellIntegration::RestoreMidiAssociations() {
  Restored r;
  r.mid = Restore(".mid");
  r.rmi = Restore(".rmi");
  if (r.rmi) ::unlink(BackupPath(".rmi").c_str());
  return r;
}

// With both flags set, minimized wins. For /opt/tw the Run value is "/opt/tw" when normal and
// "/opt/tw" X when minimized.
bool ShellIntegration::SetLaunchOnWinStart(bool normal, bool minimized, const std::string& exePath,
                                           std::string* error) {
  if (!normal && !minimized) {
    if (!desktop_.RemoveAutostart(error)) return false;
    return registry_.DeleteValue(kRunKey, kRunValueName, error);
  }
  std::string reason;
  // Tested before either write, so a refused path leaves an existing start at login as it was.
  if (!PathFitsLauncher(exePath, &reason)) {
    if (error) *error = reason + ": " + exePath;
    return false;
  }
  if (!desktop_.WriteAutostart(exePath, minimized, error)) return false;
  const std::string value = "\"" + exePath + "\"" + (minimized ? " X" : "");
  return registry_.WriteString(kRunKey, kRunValueName, value, error);
}

}  // namespace tw
