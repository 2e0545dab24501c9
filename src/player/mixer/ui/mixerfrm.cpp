/*
 * Builds the mixer window and keeps it in step with the card. On first show a device is selected
 * and the column blocks are built from the model's playback and recording pages; choosing another
 * device rebuilds them. User changes go from a block or tone slider to the model, or to the
 * synthesizer where the card lacks the element. In the other direction a timer runs RefreshValues,
 * which reads the levels back into the controls. filling_ marks changes made by the program, so
 * that the handlers here do not take them for the user's.
 */
#include "player/mixer/ui/mixerfrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <cmath>

#include "player/mixer/layout.h"

namespace tw {

namespace {
constexpr int kTopPanelHeight = 33;
constexpr int kTonePanelHeight = 56;
constexpr int kToneSliderLeft = 130;

// Drawing is held and the hourglass shown while the columns are rebuilt; both come back however the
// rebuild ends.
class BusyGuard {
 public:
  // The earlier state is remembered so that a window whose updates were already off is not
  // switched on at the end.
  explicit BusyGuard(QWidget* w) : w_(w), updates_(w->updatesEnabled()) {
    w_->setUpdatesEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyGuard() {
    QApplication::restoreOverrideCursor();
    w_->setUpdatesEnabled(updates_);
  }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  QWidget* w_;
  bool updates_;
};
}  // namespace

TMixerFrmF::TMixerFrmF(IMixerBackend& backend, ISynthGain* synth, Hooks hooks, QWidget* parent, ISynthTone* tone)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      backend_(backend), model_(backend), synth_(synth), tone_(tone), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("MixerFrmF"));
  setWindowTitle(QStringLiteral(" Tunewright sound control"));
  setWindowIcon(QIcon(ThumbPicture(QString())));
  QFont f = font();
  f.setPixelSize(11);
  setFont(f);

  auto* label = new QLabel(QStringLiteral("Mixer Device"), this);
  label->move(8, 9);
  devices_ = new QComboBox(this);
  devices_->setGeometry(80, 6, 265, 21);
  connect(devices_, &QComboBox::currentIndexChanged, this, &TMixerFrmF::DeviceChosen);

  pages_ = new QTabWidget(this);
  // The last argument is the tone sliders' maximum: 16 here, but 2 for recording, which leaves the
  // steps 0, 50 and 100 percent.
  playback_ = MakePage(QStringLiteral("Playback"), &masterBlock_, &bass_, &treble_, 16);
  recording_ = MakePage(QStringLiteral("Recording"), &recordBlock_, &bassR_, &trebleR_, 2);

  setFixedSize(kMixerDesignClientWidth, kMixerDesignClientHeight);
  connect(&refresh_, &QTimer::timeout, this, &TMixerFrmF::RefreshValues);
}

TMixerFrmF::~TMixerFrmF() {
  // Only the source columns are deleted here; the master blocks and tone sliders are children of
  // the pages and go with them. The backend is held by reference, so it is closed but not
  // destroyed.
  FreeMixerBlocks();
  backend_.Close();
}

TMixerFrmF::Page TMixerFrmF::MakePage(const QString& title, TMixerBlock** master, TMMSlider** bass,
                                      TMMSlider** treble, int toneMax) {
  Page p;
  p.page = new QWidget;
  pages_->addTab(p.page, title);
  *master = new TMixerBlock(p.page);
  p.tonePanel = new QWidget(p.page);
  auto makeTone = [&](const char* text, int top) {
    auto* l = new QLabel(QString::fromUtf8(text), p.tonePanel);
    l->move(8, top + 2);
    auto* s = new TMMSlider(Qt::Horizontal, p.tonePanel);
    s->setRange(0, toneMax);
    s->setGeometry(kToneSliderLeft, top, 200, 20);
    return s;
  };
  *bass = makeTone("Master Bass Level", 4);
  *treble = makeTone("Master Treble Level", 28);
  // Pages and tone panels are plain widgets, so their resize events are caught through
  // eventFilter.
  p.page->installEventFilter(this);
  p.tonePanel->installEventFilter(this);
  return p;
}

bool TMixerFrmF::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    // LayoutPages resizes the pages itself and may come back here; this ends because setting an
    // unchanged geometry sends no further resize event.
    if (watched == playback_.page || watched == recording_.page) LayoutPages();
    for (const Page* p : {&playback_, &recording_}) {
      if (watched != p->tonePanel) continue;
      const int width = ToneSliderWidth(p->tonePanel->width(), kToneSliderLeft);
      for (QObject* child : p->tonePanel->children()) {
        if (auto* s = qobject_cast<TMMSlider*>(child)) s->resize(width, s->height());
      }
    }
  }
  // The event is only observed and still reaches the widget.
  return QWidget::eventFilter(watched, event);
}

