/*
 * Checks how a shared library is judged from its bytes, without loading it: whether it describes
 * itself as a handler of a MIDI type, and what its description says. Fixture libraries are copied
 * into a temporary folder under chosen names, because the verdict depends on the content and on
 * the file's name. The description is then tested by itself, both the lines made from it and the
 * form it must have. ReadPluginInfo takes its bytes from a callback, which lets one test present a
 * huge file that exists only in memory.
 */
#include "share/plugininfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "claiming_elf.h"
#include "platform/fileio.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::TempDir;

// Copies a fixture library into a plug-in folder under a name of our choosing.
std::string Place(const TempDir& t, const std::string& from, const std::string& as) {
  const std::string to = t.file(as);
  // The name may hold a folder, as in "tunewright/NPmid.so", and copy_file does not create one.
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  return to;
}

TEST(PluginInfo, ConflictsAreThePluginsThatClaimMidi) {
  TempDir t;
  const std::string elf = Place(t, TW_NP_MIDI, "x");
  std::string bytes = testing::ReadBytes(elf);
  // Half a library and a plain text with a valid description: neither may count as a plug-in, nor
  // make the reader fail.
  testing::WriteBytes(t.file("NPcut.so"), bytes.substr(0, bytes.size() / 2));
  testing::WriteBytes(t.file("NPtext.so"), "audio/midi:mid,midi:MIDI\n");
  // Our own plug-in is known by the start of its file name, in either case and with anything
  // behind it, so NPTUNEWR2.so is ours too.
  const struct {
    std::string path;
    bool conflicting;
  } cases[] = {
      {Place(t, TW_NP_MIDI, "NPmidi.so"), true},
      {Place(t, TW_NP_MIDI, "libmidi.so"), true},  // whatever its name
      {Place(t, TW_NP_XMIDI, "libkaraoke.so"), true},  // audio/x-midi without a MIDI extension
      {Place(t, TW_NP_WAV, "NPwav.so"), false},
      {Place(t, TW_NP_NOMIME, "NPnomime.so"), false},  // the words, but no description function
      {Place(t, TW_NP_MIDI, "NPtunewr.so"), false},    // our own plug-in, whatever it says
      {Place(t, TW_NP_MIDI, "NPTUNEWR2.so"), false},
      {Place(t, TW_NP_MIDI, "tunewright/NPmid.so"), true},  // only the file's name counts
      {t.file("NPcut.so"), false},
      {t.file("NPtext.so"), false},
      {t.file("missing.so"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsConflictingPlugin(c.path), c.conflicting) << c.path;
}

TEST(PluginInfo, LinesOfTheDescription) {
  PluginInfo info = ReadPluginInfoFile(TW_NP_MIDI);
  EXPECT_TRUE(info.exportsMimeDescription);
  const std::string text = "audio/midi:mid,midi:MIDI file;audio/x-midi:mid,midi:MIDI file;";
  EXPECT_EQ(info.mimeDescription, text);
  // The description is turned from entries into columns, joined by a bar. The text has 30 + 32 =
  // 62 bytes, so the first line says 62, and the closing semicolon adds no empty third entry.
  EXPECT_EQ(PluginVersionLines(info),
            (std::vector<std::string>{"FileVersionInfoSize=" + std::to_string(text.size()),
                                      "MIMEType=audio/midi|audio/x-midi", "FileExtents=mid,midi|mid,midi",
                                      "FileOpenName=MIDI file|MIDI file"}));
  EXPECT_EQ(PluginVersionLines(ReadPluginInfoFile(TW_NP_NOMIME)),
            std::vector<std::string>{"No FileVersionInfo found"});
}

TEST(PluginInfo, DescriptionForm) {
  // An entry needs a type with exactly one slash, and two colons. The extensions may be empty but
  // hold no space, and the last semicolon is optional.
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"audio/midi:mid,midi:MIDI", true}, {"audio/midi::MIDI;", true}, {"a/b:c:d;e/f:g,h:i", true},
      {"audio/midi:mid", false},          {"midi:mid:MIDI", false},    {"audio/midi:m d:MIDI", false},
      {"", false},                        {";", false},                {"a/b/c:d:e", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsMimeDescription(c.text), c.ok) << c.text;
}

TEST(PluginInfo, AFileThatClaimsEndlessSymbolsIsReadWithinItsBudget) {
  const testing::ClaimingElf image = testing::MakeClaimingElf(4096, uint64_t{1} << 20);
  uint64_t reads = 0;
  const uint64_t giveUp = uint64_t{1} << 24;  // ends the test either way; a sound reader stays far below
  const ByteReader read = [&](uint64_t offset, size_t n, void* out) {
    if (++reads > giveUp) return false;
    auto* p = static_cast<char*>(out);
    // Bytes past the stored head read as zero, so the image can claim any size without taking up
    // memory.
    for (size_t i = 0; i < n; ++i) p[i] = offset + i < image.head.size() ? image.head[offset + i] : '\0';
    return true;
  };
  const PluginInfo info = ReadPluginInfo(read, image.size);
  EXPECT_FALSE(info.exportsMimeDescription);
  // The bound is 1048576 + 32768 = 1081344 calls, well below the 16777216 at which the callback
  // gives up.
  EXPECT_LT(reads, (uint64_t{1} << 20) + 4096 * 8);
}

TEST(PluginInfo, ReadingNeverRunsThePluginsCode) {
  ::unlink(TW_NP_MARKER);
  TempDir t;
  // Loading a library runs its constructors. The right verdict together with an absent marker
  // shows that the description was read from the file alone.
  EXPECT_TRUE(IsConflictingPlugin(Place(t, TW_NP_CTOR, "NPctor.so")));
  EXPECT_FALSE(FileExists(TW_NP_MARKER));
}

}  // namespace
}  // namespace tw
