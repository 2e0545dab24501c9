// Archiving stored tunes against `zip -9 -j -q` of the same songs exported beforehand, in the same
// run. The stored blobs are already deflated at the strongest level, so the archive copies their
// compressed data (one inflate checks each) and must take at most 0.4 times the archiver's time
// (both archives flushed to disk). The peak memory of the archive run is printed: it must not grow
// with the songs' total size.
//
//   archive_bench [--files N] [--rounds N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../player/song_generator.h"
#include "acquire/tuneblob.h"
#include "bench_kit.h"
#include "platform/fileio.h"
#include "share/archive.h"
#include "store/records.h"
#include "store/tmydb.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kBudget = 0.4;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(const std::vector<double>& v) {
  return tw::bench::SpreadOf(v).median;
}

void Die(const std::string& what) {
  std::fprintf(stderr, "archive_bench: %s\n", what.c_str());
  std::exit(2);
}

// Resets the process's peak resident size, then reads it back after the measured step.
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
long PeakKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// zip, then the archive flushed to disk as ours is.
double TimeZip(const std::string& archive, const std::vector<std::string>& files) {
  fs::remove(archive);
  std::vector<std::string> args = {"zip", "-9", "-j", "-q", archive};
  args.insert(args.end(), files.begin(), files.end());
  return tw::bench::RunProgram(args).wallS + tw::bench::RunProgram({"sync", archive}).wallS;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 1000;
  int rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--files") == 0) {
      files = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--rounds") == 0) {
      rounds = std::atoi(argv[i + 1]);
    } else {
      Die(std::string("unknown option ") + argv[i]);
    }
  }
  if (files < 2 || rounds < 1) Die("bad options");
  tw::bench::PrintMachine("start");
  std::string root = (fs::temp_directory_path() / "tw-archive-bench-XXXXXX").string();
  if (!::mkdtemp(root.data())) Die("cannot make a work folder");
  fs::create_directories(root + "/app/TempTrash");
  fs::create_directories(root + "/songs");

  // The store: songs of 5 to 60 KB, each stored as the program stores it.
  tw::TMyDB db;
  db.TempTrashDir = root + "/app/TempTrash";
  db.Open(root + "/app/Music");
  std::vector<std::string> keys, exported;
  uintmax_t bytes = 0;
  for (int i = 0; i < files; ++i) {
    tw::bench::SongSpec spec;
    spec.seed = 9000 + static_cast<uint64_t>(i);
    spec.format = i % 3 == 0 ? 0 : 1;
    spec.tracks = 1 + (i * 7) % 16;
    spec.targetBytes = static_cast<size_t>(5000 * std::pow(12.0, double((i * 37) % files) / (files - 1)));
    spec.tempoChanges = (i * 5) % 20;
    const std::string song = tw::bench::SongGenerator::Generate(spec);
    bytes += song.size();
    std::string blob, error;
    if (!tw::PackTuneBlob(song, 0, blob, error)) Die(error);
    const std::string blobFile = root + "/blob.zip";
    if (!tw::AtomicWriteFile(blobFile, blob)) Die("cannot write a blob");
    tw::TTuneRec rec;
    rec.FileType = "MIDI";
    rec.TuneKey = i + 1;
    rec.CategoryKey = 1;
    rec.ArtistKey = 1;
    rec.Title = "Song " + std::to_string(i);
    rec.Origin = "/music/song_" + std::to_string(i) + ".mid";
    rec.FileSize = static_cast<int32_t>(song.size());
    db.Append(rec, blobFile, true);
    keys.push_back(std::to_string(i + 1));
    // The same songs as files, exported beforehand, for the archiver.
    exported.push_back(root + "/songs/Song " + std::to_string(i) + ".mid");
    if (!db.ExportTune(i + 1, exported.back(), false)) Die("cannot export a song");
  }
  std::printf("%d songs, %.1f MB (%.1f KB each on average)\n", files, bytes / 1e6, bytes / 1e3 / files);

  std::vector<double> zipTimes, archiveTimes;
  long peak = 0;
  const long before = PeakKb();
  tw::bench::PrintPeer("zip -9 -j -q ZIP.zip SONGS... (the " + std::to_string(files) +
                       " songs exported beforehand); sync ZIP.zip");
  tw::bench::AlternateRounds(
      rounds,
      [&](int r) {
        ::sync();
        ResetPeak();
        const auto start = Clock::now();
        const tw::ArchiveResult res =
            tw::CreateArchiveFile(db, db.TempTrashDir, root + "/archive.zip", keys, {});
        archiveTimes.push_back(Seconds(start));
        peak = std::max(peak, PeakKb());
        if (res.outcome != tw::ArchiveOutcome::Completed || res.archived != files)
          Die("the archive failed: " + res.error);
        std::printf("round %d: archive %.3f s\n", r + 1, archiveTimes.back());
      },
      [&](int r) {
        ::sync();
        zipTimes.push_back(TimeZip(root + "/zip.zip", exported));
        std::printf("round %d: zip -9 -j + sync %.3f s\n", r + 1, zipTimes.back());
      });
  const double ratio = Median(archiveTimes) / Median(zipTimes);
  std::printf(
      "s: median (fastest .. slowest)\n  archive          %s\n  zip -9 -j + sync %s\n  ratio of medians %.2f (budget "
      "%.2f): %s\n",
      tw::bench::Show(tw::bench::SpreadOf(archiveTimes)).c_str(),
      tw::bench::Show(tw::bench::SpreadOf(zipTimes)).c_str(), ratio, kBudget,
      ratio <= kBudget ? "within" : "OVER");
  std::printf(
      "peak resident memory while archiving: %ld KB (before: %ld KB); archive %.1f MB, zip's %.1f MB\n", peak,
      before, fs::file_size(root + "/archive.zip") / 1e6, fs::file_size(root + "/zip.zip") / 1e6);
  db.Close();
  std::error_code ec;
  fs::remove_all(root, ec);
  tw::bench::PrintMachine("end");
  return ratio <= kBudget ? 0 : 1;
}
