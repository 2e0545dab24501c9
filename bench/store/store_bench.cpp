// Times the tune store on a generated library: 100,000 tunes with blobs of 2 to 60 KB (spread on a
// log scale), 30% of the slots deleted, records with field lengths as real libraries have them.
//   bench_store [folder] [tunes]
// Figures: Open (with both indexes) and its peak memory against the record file's size; 10,000
// FindByOrigin calls; Pack against what it does by other means, in alternating rounds: copying
// "Music.dax" with `cp`, flushing the copy with `sync` and removing the old file with `rm` (the pack
// copies the live blobs, flushes them and renames the new files over the old ones, which releases
// them). Each round packs a fresh copy. The folder is removed at the end. The page cache is warm
// for every measurement.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "store/records.h"
#include "store/tmydb.h"

namespace {

using Clock = std::chrono::steady_clock;

// The pack copies only the live blobs, then does what the peer does (a flush, the old file
// released) plus the new record file and the renames: no slower than the peer.
constexpr double kPackTarget = 1.0;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A value of /proc/self/status in kB.
long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t len = std::strlen(field);
  while (std::getline(in, line)) {
    if (line.compare(0, len, field) == 0) return std::strtol(line.c_str() + len + 1, nullptr, 10);
  }
  return -1;
}

const char* const kWords[] = {"Moonlight", "Sonata", "Blue", "River", "Night", "Dance", "Waltz", "Prelude",
                              "Summer", "Rain", "Fugue", "Theme", "Love", "Song", "March", "Nocturne",
                              "Etude", "Rhapsody", "Swing", "Groove", "Minor", "Major", "Opus", "Suite"};
const char* const kCategories[] = {"Classical", "Jazz", "Rock", "Pop", "Film themes", "Folk", "Games", "Blues"};

std::string Words(std::mt19937& rng, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += kWords[rng() % std::size(kWords)];
  }
  return out;
}

std::string OriginOf(int32_t key) {
  return "/home/user/Music/MIDI collection/" + std::string(kCategories[key % 8]) + "/Artist " +
         std::to_string(key % 977) + "/tune " + std::to_string(key) + ".mid";
}

struct Generated {
  std::vector<int32_t> liveKeys;
  std::vector<int32_t> deletedKeys;
  uint64_t dexBytes = 0;
  uint64_t daxBytes = 0;
};

Generated Generate(const std::string& folder, int32_t tunes) {
  std::mt19937 rng(20240611);
  Generated g;
  std::vector<char> noise(1 << 20);
  for (char& c : noise) c = static_cast<char>(rng());
  std::FILE* dex = std::fopen((folder + "/Music.dex").c_str(), "wb");
  std::FILE* dax = std::fopen((folder + "/Music.dax").c_str(), "wb");
  if (!dex || !dax) {
    std::perror("cannot create the store files");
    std::exit(2);
  }
  uint8_t bytes[tw::kTuneRecSize];
  int64_t offset = 0;
  // File sizes spread evenly on a log scale from 2 KB to 60 KB (mean about 17 KB): offsets in the
  // records are signed 32-bit, so "Music.dax" cannot pass 2 GiB, which evenly spread sizes
  // (mean 31 KB) would for 100,000 tunes.
  std::uniform_real_distribution<double> sizes(std::log(2048.0), std::log(60.0 * 1024));
  for (int32_t key = 1; key <= tunes; ++key) {
    const auto length = static_cast<int32_t>(std::exp(sizes(rng)));
    tw::TTuneRec r;
    r.FileType = rng() % 10 ? "MIDI" : "RMI";
    r.Live = rng() % 100 >= 30;
    r.SlotNo = key;
    r.BlobOffset = static_cast<int32_t>(offset);
    r.BlobLength = length;
    r.CategoryKey = key % 8 + 1;
    r.CategoryName = kCategories[key % 8];
    r.ArtistKey = key % 977 + 1;
    r.FirstName = "First" + std::to_string(key % 977);
    r.LastName = "Artist " + std::to_string(key % 977);
    r.FullName = tw::MakeFullName(r.FirstName, r.LastName);
    r.TuneKey = key;
    r.Seconds = static_cast<int32_t>(30 + rng() % 400);
    r.DurationText = "3:20";
    r.FileSize = length * 3;
    r.Title = Words(rng, 2 + static_cast<int>(rng() % 5));
    r.Origin = OriginOf(key);
    r.DateStamp = 38000.5;
    r.DateObtained = 45000.25;
    tw::Encode(r, bytes);
    std::fwrite(bytes, 1, sizeof bytes, dex);
    for (int32_t left = length; left > 0;) {
      const size_t from = rng() % (noise.size() / 2);
      const size_t n = std::min<size_t>(static_cast<size_t>(left), noise.size() / 2);
      std::fwrite(noise.data() + from, 1, n, dax);
      left -= static_cast<int32_t>(n);
    }
    offset += length;
    if (offset > INT32_MAX) {
      std::fprintf(stderr, "the data file would pass 2 GiB\n");
      std::exit(2);
    }
    (r.Live ? g.liveKeys : g.deletedKeys).push_back(key);
  }
  std::fclose(dex);
  std::fclose(dax);
  g.dexBytes = static_cast<uint64_t>(tunes) * tw::kTuneRecSize;
  g.daxBytes = static_cast<uint64_t>(offset);
  return g;
}

