// Shows the visual effects running on a rendered song and the mixer window, and saves a picture of
// each: the harness of tests/tools/mixer_screenshot.sh. The song is generated here and played by the
// built-in synthesizer into a WAV file at the pace of a sound card; the effects read the synthesizer's
// own output through its audio tap.
//   mixer_demo <output folder> [seconds before the pictures]
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>

#include "../../smf_builder.h"
#include "platform/sequencer/fluidsequencer.h"
#include "platform/sequencer/soundfont.h"
#include "player/mixer/ui/mixerholder.h"
#include "player/mixer/ui/musicpanel.h"
#include "player/mixer/ui/soundsliders.h"
#include "player/mixer/ui/visualeffectsui.h"
#include "player/mymidi.h"

using namespace tw;
using namespace tw::testing;

namespace {

// Eight bars of chords under a melody, piano and strings, 120 beats per minute.
std::string DemoSong() {
  const int chords[4][3] = {{48, 55, 64}, {45, 52, 60}, {41, 48, 57}, {43, 50, 59}};
  const int melody[16] = {72, 74, 76, 79, 76, 74, 72, 69, 72, 76, 77, 79, 81, 79, 77, 74};
  std::string t = Tempo(0, 500000) + Bytes({0, 0xC0, 0}) + Bytes({0, 0xC1, 48});
  for (int bar = 0; bar < 8; ++bar) {
    const auto& c = chords[bar % 4];
    for (int k : c) t += NoteOn(0, k, 70, 1);
    for (int beat = 0; beat < 4; ++beat) {
      const int key = melody[(bar * 4 + beat) % 16];
      t += NoteOn(0, key, 110, 0) + NoteOff(440, key, 0);
      if (beat < 3) t += Vlq(40) + Bytes({0xB0, 1, 0});  // filler event keeps the timing
    }
    t += Vlq(40) + Bytes({0xB0, 1, 0});
    for (int k : c) t += NoteOff(0, k, 1);
  }
  return Smf(0, 480, {t + EndOfTrack(480)});
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: mixer_demo <output folder> [seconds]\n");
    return 2;
  }
  const std::string out = argv[1];
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 4;
  std::filesystem::create_directories(out);

  auto tap = std::make_shared<TAudioTap>(FluidSequencer::kSampleRate);
  FluidSequencerOptions options;
  options.soundFontFolders = SoundFontFolders();
  if (const char* font = std::getenv("TUNEWRIGHT_SOUNDFONT")) options.soundFont = font;
  options.audioFile = out + "/demo.wav";
  options.tap = TAudioTap::Feeder(tap);
  TMyMidi player(std::make_unique<FluidSequencer>(options));
  const std::string song = out + "/demo.mid";
  {
    FILE* f = std::fopen(song.c_str(), "wb");
    const std::string bytes = DemoSong();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  player.MidiFile = song;

  // The main window in small: the player display's frame with the meters, the sliders, the music panel.
  QWidget window;
  window.setWindowTitle(QStringLiteral("Tunewright visual effects"));
  window.resize(640, 420);
  auto* panel11 = new QFrame(&window);
  panel11->setGeometry(0, 0, 570, 58);
  auto* cdPanel = new QLabel(panel11);
  cdPanel->setGeometry(0, 0, 570, 80);
  cdPanel->setAutoFillBackground(true);
  cdPanel->setStyleSheet(QStringLiteral("background: black; color: #00ffff; padding: 4px"));
  cdPanel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  cdPanel->setText(QStringLiteral("Category  Demo\nTitle        Generated song"));
  auto mixer = CreateAlsaMixer();
  TSoundControls controls(mixer.get(), nullptr);
  controls.SetDevice(-1);
  auto* sliders = new TSoundSliders(controls, &window);
  sliders->mmsMIDI()->move(576, 4);
  sliders->mmsBass()->move(596, 4);
  sliders->mmsTreble()->move(616, 4);
  auto* music = new TMusicPanel(&window);
  music->setGeometry(0, 132, 640, 288);
  music->SetChoice({true, true, true});
  TEffectSources sources(std::make_unique<TSynthSource>(tap), std::make_unique<TCaptureSource>());
  TVisualEffectsUi::Hooks hooks;
  hooks.offerTechSupport = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
  TVisualEffectsUi effects(panel11, cdPanel, music, controls, sliders,
                           [&sources]() -> IEffectSource& { return sources.Current(); }, hooks);
  window.show();

  if (int rc = player.Open(); rc != 0) {
    std::fprintf(stderr, "cannot open the song: %s\n", player.LastError().c_str());
    return 1;
  }
  player.PlayFromStart();
  effects.Visualeffects1Click();

  TMixerHolder holder({});
  QTimer::singleShot(seconds * 1000, [&] {
    window.grab().save(QString::fromStdString(out + "/effects.png"));
    holder.VolumeClick();
    QTimer::singleShot(500, [&] {
      if (holder.MixerFrmF()) holder.MixerFrmF()->grab().save(QString::fromStdString(out + "/mixer.png"));
      effects.Shutdown();
      player.Stop();
      player.Close();
      app.quit();
    });
  });
  return app.exec();
}
