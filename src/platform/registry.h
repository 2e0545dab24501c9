#pragma once
// A file-backed stand-in for the system registry: the same root keys, key paths and value names as
// the Windows version, kept in one text file ($TUNEWRIGHT_REGISTRY, else $XDG_CONFIG_HOME/tunewright/registry).
// Every operation takes a lock on "<file>.lock" (shared to read, exclusive to change) and every change
// rewrites the file atomically, so several processes may use it at once. Key paths and value names
// match ignoring the case of ASCII letters, as the Windows registry does; a value name "" is the key's
// default value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

inline constexpr const char* kHKCR = "HKEY_CLASSES_ROOT";
inline constexpr const char* kHKCU = "HKEY_CURRENT_USER";
inline constexpr const char* kHKLM = "HKEY_LOCAL_MACHINE";

struct RegValue {
  enum class Type { String, DWord };
  Type type = Type::String;
  std::string text;
  uint32_t number = 0;
};

class Registry {
 public:
  explicit Registry(std::string path) : path_(std::move(path)) {}
  static std::string DefaultPath();
  const std::string& path() const { return path_; }

  // key: "HKEY_CURRENT_USER\Software\..." (a root name first). A missing file is an empty registry.
  std::optional<RegValue> Read(std::string_view key, std::string_view name,
                               std::string* error = nullptr) const;
  std::optional<std::string> ReadString(std::string_view key, std::string_view name) const;
  bool KeyExists(std::string_view key) const;
  std::vector<std::string> ValueNames(std::string_view key) const;
  std::vector<std::string> SubKeys(std::string_view key) const;  // the names of the direct subkeys

  // Creates the key and its parents as needed.
  bool CreateKey(std::string_view key, std::string* error = nullptr);
  bool WriteString(std::string_view key, std::string_view name, std::string_view value,
                   std::string* error = nullptr);
  bool WriteDWord(std::string_view key, std::string_view name, uint32_t value, std::string* error = nullptr);
  // True also when there was nothing to delete.
  bool DeleteValue(std::string_view key, std::string_view name, std::string* error = nullptr);
  // Deletes the key with all its subkeys and values.
  bool DeleteKey(std::string_view key, std::string* error = nullptr);

  struct StringValue {
    std::string key, name, value;
  };
  // Sets the string values under one lock and in one rewrite of the file, and only when one of them
  // differs, so that writing what is there already costs one read. Keys are created as needed.
  bool EnsureStrings(const std::vector<StringValue>& values, std::string* error = nullptr);

  // Largest registry file read; a larger one is refused and never overwritten.
  static constexpr size_t kMaxFileSize = 8 * 1024 * 1024;

 private:
  std::string path_;
};

// The canonical form of a key path: separators single, none at either end; nullopt when it does not
// start with one of the three root names.
std::optional<std::string> CanonicalRegistryKey(std::string_view key);

}  // namespace tw