struct OpenFigures {
  double ms = 0;
  double peakKb = 0;
  double lookupsMs = 0;
  int found = 0;
};

// In a child process, so that the peak memory is the store's alone.
OpenFigures MeasureInChild(const std::string& folder, const Generated& g) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(2);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    OpenFigures f;
    const long before = StatusKb("VmRSS:");
    {
      std::ofstream reset("/proc/self/clear_refs");
      reset << "5";  // restarts the peak at the current size
    }
    const auto start = Clock::now();
    tw::TMyDB db;
    db.Open(folder + "/Music");
    f.ms = MsSince(start);
    f.peakKb = static_cast<double>(StatusKb("VmHWM:") - before);
    // Half present, a quarter deleted, a quarter never stored.
    std::vector<std::string> origins;
    std::mt19937 rng(7);
    for (int i = 0; i < 10000; ++i) {
      if (i % 4 < 2) origins.push_back(OriginOf(g.liveKeys[rng() % g.liveKeys.size()]));
      else if (i % 4 == 2) origins.push_back(OriginOf(g.deletedKeys[rng() % g.deletedKeys.size()]));
      else origins.push_back(OriginOf(static_cast<int32_t>(1000000 + i)));
    }
    const auto lookups = Clock::now();
    for (const std::string& o : origins) {
      int32_t key = 0;
      f.found += db.FindByOrigin(o, key) ? 1 : 0;
    }
    f.lookupsMs = MsSince(lookups);
    [[maybe_unused]] const ssize_t n = ::write(fds[1], &f, sizeof f);
    ::_exit(0);
  }
  ::close(fds[1]);
  OpenFigures f;
  [[maybe_unused]] const ssize_t n = ::read(fds[0], &f, sizeof f);
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  return f;
}

