// The player component's own logic over a fake sequencer with a virtual clock.
#include "player/mymidi.h"

#include <gtest/gtest.h>

#include <chrono>

#include "fake_sequencer.h"
#include "songs.h"
#include "temp_dir.h"

namespace tw {
namespace {

using testing::FakeSequencer;

// One call of the status handler. Tests compare both the text and the code, and the number of
// reports shows that nothing was reported twice.
struct StatusReport {
  std::string text;
  int code;
};

// TMyMidi owns the fake sequencer, and fake_ only looks at it, so fake_ is valid just as long as
// midi_ lives. Tests steer the device through fake_, with its clock, ports and failures, and
// observe the results through midi_ and the collected reports.
class MyMidiTest : public ::testing::Test {
 protected:
  MyMidiTest() {
    auto fake = std::make_unique<FakeSequencer>();
    // The pointer has to be taken before the move, which leaves the unique_ptr null.
    fake_ = fake.get();
    midi_ = std::make_unique<TMyMidi>(std::move(fake));
    midi_->OnStatus = [this](TMyMidi& sender, const std::string& text, int code) {
      EXPECT_EQ(&sender, midi_.get());
      reports_.push_back({text, code});
    };
  }
  // A two-second song (four beats at 120 per minute) in a file.
  std::string WriteSong(const std::string& name = "song.mid", const std::string& bytes = "") {
    const std::string path = dir_.file(name);
    // Empty bytes select the default song. Its 1920 ticks at 480 per beat give the four beats, and
    // so the length of 2000 ms that other tests count on.
    testing::WriteBytes(path, bytes.empty() ? testing::Smf(0, 480, {testing::NoteTrack(1920)}) : bytes);
    return path;
  }
  void OpenSong() {
    midi_->MidiFile = WriteSong();
    ASSERT_EQ(midi_->Open(), 0);
    // A successful Open makes a report of its own; dropping it lets a test count only the reports
    // that it causes itself.
    reports_.clear();
  }

  testing::TempDir dir_;
  FakeSequencer* fake_;
  std::unique_ptr<TMyMidi> midi_;
  std::vector<StatusReport> reports_;
};

TEST_F(MyMidiTest, OpenMeasuresTheFileAndReportsTheDevice) {
  const std::string path = WriteSong();
  midi_->MidiFile = path;
  ASSERT_EQ(midi_->Open(), 0);
  EXPECT_EQ(midi_->FileSize(), int64_t(testing::ReadBytes(path).size()));
  EXPECT_EQ(midi_->LengthMs(), 2000);
  EXPECT_EQ(midi_->DeviceId(), 1);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].text, "Device ID is 1");
  EXPECT_EQ(reports_[0].code, 0);
  // Opening loads the song but does not start it.
  EXPECT_EQ(midi_->GetMode(), mpsStopped);
}

TEST_F(MyMidiTest, OpenKeepsAPortThatExistsAndFallsBackToTheSynthesizerOtherwise) {
  fake_->ports = {"A", "B", "C"};
  midi_->MidiFile = WriteSong();
  // With three ports the valid numbers are 0 to 2, so 3 is the first one past the end. Any number
  // outside the range becomes -1, the synthesizer.
  for (const auto& [chosen, used] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {5, -1}, {3, -1}, {-7, -1}}) {
    midi_->OutPort = chosen;
    // Open writes the port really used back into OutPort, so the choice has to be set again in
    // every round.
    ASSERT_EQ(midi_->Open(), 0);
    EXPECT_EQ(midi_->OutPort, used) << chosen;
    EXPECT_EQ(fake_->openedPort, used) << chosen;
    midi_->Close();
  }
}

