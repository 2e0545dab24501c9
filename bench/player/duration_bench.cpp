// Throughput of the duration estimate on a generated corpus of realistic songs, read from memory on
// one core, against python3-mido's MidiFile(...).length on the same files in the same run.
//
//   duration_bench                  run both and print MB/s and the ratio
//   duration_bench --fixtures DIR   write the small generated songs that the tests compare with mido
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "player/mididuration.h"
#include "player/midifile.h"
#include "player/tempomap.h"
#include "song_generator.h"

namespace {

using tw::bench::SongGenerator;
using tw::bench::SongSpec;
using Clock = std::chrono::steady_clock;

// A MIDI file in memory. The name is its file name on disk and also the key under which main looks
// up mido's length for it.
struct Song {
  std::string name;
  std::string bytes;
};

// 60 songs of 5 to 200 KB (spread evenly on a log scale), formats 0 and 1, 1 to 16 tracks.
std::vector<Song> MakeCorpus() {
  std::vector<Song> corpus;
  const int count = 60;
  for (int i = 0; i < count; ++i) {
    SongSpec spec;
    // The seeds are fixed and differ from song to song, so each run asks for the same corpus.
    spec.seed = 1000 + static_cast<uint64_t>(i);
    spec.format = i % 3 == 0 ? 0 : 1;
    spec.tracks = 1 + (i * 7) % 16;
    // 37 and 60 share no factor, so (i * 37) % 60 takes each value from 0 to 59 once, in mixed
    // order. The exponent runs from 0 to 1 and the size from 5000 to 200000 bytes; i = 1 gives
    // 37/59 and about 50,500.
    spec.targetBytes = static_cast<size_t>(5000 * std::pow(40.0, double((i * 37) % count) / (count - 1)));
    spec.tempoChanges = (i * 5) % 40;
    spec.tempoOutsideFirst = i % 4 == 1;
    char name[32];
    std::snprintf(name, sizeof name, "song%02d.mid", i);
    corpus.push_back({name, SongGenerator::Generate(spec)});
  }
  return corpus;
}

std::vector<Song> MakeFixtures() {
  // The values are positional and follow the order of SongSpec's members, so a change of that
  // order would change these songs.
  const std::pair<const char*, SongSpec> specs[] = {
      {"wholems_format0.mid", {11, 0, 3, 6000, 6, true, false}},
      {"wholems_format1.mid", {12, 1, 5, 8000, 9, true, false}},
      {"tempo_in_all_tracks.mid", {13, 1, 4, 6000, 8, false, true}},
      {"sixteen_tracks.mid", {14, 1, 16, 12000, 12, false, false}},
  };
  std::vector<Song> out;
  for (const auto& [name, spec] : specs) out.push_back({name, SongGenerator::Generate(spec)});
  return out;
}

bool WriteAll(const std::string& dir, const std::vector<Song>& songs) {
  std::filesystem::create_directories(dir);
  for (const Song& s : songs) {
    std::ofstream out(dir + "/" + s.name, std::ios::binary | std::ios::trunc);
    out.write(s.bytes.data(), static_cast<std::streamsize>(s.bytes.size()));
    if (!out) return false;
  }
  return true;
}

double OurMegabytesPerSecond(const std::vector<Song>& corpus, size_t totalBytes) {
  // Adding up the results and printing the sum keeps the compiler from dropping the calls as
  // unused.
  long checksum = 0;
  int rounds = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  // The clock is read only after a whole pass, so each round covers exactly totalBytes, and at
  // least one round runs however slow the machine is.
  do {
    for (const Song& s : corpus) {
      checksum += tw::GetMidiDuration(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size());
    }
    ++rounds;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < 3.0);
  std::printf("ours: %d rounds, checksum %ld\n", rounds, checksum);
  return double(totalBytes) * rounds / elapsed / 1e6;
}

// Times mido in its own process over files read into memory first; prints MB/s, then "name length".
constexpr char kMidoScript[] = R"(
import io, os, sys, time, mido
folder = sys.argv[1]
names = sorted(n for n in os.listdir(folder) if n.endswith('.mid'))
blobs = [open(os.path.join(folder, n), 'rb').read() for n in names]
rounds, start = 0, time.perf_counter()
while True:
    lengths = [mido.MidiFile(file=io.BytesIO(b)).length for b in blobs]
    rounds += 1
    elapsed = time.perf_counter() - start
    if elapsed >= 3.0:
        break
print(sum(map(len, blobs)) * rounds / elapsed / 1e6)
for n, l in zip(names, lengths):
    print(n, repr(l))
)";

