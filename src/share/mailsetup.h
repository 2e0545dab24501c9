#pragma once
// The mail settings, seven keys of [Setup] in the settings file. The mail window reads them once
// when it is made and writes them back when it closes; the main window keeps the file's other keys.
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

class IniFile;

inline constexpr const char* kMailSection = "Setup";
inline constexpr size_t kMailTextMaxChars = 255;

struct MailSetup {
  std::string server;        // "Server": "host" or "host:port"
  std::string address;       // "EMail Address": the sender
  std::string name;          // "Name": the sender's display name
  int32_t ras = 0;           // "RAS": dial-up entry; there is none on this system, kept as read
  std::string logFile;       // "Log File": empty means no log
  int32_t charSet = 0;       // "CharSet": 0 US-ASCII, 1 ISO-8859-1
  int32_t encoding = 0;      // "Encoding": 0 MIME, 1 UUencode

  bool operator==(const MailSetup&) const = default;
};

// At most maxChars characters of UTF-8 text, never cutting inside one.
std::string CutChars(std::string_view text, size_t maxChars);

// Missing keys give the defaults; CharSet or Encoding outside 0..1 and RAS below 0 read as 0; the
// texts are cut to 255 characters.
MailSetup ReadMailSetup(const IniFile& ini);
void WriteMailSetup(IniFile& ini, const MailSetup& setup);
MailSetup LoadMailSetup(const std::string& iniPath);
// Re-reads the file, so keys other windows wrote since are kept, and writes it atomically with the
// seven keys replaced. False with a reason when the file cannot be read or written.
bool SaveMailSetup(const std::string& iniPath, const MailSetup& setup, std::string* error = nullptr);

// The log file's path: a relative name lies in the program folder; empty stays empty.
std::string MailLogPath(const std::string& appDir, const std::string& logFile);

}  // namespace tw