TEST_F(MyMidiTest, FailedOpenRecordsTheErrorAndLeavesTheDeviceClosed) {
  // A song is opened and closed first, so that a size or device number left over from it would
  // show up in the failures below.
  OpenSong();
  ASSERT_GT(midi_->FileSize(), 0);
  midi_->Close();
  struct Case {
    std::string file;
    int code;
    std::string report;
  };
  const std::vector<Case> cases = {
      {dir_.file("missing.mid"), kSeqFileNotFound, "Error opening MCI device"},
      {WriteSong("text.mid", "MThd but not really a MIDI file"), kSeqBadFile, "Error opening MCI device"},
  };
  for (const Case& c : cases) {
    reports_.clear();
    midi_->MidiFile = c.file;
    EXPECT_EQ(midi_->Open(), c.code) << c.file;
    EXPECT_EQ(midi_->DeviceId(), -1);
    EXPECT_EQ(midi_->LastErrorCode(), c.code);
    EXPECT_EQ(midi_->LastError(), SequencerErrorText(c.code));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].text, c.report);
    EXPECT_EQ(reports_[0].code, c.code);
    // A caller that ignores the failed Open can still ask for play without an exception.
    EXPECT_NO_THROW(midi_->PlayFromStart());  // does nothing with no device open
  }
  // The last case exists but is not MIDI: its size is known although its content was refused. Only
  // a missing file sets the size back to 0.
  EXPECT_EQ(midi_->FileSize(), int64_t(testing::ReadBytes(cases.back().file).size()));
  midi_->MidiFile = dir_.file("missing.mid");
  midi_->Open();
  EXPECT_EQ(midi_->FileSize(), 0) << "a missing file has no size";

  // Here the file is good and the sequencer itself refuses to open. This has a report of its own,
  // with the error text appended.
  fake_->failures["Open"] = kSeqBadPort;
  midi_->MidiFile = WriteSong();
  reports_.clear();
  EXPECT_EQ(midi_->Open(), kSeqBadPort);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].text, "Error setting port: " + SequencerErrorText(kSeqBadPort));
}

// Without a device the calls fall into three groups. Mode, position, the play calls and Close do
// nothing harmful and stay quiet, Pause and Stop throw, and GetLength returns 0 with a report.
TEST_F(MyMidiTest, WithNoDeviceOpen) {
  EXPECT_EQ(midi_->GetMode(), mpsClosed);
  EXPECT_EQ(midi_->GetPosition(), 0);
  EXPECT_NO_THROW(midi_->PlayFromStart());
  EXPECT_NO_THROW(midi_->PlayFrom(500));
  EXPECT_NO_THROW(midi_->Close());
  // The unary plus turns each lambda into a plain function pointer. The two then share one type,
  // which the braced list in the loop needs.
  for (auto call : {+[](TMyMidi& m) { m.Pause(); }, +[](TMyMidi& m) { m.Stop(); }}) {
    try {
      call(*midi_);
      ADD_FAILURE() << "no exception";
    } catch (const EMidiPlayer& e) {
      EXPECT_STREQ(e.what(), "No MCI device open");
    }
  }
  EXPECT_EQ(midi_->GetLength(), 0);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].text, "No MIDI device open");
  // None of these calls may reach the sequencer, as it has no song open.
  EXPECT_TRUE(fake_->calls.empty());
}

TEST_F(MyMidiTest, PlaysPausesResumesAndStopsAtTheEnd) {
  OpenSong();
  midi_->PlayFromStart();
  EXPECT_EQ(midi_->GetMode(), mpsPlaying);
  fake_->Advance(700);
  // Pause returns the position and also keeps it for Resume, which plays from there and sets it
  // back to -1, the value for no pause.
  EXPECT_EQ(midi_->Pause(), 700);
  EXPECT_EQ(midi_->PausePosition(), 700);
  EXPECT_EQ(midi_->GetMode(), mpsPaused);
  midi_->Resume();
  EXPECT_EQ(midi_->PausePosition(), -1);
  EXPECT_EQ(fake_->calls.back(), "Play 700");
  EXPECT_EQ(midi_->GetMode(), mpsPlaying);
  // 700 and 1300 ms add up to exactly the length of 2000 ms, so the end is tested at its edge.
  fake_->Advance(1300);
  EXPECT_EQ(midi_->GetMode(), mpsStopped) << "stopped as soon as the end is reached";
  EXPECT_EQ(midi_->GetPosition(), 2000);

  // Resume without a pause before it does nothing; PlayFromStart forgets a pause.
  const size_t calls = fake_->calls.size();
  midi_->Resume();
  EXPECT_EQ(fake_->calls.size(), calls);
  midi_->PlayFromStart();
  fake_->Advance(100);
  midi_->Pause();
  midi_->PlayFromStart();
  EXPECT_EQ(midi_->PausePosition(), -1);
}

