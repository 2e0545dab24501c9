#pragma once
// What a browser plug-in file says about itself, read without loading it: loading a library runs its
// constructors, and a plug-in folder may hold anything. The file is read as ELF with bounded reads; a
// plug-in describes its types through the exported function NP_GetMIMEDescription, whose answer is a
// constant string "type/subtype:ext,ext:name;..." in the library's read-only data.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tw {

// Reads n bytes at offset into out; false when they are not all there.
using ByteReader = std::function<bool(uint64_t offset, size_t n, void* out)>;

struct PluginInfo {
  bool exportsMimeDescription = false;
  std::string mimeDescription;  // empty when no string in the data parses as one
};

// Parses the ELF image seen through read (fileSize bytes). Never throws; damaged input gives an
// empty result. Reads are bounded per file, in bytes and in symbols, over all sections together.
PluginInfo ReadPluginInfo(const ByteReader& read, uint64_t fileSize);
// The same for a file, or for the file a link names; files over kMaxPluginFileSize and anything but
// a regular file are not read.
PluginInfo ReadPluginInfoFile(const std::string& path);
inline constexpr uint64_t kMaxPluginFileSize = 256ull * 1024 * 1024;

// True when text has the form of a MIME description: entries "type/subtype:extensions:name"
// separated by ";", at least one, extensions a ","-separated list of letters and digits.
bool IsMimeDescription(const std::string& text);

// The lines the conflict test reads: "No FileVersionInfo found" for a file without a description,
// else "FileVersionInfoSize=" + its length, "MIMEType=", "FileExtents=", "FileOpenName=" (the
// entries' fields joined by "|").
std::vector<std::string> PluginVersionLines(const PluginInfo& info);

// True when an entry of the description claims audio/midi or audio/x-midi (ASCII case ignored).
bool ClaimsMidiType(const PluginInfo& info);

// A plug-in conflicts with ours when it claims a MIDI type, whatever extensions it lists (a browser
// picks the plug-in by type), or when a line names MIDI extensions (upper-cased, a line holding both
// "FILEEXTENTS" and "MID"). Our own plug-in (its file name holds "tunewr", ASCII case ignored) never does.
bool IsConflictingPlugin(const std::string& path);

}  // namespace tw
