// Mounted volumes in place of drive letters, read from /proc/self/mountinfo.
#include "acquire/volumes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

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

// Optical discs are never fixed, whatever their drive says.
bool IsDiscFileSystem(const std::string& type) {
  return type == "iso9660" || type == "udf";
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

bool UnderFolder(const std::string& path, std::initializer_list<const char*> folders) {
  for (const char* folder : folders) {
    if (path.rfind(folder, 0) == 0) return true;
  }
  return false;
}

bool UnderMediaFolder(const std::string& mountPoint) {
  return UnderFolder(mountPoint, {"/media/", "/run/media/", "/mnt/"});
}

// True when folder is root itself or lies inside it.
bool WithinRoot(const std::string& folder, const std::string& root) {
  if (root == "/" || folder == root) return true;
  return folder.rfind(root, 0) == 0 && folder.size() > root.size() && folder[root.size()] == '/';
}

// 1, 0, or -1 when the file says nothing.
int ReadRemovableFlag(const std::string& deviceFolder) {
  std::string text;
  if (!ReadFileCapped(deviceFolder + "/removable", 16, text) || text.empty()) return -1;
  return text[0] == '1' ? 1 : 0;
}

}  // namespace

std::string MountInfoPath() {
  const char* seam = std::getenv("TUNEWRIGHT_MOUNTINFO");
  return seam && *seam ? std::string(seam) : std::string("/proc/self/mountinfo");
}

std::string ReadMountInfoText() {
  std::string text;
  if (!ReadFileCapped(MountInfoPath(), kMaxMountInfoBytes, text)) text.clear();
  return text;
}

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
    MountedVolume v{Unescape(fields[4]), *(dash + 1), Unescape(*(dash + 2)), fields[2], Unescape(fields[3])};
    if (v.mountPoint.empty() || v.mountPoint.front() != '/' || v.device.find(':') == std::string::npos)
      continue;
    out.push_back(std::move(v));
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
  if (!seen.count("/")) out.push_back({"/", "", "", "", "/"});
  std::sort(out.begin(), out.end(),
            [](const MountedVolume& a, const MountedVolume& b) { return a.mountPoint < b.mountPoint; });
  return out;
}

std::vector<MountedVolume> ReadDriveVolumes() {
  return DriveVolumes(ParseMountInfo(ReadMountInfoText()));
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

bool SysfsRemovable(const MountedVolume& volume) {
  std::string device = volume.device;
  // File systems such as btrfs show an anonymous device; their source names the block device.
  if (device.rfind("0:", 0) == 0 && volume.source.rfind("/dev/", 0) == 0) {
    struct stat st;
    if (::stat(volume.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
      device = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  }
  const std::string folder = "/sys/dev/block/" + device;
  int flag = ReadRemovableFlag(folder);
  // A partition has no flag of its own; its disk is the folder above it.
  if (flag < 0) flag = ReadRemovableFlag(folder + "/..");
  return flag == 1;
}

std::vector<MountedVolume> FixedVolumes(std::string_view mountInfo, const RemovableLookup& removable) {
  const std::vector<MountedVolume> mounts = ParseMountInfo(mountInfo);
  std::vector<const MountedVolume*> candidates;
  for (const MountedVolume& m : mounts) {
    if (m.mountPoint != "/") {
      if (!IsDiskFileSystem(m.fsType) || IsDiscFileSystem(m.fsType)) continue;
      if (UnderFolder(m.mountPoint, {"/media/", "/run/media/"})) continue;
      if (removable && removable(m)) continue;
    }
    candidates.push_back(&m);
  }
  // The widest root of each device is kept first ("/" before "/home/x"); on equal roots the mount
  // listed first.
  std::stable_sort(candidates.begin(), candidates.end(), [](const MountedVolume* a, const MountedVolume* b) {
    return a->root.size() < b->root.size();
  });
  std::vector<MountedVolume> out;
  std::set<std::string> seenMountPoints;
  for (const MountedVolume* m : candidates) {
    const bool covered = std::any_of(out.begin(), out.end(), [&](const MountedVolume& kept) {
      return kept.device == m->device && WithinRoot(m->root, kept.root);
    });
    if (covered || !seenMountPoints.insert(m->mountPoint).second) continue;
    out.push_back(*m);
  }
  std::sort(out.begin(), out.end(),
            [](const MountedVolume& a, const MountedVolume& b) { return a.mountPoint < b.mountPoint; });
  return out;
}

}  // namespace tw
