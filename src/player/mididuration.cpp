/*
 * Classifies a file by its first four bytes, and finds a playing time by loading the data into
 * TMidiData and walking it with TMidiPosition. Both GetMidiDuration overloads end in
 * DurationSeconds, and separate try blocks keep a failed load (-1) apart from a failed walk (0).
 */
#include "player/mididuration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "player/midifile.h"
#include "player/midiposition.h"

namespace tw {

namespace {

// Walks a loaded file; 0 when the walk fails.
int DurationSeconds(const TMidiData& data) {
  try {
    TMidiPosition position;
    position.SetMidiData(&data);
    // Integer division drops the remainder, so 2999 ms gives 2; the cap below keeps the cast to
    // int in range.
    const int64_t seconds = position.GetDurationMs() / 1000;
    return static_cast<int>(std::min<int64_t>(seconds, std::numeric_limits<int>::max()));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

int GetMidiFileKind(const std::string& fileName, int64_t& size) {
  size = 0;
  // Non-blocking, so that a FIFO given as a tune cannot hang the caller; only regular files count.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  // Set before the four bytes are read, so a file of 3 bytes returns -1 with size 3.
  size = st.st_size;
  char head[4];
  size_t got = 0;
  // read may return fewer bytes than asked, so the loop collects until four are there or the file
  // ends.
  while (got < sizeof head) {
    const ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got < sizeof head) return -1;
  if (std::memcmp(head, "MThd", 4) == 0) return 1;
  if (std::memcmp(head, "RIFF", 4) == 0) return 2;
  return 0;
}

int GetMidiDuration(const std::string& fileName) {
  TMidiData data;
  data.SetFileName(fileName);
  try {
    data.SetActive(true);
  } catch (const std::exception&) {
    return -1;
  }
  return DurationSeconds(data);
}

int GetMidiDuration(const uint8_t* data, size_t size) {
  TMidiData midi;
  try {
    midi.LoadFromMemory(data, size);
  } catch (const std::exception&) {
    return -1;
  }
  return DurationSeconds(midi);
}

}  // namespace tw
