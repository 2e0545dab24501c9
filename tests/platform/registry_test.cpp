/*
 * Checks a registry that lives in one text file, with each test pointing a Registry at a path in
 * its own temporary directory. Writes go through one object and are read back through that object
 * or a new one on the same path, so the file rather than the object has to carry the state. That
 * is also what lets several threads, each with its own object, add to the same registry.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <thread>

#include "temp_dir.h"

namespace tw {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(Registry, ValuesKeysAndCase) {
  TempDir dir;
  Registry reg(dir.file("cfg/registry"));
  const std::string cls = "HKEY_CLASSES_ROOT\\Tunewright.Document";
  ASSERT_TRUE(reg.WriteString(cls, "", "MIDI music file"));
  ASSERT_TRUE(reg.WriteString(cls + "\\shell\\open\\command", "", "\"/usr/bin/tunewright\" P \"%1\""));
  // The root in lower case and the trailing backslash here, and the doubled backslash and
  // lower-case value name in the read below, must all lead to the same key and value.
  ASSERT_TRUE(reg.WriteDWord("hkey_current_user\\Software\\X\\", "Count", 7));
  EXPECT_EQ(reg.ReadString("HKEY_CLASSES_ROOT\\TUNEWRIGHT.document", ""), "MIDI music file");
  EXPECT_EQ(reg.ReadString(cls + "\\shell\\OPEN\\command", ""), "\"/usr/bin/tunewright\" P \"%1\"");
  EXPECT_EQ(reg.Read("HKEY_CURRENT_USER\\\\Software\\X", "count")->number, 7u);
  EXPECT_TRUE(reg.KeyExists(cls + "\\shell"));  // parents are made
  EXPECT_EQ(reg.SubKeys(cls), (std::vector<std::string>{"shell"}));
  EXPECT_FALSE(reg.WriteString("HKEY_NOWHERE\\x", "", "v"));

  // Deleting a key takes its whole subtree along, but keys under another root stay.
  ASSERT_TRUE(reg.DeleteKey(cls));
  EXPECT_FALSE(reg.KeyExists(cls + "\\shell\\open\\command"));
  EXPECT_TRUE(reg.KeyExists("HKEY_CURRENT_USER\\Software\\X"));
  ASSERT_TRUE(reg.DeleteValue("HKEY_CURRENT_USER\\Software\\X", "Count"));
  EXPECT_TRUE(reg.ValueNames("HKEY_CURRENT_USER\\Software\\X").empty());
}

TEST(Registry, OddTextSurvivesAndDamageIsNeverOverwritten) {
  TempDir dir;
  const std::string path = dir.file("registry");
  Registry reg(path);
  const std::string odd = "tab\there\nline\\back";
  ASSERT_TRUE(reg.WriteString("HKEY_CURRENT_USER\\A\tB", "n\nm", odd));
  EXPECT_EQ(Registry(path).ReadString("HKEY_CURRENT_USER\\A\tB", "n\nm"), odd);

  // A record that cannot be read makes the write fail, and the file must keep its bytes: saving
  // what could be parsed would drop the rest.
  WriteBytes(path, "TWREG 1\nV\tHKEY_CURRENT_USER\\A\tx\tQ\t1\n");
  std::string error;
  EXPECT_FALSE(reg.WriteString("HKEY_CURRENT_USER\\A", "y", "1", &error));
  EXPECT_NE(error.find("damaged"), std::string::npos);
  EXPECT_EQ(ReadBytes(path), "TWREG 1\nV\tHKEY_CURRENT_USER\\A\tx\tQ\t1\n");
}

TEST(Registry, ConcurrentWritersLoseNothing) {
  TempDir dir;
  const std::string path = dir.file("registry");
  std::vector<std::thread> writers;
  // Each thread has its own key and its own object on the shared path. A writer that saved over a
  // stale copy of the file would lose another thread's values, and one of the counts would fall
  // below 25.
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      Registry reg(path);
      for (int i = 0; i < 25; ++i)
        reg.WriteDWord("HKEY_CURRENT_USER\\T" + std::to_string(t), std::to_string(i), i);
    });
  }
  for (auto& w : writers) w.join();
  Registry reg(path);
  for (int t = 0; t < 4; ++t)
    EXPECT_EQ(reg.ValueNames("HKEY_CURRENT_USER\\T" + std::to_string(t)).size(), 25u);
}

}  // namespace
}  // namespace tw
