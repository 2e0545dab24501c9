/*
 * Decides whether a plug-in file would compete for MIDI, by parsing its ELF section headers
 * instead of loading it. Image does the bounded, byte-order-aware reads; ReadSections lists the
 * sections, DefinesMimeSymbol looks for the exported function, and only then does FindDescription
 * search the data for a string of the right form. The resulting PluginInfo is rendered as text
 * lines or checked for MIDI types, and IsConflictingPlugin combines both tests. Damaged input
 * falls out as an empty PluginInfo, which counts as no conflict.
 */
#include "share/plugininfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "platform/fileio.h"
#include "platform/text.h"

namespace tw {

namespace {

constexpr uint32_t kShtDynsym = 11;
constexpr uint32_t kShtProgbits = 1;
constexpr uint64_t kShfAlloc = 0x2;
constexpr uint64_t kShfExecinstr = 0x4;
constexpr uint16_t kShnUndef = 0;
constexpr uint32_t kMaxSections = 4096;
// Budgets for one file, over all its sections: each section's own bounds allow thousands of times
// as much, and a folder of plug-ins must be read in seconds, whatever its files claim.
constexpr uint64_t kMaxSymbols = 1u << 20;
constexpr size_t kMaxScannedData = 64u * 1024 * 1024;
// 128 MiB in all: the scan can use up its own 64 MiB and still leave as much for headers, symbols
// and names.
constexpr uint64_t kMaxReadBytes = kMaxScannedData + 64u * 1024 * 1024;
constexpr size_t kMaxDescription = 64 * 1024;
constexpr const char* kMimeSymbol = "NP_GetMIMEDescription";

struct Section {
  uint32_t type = 0;
  uint64_t flags = 0, offset = 0, size = 0, entsize = 0;
  uint32_t link = 0;
};

// Field reads of either byte order and word size.
class Image {
 public:
  // Keeps a reference to the reader, not a copy, so the reader must outlive the Image.
  Image(const ByteReader& read, uint64_t size) : read_(read), size_(size) {}

  bool Header() {
    unsigned char ident[16];
    if (!Bytes(0, sizeof ident, ident)) return false;
    if (std::memcmp(ident, "\x7f" "ELF", 4) != 0) return false;
    // ident[4] gives the word size (1 for 32-bit, 2 for 64-bit) and ident[5] the byte order (1
    // little, 2 big). Every later offset and decode depends on these two, so Header must succeed
    // before anything else is read.
    if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2)) return false;
    wide_ = ident[4] == 2;
    big_ = ident[5] == 2;
    return true;
  }
  bool wide() const { return wide_; }

  // False once the file's read budget is spent: every later read fails too.
  bool Bytes(uint64_t off, size_t n, void* out) const {
    // off is tested first so that size_ - off cannot wrap; testing off + n instead could overflow
    // on a forged offset.
    if (off > size_ || n > size_ - off || n > budget_) return false;
    budget_ -= n;
    return read_(off, n, out);
  }
  uint64_t Decode(const unsigned char* b, size_t width) const {
    uint64_t v = 0;
    // The loop goes from the most significant byte down. The bytes 34 12 give 0x1234 in a
    // little-endian image, where b[1] is shifted by 8, and 0x3412 in a big-endian one.
    for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(b[big_ ? i : width - 1 - i]) << (8 * (width - 1 - i));
    return v;
  }
  bool U(uint64_t off, size_t width, uint64_t& v) const {
    // Room for the widest field, so width must not exceed 8.
    unsigned char b[8];
    if (!Bytes(off, width, b)) return false;
    v = Decode(b, width);
    return true;
  }
  // A word of the image's size: 8 bytes in 64-bit files, 4 in 32-bit ones.
  bool W(uint64_t off, uint64_t& v) const { return U(off, wide_ ? 8 : 4, v); }

 private:
  const ByteReader& read_;
  uint64_t size_;
  mutable uint64_t budget_ = kMaxReadBytes;
  bool wide_ = false, big_ = false;
};

