#include "app/handover.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace tw {
namespace {

using testing::TempDir;

TEST(RequestsFromArguments, JoinsLettersAndMakesPathsAbsolute) {
  TempDir dir;
  testing::WriteBytes(dir.file("here.mid"), "MThd");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> requests;
  };
  const std::string cwd = dir.path();
  const Case cases[] = {
      {{"P", "/m/a b.mid"}, {"P/m/a b.mid"}},
      {{"Z", "rel/x.mid", "M", "/y.mid"}, {"Z" + cwd + "/rel/x.mid", "M/y.mid"}},
      {{"here.mid"}, {cwd + "/here.mid"}},  // a plain relative file
      {{"X"}, {"X"}},                       // not a path: as given
      {{"NV/tmp/f.mid[http://h/f.mid"}, {"NV/tmp/f.mid[http://h/f.mid"}},
      {{"/a\nb.mid", "/c[d.mid"}, {"/a\nb.mid", "/c[d.mid"}},  // each argument its own field
      {{"/one.mid", "", "/lost.mid"}, {"/one.mid"}},           // counted up to the first empty argument
      {{"P"}, {"P"}},                                          // a lone letter at the end stays alone
      {{}, {}},
  };
  for (const auto& c : cases) {
    const CommandLineRequests r = RequestsFromArguments(c.args, cwd);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.requests, c.requests);
  }
}

TEST(RequestsFromArguments, RefusesWhatCannotTravel) {
  const std::vector<std::string> many(kMaxHandOverRequests + 1, "/x.mid");
  EXPECT_FALSE(RequestsFromArguments(many, "/").ok());
  const std::vector<std::string> huge{"/" + std::string(kMaxHandOverBytes, 'a')};
  const CommandLineRequests r = RequestsFromArguments(huge, "/");
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error.find("too long"), std::string::npos);
  EXPECT_TRUE(r.requests.empty());
  // Far above the old 255-character limit is fine.
  EXPECT_TRUE(RequestsFromArguments({"/" + std::string(4000, 'b')}, "/").ok());
}

}  // namespace
}  // namespace tw