TEST_F(MyMidiTest, PlayFromIsBusyMeanwhileAndReportsItsOutcome) {
  // Larger than the size that once made seeking sleep for three seconds.
  std::string events;
  for (int i = 0; i < 40000; ++i) events += testing::NoteOn(1, 60) + testing::NoteOff(1, 60);
  events += testing::EndOfTrack();
  midi_->MidiFile = WriteSong("big.mid", testing::Smf(1, 480, {events, events}));
  ASSERT_EQ(midi_->Open(), 0);
  ASSERT_GT(midi_->FileSize(), 300000);
  reports_.clear();
  TMidiPlayState modeMeanwhile = mpsClosed;
  int positionMeanwhile = -1;
  // This hook runs inside the sequencer's Play, which lets the test see the player in the middle
  // of PlayFrom. The mode must be seeking there and the position 0, neither the old place nor the
  // new one.
  fake_->onPlay = [&] {
    modeMeanwhile = midi_->GetMode();
    positionMeanwhile = midi_->GetPosition();
  };
  midi_->PlayFromStart();
  fake_->Advance(5000);
  const auto start = std::chrono::steady_clock::now();
  midi_->PlayFrom(1234);
  // Far below the seconds a sleeping seek took, with room for a loaded machine under the sanitizers.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(modeMeanwhile, mpsSeeking);
  EXPECT_EQ(positionMeanwhile, 0);
  EXPECT_FALSE(midi_->Busy());
  EXPECT_EQ(midi_->GetPosition(), 1234);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].text, "No apparent problem setting position");

  // The hook is removed so that the failing call below is tested on its own.
  fake_->onPlay = nullptr;
  fake_->failures["Play"] = kSeqNoAudio;
  midi_->PlayFrom(10);
  // The busy mark must be dropped on failure too, or the mode would go on saying seeking.
  EXPECT_FALSE(midi_->Busy());
  // PlayFrom tells of a failure through the last error and a report, and does not throw.
  EXPECT_EQ(midi_->LastErrorCode(), kSeqNoAudio);
  EXPECT_EQ(midi_->LastError(), SequencerErrorText(kSeqNoAudio));
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[1].text, "Error setting new play position");
  EXPECT_EQ(reports_[1].code, kSeqNoAudio);
}

// PlayFromStart throws when the output refuses, unlike PlayFrom. The code travels in the exception
// and is also kept as the last error, so callers can read it either way.
TEST_F(MyMidiTest, ABusyOutputIsRaisedWithItsCode) {
  OpenSong();
  fake_->failures["Play"] = kSeqDeviceBusy;
  try {
    midi_->PlayFromStart();
    FAIL() << "no exception";
  } catch (const EMidiPlayer& e) {
    EXPECT_EQ(e.Code(), kSeqDeviceBusy);
    EXPECT_EQ(e.what(), SequencerErrorText(kSeqDeviceBusy));
  }
  EXPECT_EQ(midi_->LastErrorCode(), kSeqDeviceBusy);
}

TEST_F(MyMidiTest, AFailingModeQueryIsAnErrorStateNotAnException) {
  OpenSong();
  midi_->PlayFromStart();
  fake_->failures["Mode"] = kSeqPlayFailed;
  // The second round takes the handler away: GetMode must then give the same error state without
  // calling an empty function.
  for (bool withHandler : {true, false}) {
    if (!withHandler) midi_->OnStatus = nullptr;
    TMidiPlayState mode = mpsClosed;
    EXPECT_NO_THROW(mode = midi_->GetMode());
    EXPECT_EQ(mode, mpsError);
    EXPECT_EQ(midi_->LastError(), SequencerErrorText(kSeqPlayFailed));
  }
  // Only the round with a handler could add a report.
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].code, kSeqPlayFailed);
}

TEST_F(MyMidiTest, PortsAndErrorTexts) {
  std::vector<std::string> list = {"stale"};
  // A null list is refused with false. An empty result is still a success, and it clears what the
  // list held before.
  EXPECT_FALSE(midi_->GetOutPorts(nullptr));
  EXPECT_TRUE(midi_->GetOutPorts(&list));
  EXPECT_TRUE(list.empty());
  fake_->ports = {"Midi Through Port-0", "External synth"};
  EXPECT_TRUE(midi_->GetOutPorts(&list));
  // Each entry starts with the port's number counted from 0, the same number that OutPort takes.
  EXPECT_EQ(list, (std::vector<std::string>{"0,Midi Through Port-0", "1,External synth"}));
  EXPECT_EQ(midi_->ErrorText(kSeqDeviceBusy), SequencerErrorText(kSeqDeviceBusy));
  // A code that is not known gets a fixed text instead of an empty one.
  EXPECT_EQ(midi_->ErrorText(12345), "Undefined error code");
}

}  // namespace
}  // namespace tw
