// The first archives of a run, opened on several threads at once. An import of many files packs
// them on worker threads, while the calling thread may open an archive of its own. libzip fills two
// tables of its own on its first archive open, one after the other and without a lock; an archive
// opened for writing by a thread that comes in between finds only the first filled, comes out
// read-only, and its tune is refused ("Read-only archive"), which ends a scan.
//
// That moment lasts a few instructions. libzip reaches the function below, which fills the second
// table, through its symbol table, so this program's definition (the same bitmap) is the one it
// runs: while `holding` is set, it keeps the filling thread there until another thread has begun an
// archive, and a while after. That while measures nothing: a machine too slow to reach the open in
// it only lets the fault pass unseen. The first opens happen in a process of their own for each
// case, forked from this one, which never opens an archive itself.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "acquire_fixtures.h"
#include "patience.h"

namespace {

// The second table: what a source must support for an archive to be written.
constexpr zip_int64_t kWriteTable = ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_BEGIN_WRITE) |
                                    ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_COMMIT_WRITE) |
                                    ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ROLLBACK_WRITE) |
                                    ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_SEEK_WRITE) |
                                    ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_TELL_WRITE) |
                                    ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_REMOVE);

std::atomic<bool> holding{false};
std::mutex mutex;
std::condition_variable began;
std::vector<std::thread::id> archivesBegun;  // the thread of each archive begun while holding

// The filling thread waits until another thread has begun an archive, then leaves it the time to
// reach its own open.
void HoldTheFilling() {
  std::unique_lock<std::mutex> lock(mutex);
  const size_t from = archivesBegun.size();
  const auto another = [&] {
    for (size_t i = from; i < archivesBegun.size(); ++i) {
      if (archivesBegun[i] != std::this_thread::get_id()) return true;
    }
    return false;
  };
  began.wait_for(lock, std::chrono::milliseconds(tw::testing::Patience(5000)), another);
  lock.unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

}  // namespace

extern "C" zip_int64_t zip_source_make_command_bitmap(zip_source_cmd_t cmd0, ...) {
  zip_int64_t bitmap = ZIP_SOURCE_MAKE_COMMAND_BITMASK(cmd0);
  va_list ap;
  va_start(ap, cmd0);
  for (int cmd = va_arg(ap, int); cmd >= 0; cmd = va_arg(ap, int))
    bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(cmd);
  va_end(ap);
  if (bitmap == kWriteTable && holding.load()) HoldTheFilling();
  return bitmap;
}

// Every tune is packed from a buffer source: its creation is where a thread begins an archive.
extern "C" zip_source_t* zip_source_buffer_create(const void* data, zip_uint64_t len, int freep,
                                                  zip_error_t* error) {
  using Create = zip_source_t* (*)(const void*, zip_uint64_t, int, zip_error_t*);
  static const auto create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "zip_source_buffer_create"));
  if (holding.load()) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      archivesBegun.push_back(std::this_thread::get_id());
    }
    began.notify_all();
  }
  return create(data, len, freep, error);
}

namespace tw {
namespace {

using testing::Library;
using testing::Smf;

// Made by another process: this one must not have opened an archive yet.
bool BuildZipElsewhere(const std::string& path, const std::vector<testing::ZipEntry>& entries) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(testing::BuildZip(path, entries) ? 0 : 1);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Imports the files as a scan does, with an archive first when asked (as a download run's group may
// hold one); returns how many were not stored, each told on stderr.
int ImportAtOnce(bool archiveFirst) {
  int failed = 0;
  {
    Library lib;
    std::vector<ImportRequest> requests;
    if (archiveFirst) {
      const std::string zip = lib.dir.file("pack.zip");
      if (!BuildZipElsewhere(zip, {{"x.mid", Smf(1, 40)}, {"y.mid", Smf(2, 41)}})) return 100;
      requests.push_back(testing::Archive(zip));
    }
    for (int i = 0; i < 12; ++i) {
      ImportRequest r;
      r.fileName = lib.Put("f" + std::to_string(i) + ".mid", Smf(1 + i % 3, static_cast<char>(50 + i)));
      r.title = ExtractFileName(r.fileName);
      r.origin = r.fileName;
      r.quiet = true;
      r.checkDuplicates = true;
      requests.push_back(std::move(r));
    }
    holding = true;
    const std::vector<ImportResult> results = lib.importer->ImportFiles(requests);
    holding = false;
    for (size_t i = 0; i < requests.size(); ++i) {
      const std::string text = i < results.size() ? results[i].text : "no result";
      if (text == kImportOk) continue;
      ++failed;
      std::fprintf(stderr, "%s: %s\n", requests[i].fileName.c_str(), text.c_str());
    }
  }
  return failed;
}

TEST(ImportFiles, TheFirstArchivesOfARunOpenOnEveryThreadAtOnce) {
  for (const bool archiveFirst : {false, true}) {
    EXPECT_EXIT(std::exit(ImportAtOnce(archiveFirst)), ::testing::ExitedWithCode(0), "") << archiveFirst;
  }
}

}  // namespace
}  // namespace tw
