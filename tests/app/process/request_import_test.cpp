// Tunes handed to the running program by a second start: they reach the store files with their
// names, category, duration and checksum, and each stored blob gives back the file's bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <thread>

#include "library_fixture.h"
#include "program_harness.h"
#include "store/tunezip.h"

namespace tw {
namespace {

using testing::ProgramHarness;
using testing::ReadBytes;
using testing::WallMs;
using testing::WriteBytes;

std::string VarLen(uint32_t v) {
  std::string out(1, static_cast<char>(v & 0x7F));
  while (v >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  return out;
}

// One note held for the given seconds: 480 ticks a beat at a stated tempo of 120 beats a minute (the
// measurement's own default, without a tempo event, is slower). The pitch keeps the files apart.
std::string MidiOfSeconds(int seconds, int pitch) {
  std::string track =
      std::string("\x00\xFF\x51\x03\x07\xA1\x20\x00\x90", 9) + static_cast<char>(pitch) + '\x60';
  track += VarLen(static_cast<uint32_t>(seconds) * 960) + '\x80' + static_cast<char>(pitch) + '\x00';
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string midi("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
  midi += "MTrk";
  midi += std::string("\x00\x00\x00", 3) + static_cast<char>(track.size());
  return midi + track;
}

uint32_t ZlibCrc(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::vector<TTuneRec> LiveTunes(const std::string& dex) {
  std::vector<TTuneRec> all;
  std::vector<TTuneRec> live;
  if (!ReadRecordFile(dex, all)) return live;
  for (const auto& r : all) {
    if (r.Live) live.push_back(r);
  }
  return live;
}

struct Source {
  std::string name;
  std::string title;
  int seconds;
};

void AddThroughSecondStart(const std::string& folderName) {
  ProgramHarness h;
  ::mkdir(h.home.c_str(), 0700);
  const std::string home = h.home + "/";
  testing::WriteFixtureLibrary(home, {"Air"}, h.rootPath());
  // A settings file: no first-run questions.
  WriteBytes(home + "Tunewright.ini", "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n");
  const pid_t first = h.Start({});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(h.WaitForEvent("startup-done")) << h.Stderr(first);

  const std::string folder = h.rootPath() + "/" + folderName;
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // The last name is neither ".mid" nor ".rmi": the file is taken as MIDI by its content and keeps its
  // whole name as the title.
  const std::vector<Source> sources{{"morning_song.mid", "morning song", 2},
                                    {"Evening Tune.MID", "Evening Tune", 5},
                                    {"Finale.rmid", "Finale.rmid", 7}};
  std::vector<std::string> args;
  std::map<std::string, std::string> bytesOf;
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string path = folder + "/" + sources[i].name;
    bytesOf[path] = MidiOfSeconds(sources[i].seconds, 60 + static_cast<int>(i));
    WriteBytes(path, bytesOf[path]);
    args.insert(args.end(), {"Z", path});
  }
  const pid_t second = h.Start(args);
  EXPECT_EQ(h.Wait(second), 0) << h.Stderr(second);
  ASSERT_TRUE(h.WaitForEvent("request", 3)) << h.Stderr(first);
  // Each tune is written to the store as it is added; the end of the run must keep them.
  testing::WaitUntil([&] { return LiveTunes(home + "Music.dex").size() >= 4; }, 30000);
  h.Signal(first, SIGTERM);
  ASSERT_EQ(h.Wait(first), 0) << h.Stderr(first);

  const std::vector<TTuneRec> live = LiveTunes(home + "Music.dex");
  ASSERT_EQ(live.size(), 4u);
  const std::string dax = ReadBytes(home + "Music.dax");
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string path = folder + "/" + sources[i].name;
    const auto rec =
        std::find_if(live.begin(), live.end(), [&](const TTuneRec& r) { return r.Origin == path; });
    ASSERT_NE(rec, live.end()) << path;
    SCOPED_TRACE(path);
    EXPECT_EQ(rec->Title, sources[i].title);
    EXPECT_EQ(rec->FileType, "MIDI");
    EXPECT_EQ(rec->CategoryName, "Windows default");
    EXPECT_EQ(rec->FullName, "Unknown");
    EXPECT_EQ(rec->Seconds, sources[i].seconds);
    EXPECT_EQ(rec->FileSize, static_cast<int32_t>(bytesOf[path].size()));
    EXPECT_EQ(static_cast<uint32_t>(rec->Crc), ZlibCrc(bytesOf[path]));

    ASSERT_LE(static_cast<size_t>(rec->BlobOffset) + static_cast<size_t>(rec->BlobLength), dax.size());
    const std::string blob = h.rootPath() + "/blob" + std::to_string(i) + ".zip";
    WriteBytes(blob, dax.substr(static_cast<size_t>(rec->BlobOffset), static_cast<size_t>(rec->BlobLength)));
    const std::string out = h.rootPath() + "/out" + std::to_string(i);
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    std::string message;
    std::string extracted;
    ASSERT_TRUE(UnzipSingleFile(blob, out, message, extracted)) << message;
    EXPECT_EQ(ReadBytes(extracted), bytesOf[path]);
  }
}

TEST(RequestImport, ZipRequestsFromASecondStartReachTheStore) {
  AddThroughSecondStart("tunes");
}

TEST(RequestImport, PathsWithBlanksAndBracketsAreTakenWhole) {
  AddThroughSecondStart("my tunes [new] ");
}

// A tune of about n bytes that does not pack much smaller: system-exclusive messages of scattered data
// bytes, 4 KiB each.
std::string LargeMidi(size_t n, uint32_t seed) {
  std::string track;
  for (size_t done = 0; done < n; done += 4096) {
    std::string data;
    for (size_t i = 0; i < 4096; ++i) {
      seed = seed * 1103515245u + 12345u;
      data += static_cast<char>((seed >> 16) & 0x7F);
    }
    track += std::string("\x00\xF0", 2) + VarLen(static_cast<uint32_t>(data.size() + 1)) + data + '\xF7';
  }
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string midi("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk", 18);
  for (int shift : {24, 16, 8, 0}) midi += static_cast<char>((track.size() >> shift) & 0xFF);
  return midi + track;
}

// The running program may not write files larger than a limit (ulimit -f) that a large tune's blob
// passes: each such request fails with the system's reason, the user is told once per hand-over, each
// failure is logged, and the program goes on (a small tune of the same hand-over is stored).
TEST(RequestImport, AWriteTheSystemRefusesIsToldOncePerHandOver) {
  ProgramHarness h;
  ::mkdir(h.home.c_str(), 0700);
  const std::string home = h.home + "/";
  testing::WriteFixtureLibrary(home, {"Air"}, h.rootPath());
  WriteBytes(home + "Tunewright.ini", "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=800\r\nHeight=560\r\n");
  const pid_t first = h.Start({"--fsize=40000", "--", h.program}, "/", "/usr/bin/prlimit");
  ASSERT_GT(first, 0);
  ASSERT_TRUE(h.WaitForEvent("startup-done")) << h.Stderr(first);

  const std::string in = h.rootPath() + "/in/";
  ASSERT_EQ(::mkdir(in.c_str(), 0700), 0);
  const std::vector<std::string> large = {in + "large1.mid", in + "large2.mid", in + "large3.mid"};
  for (size_t i = 0; i < large.size(); ++i) WriteBytes(large[i], LargeMidi(64 * 1024, static_cast<uint32_t>(i + 1)));
  WriteBytes(in + "small.mid", MidiOfSeconds(2, 60));
  WriteBytes(in + "notes.mid", "words, not a tune");
  EXPECT_EQ(h.Run({"Z", large[0], "Z", in + "notes.mid", "Z", in + "small.mid", "P", large[1]}), 0);
  ASSERT_TRUE(h.WaitForEvent("request-failed", 2)) << h.Stderr(first) << ReadBytes(h.trace);
  EXPECT_EQ(h.Run({"Z", large[2]}), 0);
  ASSERT_TRUE(h.WaitForEvent("request-failed", 3)) << h.Stderr(first);
  ASSERT_TRUE(h.Running(first)) << "ended by the size limit";

  const auto failed = h.Events("request-failed");
  const std::vector<std::string> expected = {large[0], large[1], large[2]};
  for (size_t i = 0; i < failed.size(); ++i) {
    EXPECT_EQ(failed[i].detail.rfind(expected[i] + ": ", 0), 0u) << failed[i].detail;
    EXPECT_NE(failed[i].detail.find("File too large"), std::string::npos) << failed[i].detail;
  }
  const std::vector<std::string> boxes = h.DialogLines();
  ASSERT_EQ(boxes.size(), 2u);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const std::string& file = i == 0 ? large[0] : large[2];
    EXPECT_EQ(boxes[i].rfind("1|4|0|Could not add " + file + " to the library:\\n", 0), 0u) << boxes[i];
    EXPECT_NE(boxes[i].find("File too large"), std::string::npos) << boxes[i];
  }
  testing::WaitUntil([&] { return LiveTunes(home + "Music.dex").size() >= 2; }, 30000);
  h.Signal(first, SIGTERM);
  ASSERT_EQ(h.Wait(first), 0) << h.Stderr(first);
  const std::vector<TTuneRec> live = LiveTunes(home + "Music.dex");
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[1].Origin, in + "small.mid");
}

}  // namespace
}  // namespace tw
