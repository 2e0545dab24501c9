/*
 * Connects the effects logic in effects_ to the widgets: menu actions, two level meters, the music
 * panel and further spectrum views. Clicks and playback events are passed to effects_ and followed
 * by Sync, which brings the check marks, the sliders and the timer into line with its state. While
 * the timer runs, Tick takes the new samples from the active source, feeds them to history_ and
 * draws the meters and the visible displays from it. Other effects on the main window go out
 * through hooks that may be empty.
 */
#include "player/mixer/ui/visualeffectsui.h"

#include <QEvent>

#include "player/mixer/layout.h"
#include "player/mixer/ui/soundsliders.h"

namespace tw {

namespace {
constexpr int kMeterLeft = 8;
}

TVisualEffectsUi::TVisualEffectsUi(QWidget* panel11, QWidget* cdPanel, TMusicPanel* music, TSoundControls& controls,
                                   TSoundSliders* sliders, TVisualEffects::SourceFn source, Hooks hooks,
                                   QObject* parent)
    : QObject(parent), panel11_(panel11), cdPanel_(cdPanel), music_(music), sliders_(sliders),
      hooks_(std::move(hooks)), effects_(*this, controls, std::move(source)) {
  visualEffects1_ = new QAction(QStringLiteral("&Visual effects"), this);
  visualEffects1_->setCheckable(true);
  visualEffects1_->setToolTip(QStringLiteral("Visual"));
  visualEffects1_->setStatusTip(QStringLiteral("Show/hide visual effects"));
  connect(visualEffects1_, &QAction::triggered, this, [this] { Visualeffects1Click(); });

  visEPopUp_ = new QMenu(cdPanel);
  showVE_ = visEPopUp_->addAction(QStringLiteral("&Visual effects enabled"));
  disableVE_ = visEPopUp_->addAction(QStringLiteral("Visual effects &disabled"));
  logAmp1_ = visEPopUp_->addAction(QStringLiteral("&Log amp scale"));
  visEPopUp_->addSeparator();
  visEPopUp_->addAction(QStringLiteral("&Cancel"));
  for (QAction* a : {showVE_, disableVE_, logAmp1_}) a->setCheckable(true);
  connect(showVE_, &QAction::triggered, this, [this] { ShowVEClick(); });
  connect(disableVE_, &QAction::triggered, this, [this] { DisableVEClick(); });
  connect(logAmp1_, &QAction::triggered, this, [this] { LogAmp1Click(); });
  // A click on a checkable action flips its mark whatever the logic decides, so the marks are set
  // anew from effects_ each time the menu opens.
  connect(visEPopUp_, &QMenu::aboutToShow, this, [this] {
    const auto p = effects_.VisEPopUpPopup();
    showVE_->setChecked(p.showVE);
    disableVE_->setChecked(p.disableVE);
    logAmp1_->setEnabled(p.logAmpEnabled);
    logAmp1_->setChecked(effects_.LogAmp());
  });

  level1_ = new TLevelMeter(cdPanel);
  level2_ = new TLevelMeter(cdPanel);
  level1_->setGeometry(kMeterLeft, 55, 500, 6);
  level2_->setGeometry(kMeterLeft, 65, 500, 6);
  for (QWidget* w : {cdPanel, static_cast<QWidget*>(level1_), static_cast<QWidget*>(level2_)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this, [this, w](QPoint pos) { PopupAt(w, pos); });
  }
  // The panel's resizes are seen through eventFilter. ResizeMeters is called once here as well, to
  // replace the starting width of 500.
  cdPanel->installEventFilter(this);
  ResizeMeters();

  connect(&timer_, &QTimer::timeout, this, &TVisualEffectsUi::Tick);
  timer_.setInterval(kTickMs);
  Sync();
}

void TVisualEffectsUi::PopupAt(QWidget* w, QPoint pos) { visEPopUp_->popup(w->mapToGlobal(pos)); }

void TVisualEffectsUi::ApplySettings(bool visE, bool logAmp) {
  // Both settings are stored before the switch, because SetVisualEffects ends in Sync, which
  // copies them to the menu marks. Errors are not to be reported while settings are applied.
  effects_.SetLogAmp(logAmp);
  effects_.SetChecked(visE);
  SetVisualEffects(visE, false, true);
}

// Runs one of the click steps of effects_, then Sync, with painting of the whole top-level window
// held back.
void TVisualEffectsUi::Switch(void (TVisualEffects::*step)()) {
  // One repaint of the main window at the end, not one per step.
  QWidget* window = panel11_->window();
  // The earlier state is put back rather than plain true, so a caller that had already turned
  // updates off keeps them off.
  const bool updates = window->updatesEnabled();
  window->setUpdatesEnabled(false);
  (effects_.*step)();
  Sync();
  window->setUpdatesEnabled(updates);
}

void TVisualEffectsUi::Visualeffects1Click() { Switch(&TVisualEffects::Visualeffects1Click); }
void TVisualEffectsUi::ShowVEClick() { Switch(&TVisualEffects::ShowVEClick); }
void TVisualEffectsUi::DisableVEClick() { Switch(&TVisualEffects::DisableVEClick); }

void TVisualEffectsUi::LogAmp1Click() {
  // The action has flipped its mark by now, so isChecked is the new setting.
  effects_.SetLogAmp(logAmp1_->isChecked());
  Sync();
}

void TVisualEffectsUi::SetVisualEffects(bool on, bool reportErrors, bool shrinkPanel) {
  effects_.SetVisualEffects(on, reportErrors, shrinkPanel);
  Sync();
}

// This and the next four methods pass a playback event on; any of them may change whether effects
// run, and Sync then starts or stops the timer.
void TVisualEffectsUi::TitleStarted() {
  effects_.TitleStarted();
  Sync();
}
void TVisualEffectsUi::PausedOrStopped() {
  effects_.PausedOrStopped();
  Sync();
}
void TVisualEffectsUi::Resumed() {
  effects_.Resumed();
  Sync();
}
void TVisualEffectsUi::PlayFailed() {
  effects_.PlayFailed();
  Sync();
}
void TVisualEffectsUi::Shutdown() {
  effects_.Shutdown();
  Sync();
}

// Adds a view outside the music panel. Tick fills it while it is visible, with as many bands as it
// asks for.
void TVisualEffectsUi::AddSpectrum(TSpectrumView* view) { spectra_.emplace_back(view); }

void TVisualEffectsUi::Sync() {
  visualEffects1_->setChecked(effects_.Checked());
  logAmp1_->setChecked(effects_.LogAmp());
  if (sliders_) sliders_->Refresh();
  // The timer's own state serves as the memory of the last Sync. If it already agrees there is
  // nothing to do, so the clearing below runs only on the change from running to stopped and not
  // at each call.
  if (effects_.Running() == timer_.isActive()) return;
  if (effects_.Running()) {
    timer_.start();
    return;
  }
  timer_.stop();
  // Old samples and meter levels are dropped along with the picture, or the next start would begin
  // with the end of the previous sound.
  history_.Clear();
  meter1_.Reset();
  meter2_.Reset();
  level1_->SetLevel(0, 0);
  level2_->SetLevel(0, 0);
  if (music_) music_->ClearDisplays();
  for (auto& view : spectra_) {
    if (view) view->Clear();
  }
}

void TVisualEffectsUi::Tick() {
  IEffectSource* source = effects_.Active();
  // The timer can fire with no active source; the displays then keep their last picture.
  if (!source) return;
  frames_.clear();
  const int count = source->Tap().Take(frames_);
  history_.Feed(frames_.data(), count);
  const StereoLevel peaks = history_.TakePeaks();
  // The meters follow the user's log scale setting, while the spectrum and spectrogram below pass
  // true and use the log scale regardless of it.
  meter1_.Update(DisplayScale(peaks.left, effects_.LogAmp()));
  meter2_.Update(DisplayScale(peaks.right, effects_.LogAmp()));
  level1_->SetLevel(meter1_.Bar(), meter1_.Peak());
  level2_->SetLevel(meter2_.Bar(), meter2_.Peak());

  const int rate = source->Tap().SampleRate();
  // The analysers are made for one sample rate, so both are replaced when it changes. They are
  // created together, so testing bars_ covers gram_ too.
  if (!bars_ || rate != rate_) {
    rate_ = rate;
    bars_ = std::make_unique<TSpectrumAnalyser>(rate, 1024);
    gram_ = std::make_unique<TSpectrumAnalyser>(rate, 512);
  }
  std::vector<TSpectrumView*> spectra;
  if (music_ && music_->isVisible() && music_->MMSpectrum1()->isVisible()) spectra.push_back(music_->MMSpectrum1());
  for (auto& view : spectra_) {
    if (view && view->isVisible()) spectra.push_back(view);
  }
  if (!spectra.empty()) {
    // One analysis of the mixed channels serves all the views; only the grouping into bands is
    // repeated, as views may differ in their band count. With no visible view the analysis is
    // skipped.
    const auto& mags = bars_->Analyse(history_.Samples(kMix));
    for (TSpectrumView* view : spectra) {
      std::vector<float> bands = SpectrumBands(mags, *bars_, view->BandCount());
      for (float& b : bands) b = DisplayScale(b, true);
      view->SetBands(bands);
    }
  }
  // What follows is for the panel alone. The meters and the views added by AddSpectrum have been
  // served by now, so they keep moving while the panel is hidden.
  if (!music_ || !music_->isVisible()) return;
  if (music_->MMOscope2()->isVisible()) {
    music_->MMOscope2()->SetSamples(history_.Samples(kLeft), history_.Samples(kRight));
  }
  if (music_->MMSpectrogram1()->isVisible()) {
    // On the same log-frequency scale as the bars, one band per pixel row.
    const int rows = std::max(1, music_->MMSpectrogram1()->height());
    std::vector<float> column = SpectrumBands(gram_->Analyse(history_.Samples(kMix)), *gram_, rows);
    for (float& v : column) v = DisplayScale(v, true);
    // Each tick adds one column, so the picture advances at the pace of the timer.
    music_->MMSpectrogram1()->AddColumn(column);
  }
}

int TVisualEffectsUi::PanelHeight() const { return panel11_->height(); }
void TVisualEffectsUi::SetPanelHeight(int height) { panel11_->resize(panel11_->width(), height); }
void TVisualEffectsUi::ArrangeAreas() {
  if (hooks_.arrangeAreas) hooks_.arrangeAreas();
}
void TVisualEffectsUi::OfferTechSupport(const std::string& text) {
  if (hooks_.offerTechSupport) hooks_.offerTechSupport(text);
}
void TVisualEffectsUi::EffectsSwitched(bool on) {
  if (hooks_.effectsSwitched) hooks_.effectsSwitched(on);
}

void TVisualEffectsUi::RecordingChanged(bool recording, const std::string& device) {
  // An empty text removes the tool tip when recording ends.
  const QString tip = recording ? QStringLiteral("Recording from ") + QString::fromStdString(device) : QString();
  for (TLevelMeter* m : {level1_, level2_}) {
    m->SetRecording(recording);
    m->setToolTip(tip);
  }
  if (hooks_.recordingChanged) hooks_.recordingChanged(recording, device);
}

bool TVisualEffectsUi::eventFilter(QObject* watched, QEvent* event) {
  // The panel already has its new width when the resize event arrives. The event is only watched,
  // and the panel still receives it.
  if (watched == cdPanel_ && event->type() == QEvent::Resize) ResizeMeters();
  return QObject::eventFilter(watched, event);
}

void TVisualEffectsUi::ResizeMeters() {
  // Only the width follows the panel; each meter keeps its own row and height.
  const int width = MeterWidth(cdPanel_->width(), kMeterLeft);
  level1_->setGeometry(kMeterLeft, level1_->y(), width, level1_->height());
  level2_->setGeometry(kMeterLeft, level2_->y(), width, level2_->height());
}

}  // namespace tw
