/*
 * Tests FixedVolumes on mount tables written as text in the form of Linux's mountinfo, so no real
 * mount is read. Line builds one record, a test joins records and passes them with a callback that
 * tells whether a volume is removable, and MountPoints cuts the answer down to paths for
 * comparison. The first test mixes volumes to keep with ones to drop; the second passes {} in
 * place of the callback.
 */
#include "acquire/volumes.h"

#include <gtest/gtest.h>

#include <map>

namespace tw {
namespace {

std::string Line(int id, const std::string& device, const std::string& root, const std::string& mountPoint,
                 const std::string& type, const std::string& source) {
  return std::to_string(id) + " 1 " + device + " " + root + " " + mountPoint + " rw,relatime shared:1 - " +
         type + " " + source + " rw\n";
}

std::vector<std::string> MountPoints(const std::vector<MountedVolume>& volumes) {
  std::vector<std::string> out;
  for (const MountedVolume& v : volumes) out.push_back(v.mountPoint);
  return out;
}

TEST(FixedVolumes, KeepsLocalDisksOnceAndDropsTheRest) {
  const std::string text =
      Line(20, "8:1", "/", "/", "ext4", "/dev/sda1") + Line(21, "8:2", "/", "/home", "xfs", "/dev/sda2") +
      Line(22, "8:3", "/", "/boot/efi", "vfat", "/dev/sda3") +
      Line(23, "0:30", "/", "/tmp", "tmpfs", "tmpfs") +
      Line(24, "7:0", "/", "/snap/core/1", "squashfs", "/dev/loop0") +
      Line(25, "0:50", "/", "/net/share", "nfs", "server:/share") +
      Line(26, "0:51", "/", "/remote", "fuse.sshfs", "me@host:") +
      Line(27, "8:2", "/user/music", "/srv/music", "xfs", "/dev/sda2") +  // a subtree bound elsewhere
      Line(28, "0:40", "/@", "/data", "btrfs", "/dev/sdb1") +
      Line(29, "0:40", "/@home", "/data/home", "btrfs", "/dev/sdb1") +
      Line(30, "8:5", "/", "/mnt/a", "ext4", "/dev/sda5") +
      Line(31, "8:5", "/", "/mnt/b", "ext4", "/dev/sda5") +  // the same device again
      Line(32, "8:17", "/", "/media/me/STICK", "vfat", "/dev/sdc1") +
      Line(33, "8:33", "/", "/mnt/usbdisk", "ext4", "/dev/sdd1") +  // its disk is removable
      Line(34, "11:0", "/", "/cdrom", "iso9660", "/dev/sr0") +
      Line(35, "8:6", "/", "/mnt/my\\040disk", "ext4", "/dev/sda6") + "garbled line without fields\n" +
      "36 1 8:7 / relative rw - ext4 /dev/sda7 rw\n";
  // 8:17 is listed as not removable, yet /media/me/STICK is absent from the expected result, so a
  // volume can be dropped on other grounds than this lookup.
  const std::map<std::string, bool> removable = {{"8:33", true}, {"8:17", false}};
  const auto lookup = [&](const MountedVolume& v) {
    const auto it = removable.find(v.device);
    return it != removable.end() && it->second;
  };
  const auto fixed = FixedVolumes(text, lookup);
  // The order is by mount point, not by place in the text, and the escape \040 has become a blank.
  EXPECT_EQ(MountPoints(fixed), (std::vector<std::string>{"/", "/boot/efi", "/data", "/data/home", "/home",
                                                          "/mnt/a", "/mnt/my disk"}));
  ASSERT_EQ(fixed.size(), 7u);
  // Index 2 is /data. It and /data/home share device 0:40 and are both kept, while 8:5, mounted
  // twice with root /, gives only /mnt/a.
  EXPECT_EQ(fixed[2].root, "/@");
  EXPECT_EQ(fixed[2].device, "0:40");
}

TEST(FixedVolumes, RootOfAnyTypeButNothingUnlisted) {
  EXPECT_EQ(MountPoints(FixedVolumes(Line(1, "0:60", "/", "/", "overlay", "overlay"), {})),
            std::vector<std::string>{"/"});
  EXPECT_TRUE(FixedVolumes(Line(1, "0:30", "/", "/tmp", "tmpfs", "tmpfs"), {}).empty());
  EXPECT_TRUE(FixedVolumes("", {}).empty());
}

}  // namespace
}  // namespace tw
