/*
 * Reads and writes the synthesizer's levels as short key=value text. Loading starts from the
 * defaults and overwrites only what it can parse, so it always returns usable levels; saving
 * formats all three values and hands the text to an atomic write.
 */
#include "player/mixer/synthlevels.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/fileio.h"
#include "player/mixer/soundcontrols.h"

namespace tw {

namespace {

constexpr std::string_view kFirstLine = "Tunewright synthesizer levels";
constexpr size_t kMaxFileSize = 4096;

// A value in range, or fallback when text is not a number.
double Number(std::string_view text, double low, double high, double fallback) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check rejects trailing text such as "0.2x", and the finite check rejects "inf" and
  // "nan", which from_chars accepts. Leading blanks are not skipped, so "Gain= 0.2" counts as no
  // number.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return fallback;
  return std::clamp(value, low, high);
}

void Append(std::string& out, const char* key, double value) {
  char buf[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same double.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out += key;
  out += '=';
  out.append(buf, ec == std::errc() ? end : buf);
  out += '\n';
}

}  // namespace

SynthLevels LoadSynthLevels(const std::string& path) {
  SynthLevels levels;
  std::string text;
  if (!ReadFileCapped(path, kMaxFileSize, text)) return levels;
  std::string_view rest(text);
  bool first = true;
  while (!rest.empty()) {
    // A last line without a newline makes find return npos, which min turns into the rest of the
    // text.
    const size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (first) {
      first = false;
      // Another file under this name is not ours to read.
      if (line.substr(0, kFirstLine.size()) != kFirstLine) return levels;
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    // The fallback is the current value, so a repeated key with bad text keeps what the earlier
    // line set.
    if (key == "Gain") levels.gain = Number(value, 0.0, kMaxSynthGain, levels.gain);
    if (key == "BassDb") levels.bassDb = Number(value, -kMaxToneDb, kMaxToneDb, levels.bassDb);
    if (key == "TrebleDb") levels.trebleDb = Number(value, -kMaxToneDb, kMaxToneDb, levels.trebleDb);
  }
  return levels;
}

std::string FormatSynthLevels(const SynthLevels& levels) {
  std::string out(kFirstLine);
  out += '\n';
  Append(out, "Gain", levels.gain);
  Append(out, "BassDb", levels.bassDb);
  Append(out, "TrebleDb", levels.trebleDb);
  return out;
}

bool SaveSynthLevels(const std::string& path, const SynthLevels& levels, std::string* error) {
  return AtomicWriteFile(path, FormatSynthLevels(levels), error);
}

}  // namespace tw