void TMixerFrmF::LayoutPages() {
  pages_->setGeometry(0, kTopPanelHeight, width(), height() - kTopPanelHeight);
  for (const Page* p : {&playback_, &recording_}) {
    // The tone panel keeps its fixed height at the bottom, and the blocks share what is above it;
    // max guards against a page lower than the panel.
    const int areaHeight = std::max(0, p->page->height() - kTonePanelHeight);
    p->tonePanel->setGeometry(0, areaHeight, p->page->width(), kTonePanelHeight);
    for (QObject* child : p->page->children()) {
      if (auto* b = qobject_cast<TMixerBlock*>(child)) b->resize(b->width(), areaHeight);
    }
  }
}

void TMixerFrmF::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The device is chosen on the first show only, so reopening the window keeps the selection and
  // the blocks.
  if (!shownOnce_) {
    shownOnce_ = true;
    std::string error;
    // Without a preferred card, or when it cannot be selected, the first device is tried.
    if (initialDevice_ < 0 || !model_.SelectDevice(initialDevice_, &error)) model_.SelectFirstDevice(&error);
    FillDevices();
    RebuildMixerBlocks();
  }
  // Started on each show because closeEvent stops it; a closed window does not poll the card.
  refresh_.start(500);
  raise();
  activateWindow();
}

void TMixerFrmF::closeEvent(QCloseEvent* event) {
  refresh_.stop();
  if (hooks_.closed) hooks_.closed(model_.Device());
  event->accept();
}

void TMixerFrmF::FillDevices() {
  // Clearing and filling the box emits currentIndexChanged, which would otherwise run DeviceChosen
  // and select a device halfway through.
  filling_ = true;
  devices_->clear();
  for (const MixerCard& card : model_.Devices()) {
    devices_->addItem(QString::fromStdString(card.name), card.id);
    if (card.id == model_.Device()) devices_->setCurrentIndex(devices_->count() - 1);
  }
  // The placeholder carries the id -1, which DeviceChosen ignores.
  if (devices_->count() == 0) devices_->addItem(QString::fromUtf8(kNoDeviceText), -1);
  // Without an open device the box still works if it lists several cards, so that another one can
  // be tried.
  devices_->setEnabled(!model_.NoDevice() || devices_->count() > 1);
  filling_ = false;
}

void TMixerFrmF::DeviceChosen(int index) {
  if (filling_ || index < 0) return;
  const int card = devices_->itemData(index).toInt();
  if (card < 0) return;
  std::string error;
  model_.SelectDevice(card, &error);
  // Runs even if the selection failed, so that the blocks match whatever state the model is in
  // now.
  RebuildMixerBlocks();
  if (hooks_.deviceChanged) hooks_.deviceChanged(model_.Device());
}

void TMixerFrmF::FreeMixerBlocks() {
  for (auto* list : {&playbackColumns_, &recordingColumns_}) {
    // Deleting a block also removes it from its page, so LayoutPages no longer finds it among the
    // children.
    for (TMixerBlock* b : *list) delete b;
    list->clear();
  }
}

// The order matters: old blocks go before new ones are added, the binding comes before the
// refresh, and the window takes the model's width before the pages are laid out.
void TMixerFrmF::RebuildMixerBlocks() {
  BusyGuard busy(this);
  FreeMixerBlocks();
  BuildPage(model_.Playback(), masterBlock_, playback_.page, playbackColumns_);
  BuildPage(model_.Recording(), recordBlock_, recording_.page, recordingColumns_);
  // Has to follow BuildPage, which unbinds a master block without an element and would wipe the
  // volume fallback set here.
  if (model_.NoDevice()) {
    if (synth_) {
      masterBlock_->BindVolumeOnly(QStringLiteral("Volume Control"),
                                   [this] { return PositionFromGain(synth_->Gain()); },
                                   [this](int v) { synth_->SetGain(GainFromPosition(v)); });
    }
    recordBlock_->Unbind(QStringLiteral("Master"));
  }
  // Called even without an element, because BindTone also removes the connection left from the
  // previous device. BindSynthTone relies on that and adds its own connection afterwards.
  BindTone(bass_, model_.Playback().bass, MixerDir::Playback);
  BindTone(treble_, model_.Playback().treble, MixerDir::Playback);
  if (!model_.Playback().bass) BindSynthTone(bass_, true);
  if (!model_.Playback().treble) BindSynthTone(treble_, false);
  BindTone(bassR_, model_.Recording().bass, MixerDir::Capture);
  BindTone(trebleR_, model_.Recording().treble, MixerDir::Capture);
  setFixedSize(model_.ClientWidth(), kMixerDesignClientHeight);
  LayoutPages();
  RefreshValues();
}

void TMixerFrmF::BuildPage(const MixerPage& page, TMixerBlock* master, QWidget* area,
                           std::vector<TMixerBlock*>& columns) {
  master->setGeometry(0, 0, kMixerBlockWidth, master->height());
  if (page.master) {
    BindBlock(master, *page.master);
  } else {
    master->Unbind(master == masterBlock_ ? QStringLiteral("Volume Control") : QStringLiteral("Master"));
  }
  for (const MixerColumn& column : page.sources) columns.push_back(AddMixerBlock(column.left, area, column));
}

