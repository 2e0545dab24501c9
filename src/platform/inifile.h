#pragma once
// The settings file: a Windows-style initialisation file read and written by our own code, so that a
// save keeps every line we do not know (other windows' keys, comments, odd spacing) as it stood.
// Section and key names match ignoring the case of ASCII letters; lines end in CR LF when written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class IniFile {
 public:
  IniFile() = default;
  // Parses text that may use CR LF, LF or lone CR line ends.
  static IniFile Parse(std::string_view text);
  // A missing file reads as empty (true); a file that cannot be read, or one larger than the cap,
  // is an error (false), so a caller never saves over a file it could not read.
  bool Load(const std::string& path, std::string* error = nullptr);
  // Writes the whole file atomically.
  bool Save(const std::string& path, std::string* error = nullptr) const;
  std::string Text() const;

  // The raw value (surrounding blanks and one pair of matching quotes removed); nullopt when absent.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // Decimal, or hexadecimal after "$", "0x" or "0X"; anything else (or out of 32-bit range) gives def.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  // Read as an integer; any value other than 0 is true.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // Replaces the first occurrence of the key, or appends it to its section (made when missing).
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  bool SectionExists(std::string_view section) const;

  // Largest settings file we read; a larger one is refused rather than half-read.
  static constexpr size_t kMaxFileSize = 4 * 1024 * 1024;

 private:
  struct Line {
    std::string text;     // the line as read or written, without its line end
    std::string section;  // the section this line belongs to ("" before the first header)
  };
  int FindKey(std::string_view section, std::string_view key) const;
  std::vector<Line> lines_;
};

// Parses an integer the way the settings reader does; nullopt for anything that is not one.
std::optional<int32_t> ParseIniInteger(std::string_view text);

}  // namespace tw