bool ReadSections(const Image& img, std::vector<Section>& out) {
  uint64_t shoff = 0, shentsize = 0, shnum = 0;
  if (!img.W(img.wide() ? 0x28 : 0x20, shoff)) return false;
  if (!img.U(img.wide() ? 0x3A : 0x2E, 2, shentsize) || !img.U(img.wide() ? 0x3C : 0x30, 2, shnum)) return false;
  // An entry larger than the standard 64 or 40 bytes is accepted and stepped over by its stated
  // size; a smaller one could not hold the fields read below.
  if (shnum == 0 || shnum > kMaxSections || shentsize < (img.wide() ? 64u : 40u)) return false;
  for (uint64_t i = 0; i < shnum; ++i) {
    const uint64_t base = shoff + i * shentsize;
    // Catches a section table offset so large that the sum wraps round. The product stays small,
    // with at most 4096 sections and a 16-bit entry size, so one comparison is enough.
    if (base < shoff) return false;
    Section s;
    uint64_t type = 0, link = 0;
    if (!img.U(base + 4, 4, type)) return false;
    s.type = static_cast<uint32_t>(type);
    if (img.wide()) {
      if (!img.U(base + 8, 8, s.flags) || !img.U(base + 24, 8, s.offset) || !img.U(base + 32, 8, s.size) ||
          !img.U(base + 40, 4, link) || !img.U(base + 56, 8, s.entsize))
        return false;
    } else {
      if (!img.U(base + 8, 4, s.flags) || !img.U(base + 16, 4, s.offset) || !img.U(base + 20, 4, s.size) ||
          !img.U(base + 24, 4, link) || !img.U(base + 36, 4, s.entsize))
        return false;
    }
    s.link = static_cast<uint32_t>(link);
    out.push_back(s);
  }
  return true;
}

bool DefinesMimeSymbol(const Image& img, const std::vector<Section>& sections) {
  const size_t nameLen = std::strlen(kMimeSymbol);
  uint64_t symbolsLeft = kMaxSymbols;
  for (const auto& sym : sections) {
    // The link of a dynamic symbol table is the index of its string table, and it comes from the
    // file, so it is checked before use.
    if (sym.type != kShtDynsym || sym.link >= sections.size()) continue;
    const Section& str = sections[sym.link];
    const uint64_t entsize = img.wide() ? 24 : 16;
    if (sym.entsize != 0 && sym.entsize < entsize) continue;
    // An entry size of 0 is taken as the standard one: a 64-bit table of 240 bytes then holds 10
    // symbols.
    const uint64_t stride = sym.entsize ? sym.entsize : entsize;
    const uint64_t count = sym.size / stride;
    // The whole table is charged before it is walked; one table too large for what is left ends
    // the search as "not defined".
    if (count > symbolsLeft) return false;
    symbolsLeft -= count;
    // Entry 0 of an ELF symbol table is the reserved null symbol.
    for (uint64_t i = 1; i < count; ++i) {
      const uint64_t base = sym.offset + i * stride;
      unsigned char entry[24];
      if (!img.Bytes(base, entsize, entry)) break;
      const uint64_t nameOff = img.Decode(entry, 4);
      // The section index sits at byte 6 in 64-bit entries and at byte 14 in 32-bit ones, because
      // the two layouts order their fields differently.
      const uint64_t shndx = img.Decode(entry + (img.wide() ? 6 : 14), 2);
      // An undefined symbol is one the library imports, not one it offers. The name must also fit
      // in the string table with its terminating NUL, and the order of the tests keeps the
      // subtraction from wrapping.
      if (shndx == kShnUndef || nameOff >= str.size || str.size - nameOff < nameLen + 1) continue;
      char name[32];
      if (!img.Bytes(str.offset + nameOff, nameLen + 1, name)) continue;
      // Comparing the NUL as well rejects longer names that merely begin with this one.
      if (std::memcmp(name, kMimeSymbol, nameLen + 1) == 0) return true;
    }
  }
  return false;
}

// The first string in the allocated, non-executable data that reads as a MIME description.
std::string FindDescription(const Image& img, const std::vector<Section>& sections) {
  size_t scanned = 0;
  std::vector<char> data;
  for (const auto& s : sections) {
    if (s.type != kShtProgbits || !(s.flags & kShfAlloc) || (s.flags & kShfExecinstr) || s.size == 0) continue;
    // scanned never exceeds the limit, so the subtraction cannot wrap. The test also comes before
    // the resize, which keeps a forged size from causing a huge allocation.
    if (s.size > kMaxScannedData - scanned) break;
    data.resize(s.size);
    if (!img.Bytes(s.offset, s.size, data.data())) continue;
    scanned += s.size;
    size_t start = 0;
    for (size_t i = 0; i < data.size(); ++i) {
      if (data[i] != '\0') continue;
      const size_t len = i - start;
      // A cheap filter before the copy and the full parse. Five is the shortest length that can
      // pass, as in "a/b::", and both separators must occur.
      if (len >= 5 && len <= kMaxDescription && std::memchr(data.data() + start, '/', len) &&
          std::memchr(data.data() + start, ':', len)) {
        std::string text(data.data() + start, len);
        if (IsMimeDescription(text)) return text;
      }
      start = i + 1;
    }
  }
  return {};
}

// Keeps empty parts: "a,,b" gives three, and empty text gives one empty part. The result is
// therefore never empty, which ClaimsMidiType relies on when it takes front().
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

