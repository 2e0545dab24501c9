// A large library in the running program: once started, the all-tunes panel, the tabs, the albums
// and the first row are those of the files.
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>
#include <tuple>

#include "large_library.h"
#include "program_harness.h"

namespace tw {
namespace {

using testing::LargeLibrary;
using testing::ProgramHarness;

std::string Upper(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

TEST(LargeLibraryStart, ShowsTheCountsAndTheFirstRowOfTheFiles) {
  ProgramHarness h;
  ASSERT_TRUE(ForceDirectories(h.home));
  LargeLibrary spec;
  spec.tunes = 20000;
  testing::WriteLargeLibrary(h.home + "/", spec, h.rootPath());
  testing::WriteBytes(h.home + "/Tunewright.ini", "[Setup]\r\nFullScanDone=1\r\nRemindToScan=0\r\n");
  const pid_t pid = h.Start({});
  ASSERT_TRUE(h.WaitForEvent("startup-done", 1, 120000)) << h.Stderr(pid);
  const auto shown = h.Events("library");
  h.Signal(pid, SIGKILL);
  h.Wait(pid);
  ASSERT_EQ(shown.size(), 1u);

  // The all-tunes grid opens sorted by category, then artist (last, first name), then title,
  // letters compared without case; of equal rows the one stored first.
  int least = 1;
  const auto sortKey = [&](int key) {
    const int artist = 1 + key % spec.artists;
    return std::make_tuple(Upper(testing::LargeCategoryName(testing::LargeCategoryOf(key, spec))),
                           Upper("Last" + std::to_string(artist)), Upper("First" + std::to_string(artist)),
                           Upper(testing::LargeTitle(key)));
  };
  for (int key = 2; key <= spec.tunes; ++key)
    if (sortKey(key) < sortKey(least)) least = key;
  const int artist = 1 + least % spec.artists;

  std::vector<std::string> fields;
  std::stringstream in(shown[0].detail);
  for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
  ASSERT_EQ(fields.size(), 6u) << shown[0].detail;
  EXPECT_EQ(fields[0].rfind("20000 titles  ---  ", 0), 0u) << fields[0];
  EXPECT_EQ(fields[1], std::to_string(1 + spec.categories));  // ALL and one tab per category
  EXPECT_EQ(fields[2], std::to_string(spec.albums));
  EXPECT_EQ(fields[3], testing::LargeCategoryName(testing::LargeCategoryOf(least, spec)));
  EXPECT_EQ(fields[4], "First" + std::to_string(artist) + " Last" + std::to_string(artist));
  EXPECT_EQ(fields[5], testing::LargeTitle(least));
}

}  // namespace
}  // namespace tw