std::string MidoCommand(const std::string& dir) {
  const char* python = std::getenv("TW_PYTHON");
  // The script lies in the folder it measures; it picks up only names ending in .mid, so it does
  // not read itself as a song.
  return std::string(python ? python : "/usr/bin/python3") + " " + dir + "/measure.py " + dir;
}

bool RunMido(const std::string& dir, double& mbps, std::map<std::string, double>& lengths) {
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before Python starts.
  std::ofstream(dir + "/measure.py") << kMidoScript;
  const std::string command = MidoCommand(dir);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return false;
  char line[256];
  bool first = true;
  while (std::fgets(line, sizeof line, pipe)) {
    // The first line is the throughput; each later one is a song's name and its length in seconds.
    if (first) {
      mbps = std::atof(line);
      first = false;
      continue;
    }
    char name[128];
    double seconds = 0;
    if (std::sscanf(line, "%127s %lf", name, &seconds) == 2) lengths[name] = seconds;
  }
  // Success takes both an exit status of 0 and at least one line. Without mido the import fails,
  // Python exits with an error and this returns false.
  return ::pclose(pipe) == 0 && !first;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--fixtures") return WriteAll(argv[2], MakeFixtures()) ? 0 : 1;

  tw::bench::PrintMachine("start");
  const std::vector<Song> corpus = MakeCorpus();
  size_t total = 0;
  for (const Song& s : corpus) total += s.bytes.size();
  std::printf("corpus: %zu files, %.2f MB\n", corpus.size(), total / 1e6);

  // mkdtemp replaces the X's in place, so this must be a writable array, and dir points into it.
  char tmpl[] = "/tmp/tw-midi-bench-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  // Three rounds of each side (of 3 s each) in alternating order; mido's in a process of its own.
  std::vector<double> ours, mido;
  std::map<std::string, double> lengths;
  // Without a folder or its files the peer is skipped, while our own side is still timed.
  bool midoRuns = dir && WriteAll(dir, corpus);
  if (midoRuns) {
    tw::bench::PrintPeer(MidoCommand(dir) +
                         "   (mido.MidiFile(file=BytesIO(song)).length over the corpus, rounds for 3 s)");
  }
  tw::bench::AlternateRounds(
      3, [&](int) { ours.push_back(OurMegabytesPerSecond(corpus, total)); },
      [&](int) {
        double mbps = 0;
        if (!midoRuns) return;
        // One failure clears midoRuns for good: later rounds return at once and the summary
        // reports mido as not available, even if an earlier round gave a figure.
        midoRuns = RunMido(dir, mbps, lengths);
        if (midoRuns) mido.push_back(mbps);
      });
  std::printf("MB/s: median (slowest .. fastest)\nGetMidiDuration: %s\n",
              tw::bench::Show(tw::bench::SpreadOf(ours), 1, 1).c_str());
  if (!midoRuns) {
    std::printf("mido: not available (install python3-mido)\n");
  } else {
    // midoRuns still true here means that all three rounds added a figure, so the median is not
    // taken from an empty series.
    std::printf("mido MidiFile(...).length: %s\nratio of medians: %.0fx\n",
                tw::bench::Show(tw::bench::SpreadOf(mido), 1, 3).c_str(),
                tw::bench::SpreadOf(ours).median / tw::bench::SpreadOf(mido).median);
    // The exact tempo map and mido must agree on every song's length.
    int agree = 0;
    for (const Song& s : corpus) {
      tw::TMidiData data;
      data.LoadFromMemory(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size());
      const int64_t us = tw::TempoMap::FromMidiData(data).TickToUs(tw::SongEndTick(data));
      // Both lengths are compared in whole microseconds with 2 to spare: 12.3456784 s rounds to
      // 12345678 and agrees with 12345680. A name mido did not report reads as 0.
      if (std::llabs(us - std::llround(lengths[s.name] * 1e6)) <= 2) ++agree;
    }
    // The count is only printed; the exit status does not depend on it.
    std::printf("tempo map length agrees with mido on %d of %zu songs\n", agree, corpus.size());
  }
  if (dir) std::filesystem::remove_all(dir);
  tw::bench::PrintMachine("end");
  return 0;
}
