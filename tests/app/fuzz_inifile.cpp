// The settings reader on any file: it never fails on odd input, and what it writes it reads back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/settings.h"
#include "platform/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tw::IniFile ini = tw::IniFile::Parse(text);
  tw::Settings s = tw::ReadSettings(ini, "/lib/", false);
  tw::WriteSettings(ini, s, false);
  const tw::IniFile again = tw::IniFile::Parse(ini.Text());
  const tw::Settings back = tw::ReadSettings(again, "/lib/", false);
  if (back.width != s.width || back.shortCutDir != s.shortCutDir || back.midiOutPort != s.midiOutPort)
    std::abort();
  return 0;
}
