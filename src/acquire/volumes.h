#pragma once
// Mounted volumes, the Linux counterpart of drive letters: the drive box offers them, the system
// scan searches the fixed ones.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct MountedVolume {
  std::string mountPoint;
  std::string fsType;
  std::string source;
  std::string device;  // "MAJOR:MINOR" as mountinfo gives it
  std::string root;    // the folder of the device's file system mounted here ("/" for all of it)
};

// /proc/self/mountinfo, or the file TUNEWRIGHT_MOUNTINFO names (so that fixture volumes can stand in).
std::string MountInfoPath();
// The text of that file (empty when it cannot be read).
std::string ReadMountInfoText();

// The entries of mountinfo text (octal escapes such as "\040" decoded). Lines that do not have the
// form of an entry are skipped.
std::vector<MountedVolume> ParseMountInfo(std::string_view text);
// The volumes the drive box offers: "/" and every mount of a disk file system, sorted, each once.
std::vector<MountedVolume> DriveVolumes(const std::vector<MountedVolume>& mounts);
std::vector<MountedVolume> ReadDriveVolumes();
// A volume under the removable-media folders, or not a disk file system, counts as not fixed.
bool IsFixedVolume(const MountedVolume& volume);
// The volume that holds path: the longest mount point that is a prefix of it.
std::string VolumeOfPath(const std::vector<MountedVolume>& volumes, const std::string& path);
// True when the volume answers a free-space query.
bool IsDriveReady(const std::string& mountPoint);

// True when the volume's disk says it is removable. Only a clear "1" counts: a device the system
// cannot tell about (a file system without a block device of its own) is taken as fixed.
using RemovableLookup = std::function<bool(const MountedVolume& volume)>;
// Reads /sys/dev/block/MAJ:MIN/removable, for a partition its disk's.
bool SysfsRemovable(const MountedVolume& volume);

// The fixed disks, the drives the system scan searches, sorted by mount point: "/" when listed, of
// any type, and every mount of a disk file system (not a CD or DVD) on a disk that is not removable,
// outside /media/ and /run/media/. A place where a device is mounted a second time, or where a
// folder of a device already kept is bound, is left out: its files are searched once, where the
// device's wider root is mounted.
std::vector<MountedVolume> FixedVolumes(std::string_view mountInfo, const RemovableLookup& removable);

}  // namespace tw
