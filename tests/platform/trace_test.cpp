#include "platform/trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "temp_dir.h"

namespace tw {
namespace {

// Every byte an event carried can be read back, and nothing in a detail starts a new line for any
// reader: not a line feed or carriage return, nor the breaks that some readers also take for the
// end of a line (vertical tab, form feed, the file and group separators, NEL, U+2028 and U+2029).
TEST(EventLog, ControlCharactersAreEscaped) {
  const struct {
    std::string detail, logged;
  } cases[] = {
      {"1 P\n/tmp/x", "1 P\\n/tmp/x"},
      {"a\rb\tc", "a\\rb\\tc"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x0b\x0c\x1c\x1d\x1e\x1f\x7f", "\\x0b\\x0c\\x1c\\x1d\\x1e\\x1f\\x7f"},
      {"back\\slash\\n", "back\\\\slash\\\\n"},  // a written "\n" stays apart from a line feed
      {"nel\xC2\x85 ls\xE2\x80\xA8 ps\xE2\x80\xA9", "nel\\u0085 ls\\u2028 ps\\u2029"},
      {"caf\xC3\xA9 \xE2\x80\x94 [1].mid", "caf\xC3\xA9 \xE2\x80\x94 [1].mid"},  // text is left as it is
      {"cut \xC2", "cut \xC2"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TraceEscape(c.detail), c.logged) << c.logged;
}

TEST(EventLog, OneEventIsOneLine) {
  testing::TempDir dir;
  const std::string log = dir.file("trace.log");
  ::setenv("TUNEWRIGHT_TRACE", log.c_str(), 1);
  Trace("request", "1 P\n/tmp/x\r\n");
  Trace("request", "2 Z/ok.mid");
  std::istringstream in(testing::ReadBytes(log));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << testing::ReadBytes(log);
  EXPECT_NE(lines[0].find(" request 1 P\\n/tmp/x\\r\\n"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" request 2 Z/ok.mid"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace tw