TMixerBlock* TMixerFrmF::AddMixerBlock(int left, QWidget* area, const MixerColumn& column) {
  auto* block = new TMixerBlock(area);
  // The height is provisional; LayoutPages sets the final one.
  block->setGeometry(left, 0, column.width, masterBlock_->height());
  BindBlock(block, column);
  // A child added to a parent that is already visible stays hidden until it is shown explicitly.
  block->show();
  return block;
}

void TMixerFrmF::BindBlock(TMixerBlock* block, const MixerColumn& column) {
  block->Bind(column);
  // The column is captured by value, so the callback does not depend on the model's page data
  // staying in place. Binding again replaces both callbacks.
  block->onBalance = [this, column](const Balance& b) { model_.SetBalance(column, b); };
  block->onChecked = [this, column](bool on) { model_.SetChecked(column, on); };
}

void TMixerFrmF::BindTone(TMMSlider* slider, const std::optional<MixerElementId>& id, MixerDir dir) {
  // Drops every connection from this slider to the window; otherwise each rebuild would add a
  // handler, and old ones would write to the previous card's element.
  slider->disconnect(this);
  slider->setEnabled(id.has_value());
  if (!id) return;
  const int max = slider->maximum();
  connect(slider, &QAbstractSlider::valueChanged, this, [this, id = *id, dir, max](int v) {
    // Converts slider steps to percent: step 4 of 16 gives 25.
    if (!filling_) model_.SetLevel(id, dir, int(std::lround(100.0 * v / max)));
  });
}

void TMixerFrmF::BindSynthTone(TMMSlider* slider, bool bass) {
  // The card cannot shape the sound, so the slider shapes the synthesizer's output instead; with a
  // MIDI port no sound passes through the program and the slider stays disabled, saying why.
  const bool available = tone_ && tone_->Available();
  slider->setEnabled(available);
  slider->setToolTip(available || !tone_ ? QString() : QString::fromUtf8(kToneHintMidiPort));
  // With no connection made, a disabled slider changes nothing in the synthesizer.
  if (!available) return;
  const int max = slider->maximum();
  connect(slider, &QAbstractSlider::valueChanged, this, [this, bass, max](int v) {
    if (filling_) return;
    const double db = ToneDbFromPosition(v, max);
    // Both shelves are set together, so the one this slider does not control is read back and
    // passed on unchanged.
    tone_->SetTone(bass ? db : tone_->BassDb(), bass ? tone_->TrebleDb() : db);
  });
}

void TMixerFrmF::RefreshValues() {
  // Guards the tone sliders below; the blocks use their own flag. Without it rounding would alter
  // the card: 33 percent shows as step 5 of 16, which would be written back as 31 percent.
  filling_ = true;
  // Does nothing unless the block is bound to the synthesizer's volume.
  masterBlock_->RefreshFallback();
  const MixerPage* pages[2] = {&model_.Playback(), &model_.Recording()};
  TMixerBlock* masters[2] = {masterBlock_, recordBlock_};
  std::vector<TMixerBlock*>* columns[2] = {&playbackColumns_, &recordingColumns_};
  for (int i = 0; i < 2; ++i) {
    if (pages[i]->master) masters[i]->Show(model_.Read(*pages[i]->master));
    for (TMixerBlock* b : *columns[i]) b->Show(model_.Read(b->Column()));
  }
  auto tone = [&](TMMSlider* s, const std::optional<MixerElementId>& id, MixerDir dir) {
    if (!id || s->isSliderDown()) return;
    const int percent = model_.ReadLevel(*id, dir);
    // A negative reading leaves the slider where it is.
    if (percent >= 0) s->setValue(int(std::lround(percent * s->maximum() / 100.0)));
  };
  tone(bass_, model_.Playback().bass, MixerDir::Playback);
  tone(treble_, model_.Playback().treble, MixerDir::Playback);
  tone(bassR_, model_.Recording().bass, MixerDir::Capture);
  tone(trebleR_, model_.Recording().treble, MixerDir::Capture);
  if (tone_ && tone_->Available()) {
    // Only a slider without a card element shows the synthesizer's value, matching the choice made
    // in RebuildMixerBlocks; one being dragged is left alone.
    if (!model_.Playback().bass && !bass_->isSliderDown()) {
      // The reverse of the conversion in BindSynthTone: 6 dB on a 16-step slider gives (6 / 12 +
      // 1) / 2 * 16 = 12.
      bass_->setValue(PositionFromToneDb(tone_->BassDb(), bass_->maximum()));
    }
    if (!model_.Playback().treble && !treble_->isSliderDown()) {
      treble_->setValue(PositionFromToneDb(tone_->TrebleDb(), treble_->maximum()));
    }
  }
  filling_ = false;
}

}  // namespace tw
