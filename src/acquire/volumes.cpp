// Mounted volumes in place of drive letters, read from /proc/self/mountinfo.
#include <sys/statvfs.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "acquire/localimport.h"
#include "platform/fileio.h"

namespace tw {

namespace {

constexpr size_t kMaxMountInfoBytes = 4 * 1024 * 1024;

// File systems that live on a disk (or a disk image); the others (proc, sysfs, tmpfs, cgroup, network
// shares...) are no drives.
bool IsDiskFileSystem(const std::string& type) {
  static const std::set<std::string> kDisk = {"ext2",  "ext3",     "ext4",    "xfs",     "btrfs", "f2fs",
                                              "jfs",   "reiserfs", "zfs",     "vfat",    "exfat", "ntfs",
                                              "ntfs3", "fuseblk",  "hfsplus", "iso9660", "udf",   "msdos"};
  return kDisk.count(type) > 0;
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as three-digit octal escapes.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

bool UnderMediaFolder(const std::string& mountPoint) {
  for (const char* folder : {"/media/", "/run/media/", "/mnt/"}) {
    if (mountPoint.rfind(folder, 0) == 0) return true;
  }
  return false;
}

}  // namespace

std::vector<MountedVolume> ParseMountInfo(std::string_view text) {
  std::vector<MountedVolume> out;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    // id, parent, device, root, mount point, options, optional fields, "-", type, source.
    if (fields.size() < 10 || dash == fields.end() || dash - fields.begin() < 6 || fields.end() - dash < 3)
      continue;
    out.push_back({Unescape(fields[4]), *(dash + 1), Unescape(*(dash + 2))});
  }
  return out;
}

std::vector<MountedVolume> DriveVolumes(const std::vector<MountedVolume>& mounts) {
  std::vector<MountedVolume> out;
  std::set<std::string> seen;
  for (const MountedVolume& m : mounts) {
    const bool root = m.mountPoint == "/";
    if (!root && !IsDiskFileSystem(m.fsType)) continue;
    if (!seen.insert(m.mountPoint).second) continue;
    out.push_back(m);
  }
  if (!seen.count("/")) out.push_back({"/", "", ""});
  std::sort(out.begin(), out.end(),
            [](const MountedVolume& a, const MountedVolume& b) { return a.mountPoint < b.mountPoint; });
  return out;
}

std::vector<MountedVolume> ReadDriveVolumes() {
  std::string text;
  ReadFileCapped("/proc/self/mountinfo", kMaxMountInfoBytes, text);
  return DriveVolumes(ParseMountInfo(text));
}

bool IsFixedVolume(const MountedVolume& volume) {
  if (volume.mountPoint == "/") return true;
  return IsDiskFileSystem(volume.fsType) && !UnderMediaFolder(volume.mountPoint);
}

std::string VolumeOfPath(const std::vector<MountedVolume>& volumes, const std::string& path) {
  std::string best = "/";
  for (const MountedVolume& v : volumes) {
    const std::string& m = v.mountPoint;
    const bool inside = path == m || (path.rfind(m, 0) == 0 && (m.back() == '/' || path[m.size()] == '/'));
    if (inside && m.size() > best.size()) best = m;
  }
  return best;
}

bool IsDriveReady(const std::string& mountPoint) {
  struct statvfs st;
  return ::statvfs(mountPoint.c_str(), &st) == 0;
}

}  // namespace tw