// Pack against cp + sync + rm of the data file, in alternating rounds; each round packs a fresh copy.
double PackRatio(const std::string& folder) {
  const std::string work = folder + "/round";
  const std::string peer = "cp old.dax new.dax && sync new.dax && rm old.dax";
  tw::bench::PrintPeer(peer + "   (old.dax: a copy of Music.dax)");
  std::vector<double> packMs, peerMs;
  tw::bench::AlternateRounds(
      3,
      [&](int r) {
        std::filesystem::create_directories(work);
        std::filesystem::copy_file(folder + "/Music.dex", work + "/Music.dex");
        std::filesystem::copy_file(folder + "/Music.dax", work + "/Music.dax");
        ::sync();
        tw::TMyDB db;
        db.Open(work + "/Music");
        int32_t deleted = 0;
        int32_t kept = 0;
        std::vector<double> phaseMs;
        auto start = Clock::now();
        db.PackProbe = [&](tw::PackPoint) { phaseMs.push_back(MsSince(start)); };
        start = Clock::now();
        db.Pack(deleted, kept);
        packMs.push_back(MsSince(start));
        // Created, copied, synced, renamed, renamed; the rest is the release of the old files.
        std::printf("round %d: pack %7.1f ms", r + 1, packMs.back());
        if (phaseMs.size() == 5) {
          std::printf(
              ": copy %.0f ms, final sync %.0f ms, renames %.0f ms, release of old files %.0f ms"
              " (%d kept, %d dropped)",
              phaseMs[1] - phaseMs[0], phaseMs[2] - phaseMs[1], phaseMs[4] - phaseMs[2],
              packMs.back() - phaseMs[4], kept, deleted);
        }
        std::printf("\n");
        db.Close();
        std::filesystem::remove_all(work);
        ::sync();
      },
      [&](int r) {
        std::filesystem::create_directories(work);
        std::filesystem::copy_file(folder + "/Music.dax", work + "/old.dax");
        ::sync();
        const tw::bench::Cost c = tw::bench::RunShell("cd '" + work + "' && " + peer);
        peerMs.push_back(c.wallS * 1000);
        std::printf("round %d: cp + sync + rm %7.1f ms\n", r + 1, peerMs.back());
        std::filesystem::remove_all(work);
        ::sync();
      });
  const tw::bench::Spread pack = tw::bench::SpreadOf(packMs);
  const tw::bench::Spread other = tw::bench::SpreadOf(peerMs);
  const double packRatio = pack.median / other.median;
  std::printf("pack:          %s ms\ncp + sync + rm: %s ms\n", tw::bench::Show(pack, 1, 1).c_str(),
              tw::bench::Show(other, 1, 1).c_str());
  std::printf("pack ratio of medians %.2f (target <= %.2f)\n", packRatio, kPackTarget);

  return packRatio;
}

}  // namespace

int main(int argc, char** argv) {
  // A folder of its own by default: the machine may be shared, and the folder is removed.
  std::string folder =
      argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "tw-bench-store-XXXXXX").string();
  if (argc <= 1 && !::mkdtemp(folder.data())) tw::bench::Die("cannot make a work folder");
  const int32_t tunes = argc > 2 ? std::atoi(argv[2]) : 100000;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);

  tw::bench::PrintMachine("start");
  std::printf("generating %d tunes in %s ...\n", tunes, folder.c_str());
  const Generated g = Generate(folder, tunes);
  ::sync();
  std::printf("Music.dex %.1f MB, Music.dax %.1f MB, %zu live, %zu deleted\n", g.dexBytes / 1e6, g.daxBytes / 1e6,
              g.liveKeys.size(), g.deletedKeys.size());

  // Five runs after one that warms the cache.
  MeasureInChild(folder, g);
  std::vector<double> openMs, peakKb, lookupsMs;
  int found = 0;
  for (int run = 0; run < 5; ++run) {
    const OpenFigures f = MeasureInChild(folder, g);
    openMs.push_back(f.ms);
    peakKb.push_back(f.peakKb);
    lookupsMs.push_back(f.lookupsMs);
    found = f.found;
  }
  const tw::bench::Spread open = tw::bench::SpreadOf(openMs);
  const tw::bench::Spread lookups = tw::bench::SpreadOf(lookupsMs);
  const double memoryRatio = tw::bench::SpreadOf(peakKb).median * 1024.0 / static_cast<double>(g.dexBytes);
  std::printf("open:          %s ms (target < 150 ms)\n", tw::bench::Show(open, 1, 1).c_str());
  std::printf("open memory:   %s MB = %.2f x record file (target <= 1.5)\n",
              tw::bench::Show(tw::bench::SpreadOf(peakKb), 1 / 1024.0, 1).c_str(), memoryRatio);
  std::printf("10000 lookups: %s ms (%d found; target < 20 ms)\n", tw::bench::Show(lookups, 1, 2).c_str(),
              found);

  const double packRatio = PackRatio(folder);

  std::filesystem::remove_all(folder);
  const bool ok = open.median < 150 && memoryRatio <= 1.5 && lookups.median < 20 && packRatio <= kPackTarget;
  std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
  tw::bench::PrintMachine("end");
  return ok ? 0 : 1;
}