bool IsToken(const std::string& s, bool allowSlash) {
  if (s.empty()) return false;
  int slashes = 0;
  for (unsigned char c : s) {
    if (c == '/') {
      ++slashes;
      continue;
    }
    if (!(std::isalnum(c) || c == '-' || c == '+' || c == '.' || c == '_')) return false;
  }
  // With allowSlash exactly one slash is required, and not at either end: "audio/midi" passes,
  // "audio" and "audio/" do not.
  return allowSlash ? slashes == 1 && s.front() != '/' && s.back() != '/' : slashes == 0;
}

}  // namespace

bool IsMimeDescription(const std::string& text) {
  if (text.empty()) return false;
  int entries = 0;
  for (const auto& entry : Split(text, ';')) {
    if (entry.empty()) continue;  // a trailing ";" is common
    const auto fields = Split(entry, ':');
    if (fields.size() != 3 || !IsToken(fields[0], true)) return false;
    if (!fields[1].empty()) {
      // An empty item fails IsToken, so "mid,,midi" rejects the whole text, while a wholly empty
      // extension field is allowed.
      for (const auto& ext : Split(fields[1], ',')) {
        if (!IsToken(ext, false)) return false;
      }
    }
    for (unsigned char c : fields[2]) {
      if (c < 0x20) return false;
    }
    ++entries;
  }
  return entries > 0;
}

PluginInfo ReadPluginInfo(const ByteReader& read, uint64_t fileSize) {
  PluginInfo info;
  Image img(read, fileSize);
  std::vector<Section> sections;
  if (!img.Header() || !ReadSections(img, sections)) return info;
  info.exportsMimeDescription = DefinesMimeSymbol(img, sections);
  // Without the exported function a matching string in the data would say nothing about what the
  // plug-in handles.
  if (info.exportsMimeDescription) info.mimeDescription = FindDescription(img, sections);
  return info;
}

// O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the regular-file test then
// turns it away. Type and size are taken from the open descriptor, so they belong to the file that
// is read.
PluginInfo ReadPluginInfoFile(const std::string& path) {
  // A link is read through: a browser loads the file it points at.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat st;
  PluginInfo info;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kMaxPluginFileSize) {
    const ByteReader read = [fd](uint64_t offset, size_t n, void* out) {
      auto* p = static_cast<char*>(out);
      while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
        // A short read continues with the rest; end of file or an error fails the whole request.
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
      }
      return true;
    };
    info = ReadPluginInfo(read, static_cast<uint64_t>(st.st_size));
  }
  ::close(fd);
  return info;
}

std::vector<std::string> PluginVersionLines(const PluginInfo& info) {
  // Below this point each non-empty entry must have three fields, which IsMimeDescription has
  // ensured for descriptions found by ReadPluginInfo.
  if (info.mimeDescription.empty()) return {"No FileVersionInfo found"};
  std::string types, exts, names;
  for (const auto& entry : Split(info.mimeDescription, ';')) {
    if (entry.empty()) continue;
    const auto f = Split(entry, ':');
    // The separator depends on all three texts because the extensions and names may be empty.
    // "audio/midi:mid:A;audio/wav:wav:B" gives "MIMEType=audio/midi|audio/wav" and
    // "FileExtents=mid|wav".
    const std::string sep = types.empty() && exts.empty() && names.empty() ? "" : "|";
    types += sep + f[0];
    exts += sep + f[1];
    names += sep + f[2];
  }
  return {"FileVersionInfoSize=" + std::to_string(info.mimeDescription.size()), "MIMEType=" + types,
          "FileExtents=" + exts, "FileOpenName=" + names};
}

bool ClaimsMidiType(const PluginInfo& info) {
  for (const auto& entry : Split(info.mimeDescription, ';')) {
    const std::string type = Split(entry, ':').front();
    if (EqualsIgnoreAsciiCase(type, "audio/midi") || EqualsIgnoreAsciiCase(type, "audio/x-midi")) return true;
  }
  return false;
}

bool IsConflictingPlugin(const std::string& path) {
  // Tested before the file is opened, so our own plug-in is recognised by name alone.
  if (AsciiLowerCopy(ExtractFileName(path)).find("tunewr") != std::string::npos) return false;
  const PluginInfo info = ReadPluginInfoFile(path);
  if (ClaimsMidiType(info)) return true;
  for (const auto& line : PluginVersionLines(info)) {
    const std::string upper = AsciiUpperCopy(line);
    // A substring test, so "mid" and "midi" both match, as does any longer extension containing
    // those letters.
    if (upper.find("FILEEXTENTS") != std::string::npos && upper.find("MID") != std::string::npos) return true;
  }
  return false;
}

}  // namespace tw
