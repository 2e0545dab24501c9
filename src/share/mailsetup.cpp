/*
 * Moves the mail settings between an IniFile and a MailSetup, with one key constant per field
 * serving both directions. Loading parses the file and then normalises each value: texts are cut
 * and numbers forced into range. Saving loads the file afresh, overlays the mail keys and saves,
 * stopping at the first step that fails. Writing does no normalising, so an out-of-range value is
 * put right only at the next read.
 */
#include "share/mailsetup.h"

#include <algorithm>

#include "platform/fileio.h"
#include "platform/inifile.h"

namespace tw {

namespace {

constexpr const char* kServer = "Server";
constexpr const char* kAddress = "EMail Address";
constexpr const char* kName = "Name";
constexpr const char* kRas = "RAS";
constexpr const char* kLogFile = "Log File";
constexpr const char* kCharSet = "CharSet";
constexpr const char* kEncoding = "Encoding";

std::string ReadText(const IniFile& ini, const char* key) {
  return CutChars(ini.ReadString(kMailSection, key, ""), kMailTextMaxChars);
}

int32_t ReadChoice(const IniFile& ini, const char* key) {
  const int32_t value = ini.ReadInteger(kMailSection, key, 0);
  return value == 1 ? 1 : 0;
}

}  // namespace

std::string CutChars(std::string_view text, size_t maxChars) {
  size_t chars = 0;
  // chars holds the number of characters begun before byte i, so the cut falls on the first byte
  // of character maxChars + 1. With maxChars 2 and the four bytes of "aéb", the "b" at index 3
  // finds chars at 2 and the first three bytes are returned. The increment sits behind the &&, so
  // continuation bytes are not counted.
  for (size_t i = 0; i < text.size(); ++i) {
    // Every byte that does not continue a sequence starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == maxChars) {
      return std::string(text.substr(0, i));
    }
  }
  return std::string(text);
}

MailSetup ReadMailSetup(const IniFile& ini) {
  MailSetup s;
  s.server = ReadText(ini, kServer);
  s.address = ReadText(ini, kAddress);
  s.name = ReadText(ini, kName);
  s.ras = std::max<int32_t>(0, ini.ReadInteger(kMailSection, kRas, 0));
  s.logFile = ReadText(ini, kLogFile);
  s.charSet = ReadChoice(ini, kCharSet);
  s.encoding = ReadChoice(ini, kEncoding);
  return s;
}

void WriteMailSetup(IniFile& ini, const MailSetup& s) {
  ini.WriteString(kMailSection, kServer, s.server);
  ini.WriteString(kMailSection, kAddress, s.address);
  ini.WriteString(kMailSection, kName, s.name);
  ini.WriteInteger(kMailSection, kRas, s.ras);
  ini.WriteString(kMailSection, kLogFile, s.logFile);
  ini.WriteInteger(kMailSection, kCharSet, s.charSet);
  ini.WriteInteger(kMailSection, kEncoding, s.encoding);
}

MailSetup LoadMailSetup(const std::string& iniPath) {
  IniFile ini;
  ini.Load(iniPath);  // an unreadable file reads as defaults; the save then refuses to overwrite it
  return ReadMailSetup(ini);
}

bool SaveMailSetup(const std::string& iniPath, const MailSetup& setup, std::string* error) {
  IniFile ini;
  if (!ini.Load(iniPath, error)) return false;
  WriteMailSetup(ini, setup);
  return ini.Save(iniPath, error);
}

std::string MailLogPath(const std::string& appDir, const std::string& logFile) {
  if (logFile.empty() || logFile.front() == '/') return logFile;
  return JoinPath(appDir, logFile);
}

}  // namespace tw
