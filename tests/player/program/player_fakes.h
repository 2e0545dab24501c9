#pragma once
// Fakes around the player controller: a store of generated tunes whose ZIPs are real one-entry
// archives, the real files of a private program folder (with deletes that a test can make fail, as a
// file another program holds), recorded dialogs, a clock that moves the fake sequencer's virtual time
// and a recording view.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../seq/songs.h"
#include "fake_sequencer.h"
#include "platform/fileio.h"
#include "player/playcontroller.h"
#include "store/tunezip.h"
#include "temp_dir.h"

namespace tw::testing {

// A song of about lengthMs (120 beats per minute, 480 ticks per quarter: 1 ms = 0.96 ticks).
inline std::string SongOfMs(int lengthMs) {
  return PulseSong({0}, {{0, 500000}}, lengthMs * 480 / 500);
}

struct StoredTune {
  std::string bytes;  // the tune file inside the stored ZIP
  TTuneRec rec;
  std::string extractError;  // ExtractBlob throws with this text
  bool badZip = false;       // the stored blob is not a ZIP
};

class FakePlayStore : public IPlayStore {
 public:
  explicit FakePlayStore(const TempDir& dir) : dir_(dir) {}

  void Add(int32_t key, const std::string& bytes, const std::string& title = "", int seconds = 0) {
    StoredTune t;
    t.bytes = bytes;
    t.rec.TuneKey = key;
    t.rec.Title = title.empty() ? "Title " + std::to_string(key) : title;
    t.rec.FirstName = "First";
    t.rec.LastName = "Last" + std::to_string(key);
    t.rec.CategoryName = "Cat";
    t.rec.Seconds = seconds;
    tunes[key] = t;
  }

  bool ExtractBlob(TTuneRec& rec, const std::string& zipPath, int32_t key) override {
    const auto it = tunes.find(key);
    if (it == tunes.end()) return false;
    if (!it->second.extractError.empty()) throw std::runtime_error(it->second.extractError);
    if (it->second.badZip) {
      WriteBytes(zipPath, "not a zip archive");
    } else {
      ForceDirectories(dir_.file("blob"));
      const std::string entry = dir_.file("blob/AAATune.TTT");
      WriteBytes(entry, it->second.bytes);
      ZipOneFile(entry, zipPath);
    }
    rec = it->second.rec;
    return true;
  }
  bool ReadByKey(TTuneRec& rec, int32_t key) override {
    const auto it = tunes.find(key);
    if (it == tunes.end()) return false;
    rec = it->second.rec;
    return true;
  }
  bool SetTuneTime(int32_t seconds, int32_t key) override {
    timesSet.push_back({key, seconds});
    return true;
  }
  bool DeleteTune(int32_t key) override {
    deleted.push_back(key);
    return tunes.erase(key) > 0;
  }

  std::map<int32_t, StoredTune> tunes;
  std::vector<std::pair<int32_t, int32_t>> timesSet;  // (key, seconds)
  std::vector<int32_t> deleted;

 private:
  const TempDir& dir_;
};

class FakePlayFiles : public SystemPlayFiles {
 public:
  bool Delete(const std::string& path) override {
    if (locked.count(ExtractFileName(path))) return false;
    return SystemPlayFiles::Delete(path);
  }
  bool Write(const std::string& path, std::string_view bytes) override {
    written.push_back(ExtractFileName(path));
    return SystemPlayFiles::Write(path, bytes);
  }
  std::set<std::string> locked;  // file names whose delete fails
  std::vector<std::string> written;
};

class FakeDialogs : public IPlayerDialogs {
 public:
  int ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons) override {
    boxes.push_back(text);
    kinds.push_back(kind);
    if (!answers.empty()) {
      const int a = answers.front();
      answers.erase(answers.begin());
      return a;
    }
    return (buttons & Btn(mbNo)) ? mrNo : mrOk;
  }
  void Beep() override { ++beeps; }
  void ShowDeviceBusyNotice() override { ++busyNotices; }

  std::vector<std::string> boxes;
  std::vector<MsgDlgType> kinds;
  std::vector<int> answers;
  int beeps = 0;
  int busyNotices = 0;
};

// Waits move the virtual clock on in 10 ms steps.
class FakeClock : public IPlayerClock {
 public:
  explicit FakeClock(FakeSequencer& seq) : seq_(seq) {}
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs) override {
    // A command the user gives while the event loop runs in this wait (once).
    if (onWait) std::exchange(onWait, nullptr)();
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
      if (done()) return true;
      if (shuttingDown) return false;
      seq_.Advance(10);
      nowMs += 10;
    }
    return false;
  }
  void SetTickEnabled(bool on) override { tick = on; }
  bool TickEnabled() const override { return tick; }

  bool tick = false;
  bool shuttingDown = false;
  int64_t nowMs = 0;
  std::function<void()> onWait;

 private:
  FakeSequencer& seq_;
};

class RecordingView : public IPlayerView {
 public:
  bool SetSliderMax(int value) override {
    sliderMaxCalls.push_back(value);
    return value <= sliderLimit;
  }
  void SetSliderPosition(int value) override { slider = value; }
  void SetPanelInfo(const PanelInfo& info) override {
    panel = info;
    panels.push_back(info);
  }
  void ShowPanelMessage(const std::string& text) override { panelMessages.push_back(text); }
  void ApplyTransport(const TransportButtons& b) override { buttons = b; }
  void ReportPosition(int perMille) override { reported.push_back(perMille); }
  void TitleStarted(int32_t key) override { started.push_back(key); }

  int sliderLimit = 1 << 30;
  std::vector<int> sliderMaxCalls;
  int slider = -1;
  PanelInfo panel;
  std::vector<PanelInfo> panels;  // every refresh, in order
  std::vector<std::string> panelMessages;
  TransportButtons buttons;
  std::vector<int> reported;
  std::vector<int32_t> started;  // keys of the titles that started, in order
};

}  // namespace tw::testing
