// The player area of the main window and the player's menu entries.
#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ui/masterfrm.h"
#include "app/ui/masterfrm_player.h"
#include "grid/ui/gridmime.h"
#include "platform/qt/qtmessagebox.h"
#include "player/ui/cdpanel.h"
#include "player/ui/midioutport.h"
#include "player/ui/qtplayclock.h"

namespace tw {

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// A button that takes tune rows dragged from the library ("Add", "Add + Play"). Every drag is
// accepted; the drop decides by the keys it carries.
class KeyDropButton : public QPushButton {
 public:
  KeyDropButton(const char* caption, QWidget* parent) : QPushButton(QString::fromUtf8(caption), parent) {
    // Widgets refuse drops by default; without this none of the drag handlers below would be
    // called.
    setAcceptDrops(true);
  }
  std::function<void(const std::vector<std::string>&)> onDrop;

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
  void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
  void dropEvent(QDropEvent* e) override {
    std::vector<std::string> keys;
    // Data without readable keys, or a button without a handler, leaves the program as it is. The
    // drop is still accepted, in line with the drag before it.
    if (KeysFromMimeData(e->mimeData(), keys) && onDrop) onDrop(keys);
    e->acceptProposedAction();
  }
};

// A group of buttons side by side, placed as one control.
QWidget* ButtonGroup(const char* name, QWidget* parent) {
  auto* group = new QWidget(parent);
  group->setObjectName(QString::fromLatin1(name));
  // Callers add their buttons through the group's layout(), so the row is installed here. Without
  // margins and spacing the group is just as wide as its buttons.
  auto* row = new QHBoxLayout(group);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  return group;
}

// The short part of a hint ("Short|Long") for the tool tip, the long part for the status bar.
void SetHint(QWidget* w, const std::string& hint) {
  // "Add|Add music and play it last" gives the tool tip "Add" and the rest as status text. Without
  // a bar, find returns npos, substr then takes the whole string, and both places show the full
  // hint.
  const size_t bar = hint.find('|');
  w->setToolTip(Q(hint.substr(0, bar)));
  w->setStatusTip(Q(bar == std::string::npos ? hint : hint.substr(bar + 1)));
}

QIcon GlyphIcon(QWidget* w, Glyph g) {
  // Every glyph other than Pause and Play ends up as the stop sign.
  const QStyle::StandardPixmap p = g == Glyph::Pause  ? QStyle::SP_MediaPause
                                   : g == Glyph::Play ? QStyle::SP_MediaPlay
                                                      : QStyle::SP_MediaStop;
  return w->style()->standardIcon(p);
}

// A MIDI socket: a round five-pin connector with its key notch, as printed beside MIDI ports.
QIcon MidiPortIcon() {
  QPixmap pixmap(16, 16);
  // A new pixmap has undefined content, so it is cleared before drawing.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  // From here shapes are filled without an outline, where the ring above was an outline without a
  // fill.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 40));
  p.drawRect(QRectF(6.5, 1, 3, 2.5));
  // The circle's centre is (8, 8). The pins mirror each other about x = 8 and lie on its lower
  // half, opposite the notch at the top.
  const QPointF pins[] = {{4.5, 8}, {11.5, 8}, {5.5, 10.5}, {10.5, 10.5}, {8, 11.5}};
  for (const QPointF& pin : pins) p.drawEllipse(pin, 1.1, 1.1);
  return QIcon(pixmap);
}

}  // namespace

// Makes the button and enters it in buttons_, which is where Button() looks. Placing it in a
// layout is left to the caller. The icon comes as a plain number and is cast back to Qt's standard
// pixmap here.
QToolButton* TMasterPlayer::AddButton(QWidget* parent, const char* name, const char* hint, int icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(parent->style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)));
  b->setAutoRaise(true);
  SetHint(b, hint);
  buttons_.push_back(b);
  return b;
}

// Compares names exactly, case included, and returns null for an unknown one. The callers in this
// class use the result without a test, so a name given here must match one passed to AddButton.
QToolButton* TMasterPlayer::Button(const char* name) const {
  for (QToolButton* b : buttons_) {
    if (b->objectName() == QLatin1String(name)) return b;
  }
  return nullptr;
}

// Needs midi_ and player_ to exist: the display is attached to the one and the drop handlers call
// the other. The signals are connected at the very end because ConnectPlayerArea finds the buttons
// by name.
void TMasterPlayer::BuildPlayerArea() {
  // The window places every control of the player area itself (masterfrm_layout.cpp); only the
  // button groups lay out their own buttons.
  topPanel_ = new QWidget(frm_.centralWidget());
  topPanel_->setObjectName(QStringLiteral("TopPanel"));
  topPanel_->setFocusPolicy(Qt::StrongFocus);
  panel11_ = new QWidget(topPanel_);
  panel11_->setObjectName(QStringLiteral("Panel11"));
  auto* frame = new QVBoxLayout(panel11_);
  frame->setContentsMargins(0, 0, 0, 0);
  cdPanel_ = new TCDPanelP(panel11_);
  cdPanel_->setObjectName(QStringLiteral("CDPanelP1"));
  cdPanel_->AttachPlayer(midi_.get());
  cdPanel_->setMinimumSize(360, 56);  // three lines of text and the times beside them
  frame->addWidget(cdPanel_);
  // Its height is the lasting one (58 without the level meters, 80 with them); its width follows
  // the window.
  panel11_->setGeometry(kPanel11Left, kPanel11Top, 360, 58);

  slider_ = new TMMSlider(Qt::Horizontal, topPanel_);
  slider_->setObjectName(QStringLiteral("MMSlider1"));
  slider_->SetGroove(TMMSlider::Groove::Filled);  // the played part of the title
  // Only the starting range; the controller changes the maximum later through View::SetSliderMax.
  slider_->setRange(0, 1000);

  // The local pointers keep the full type, since onDrop is not part of QPushButton, which is all
  // that play_ and playReplace_ know.
  auto* play = new KeyDropButton("Add", topPanel_);
  auto* playReplace = new KeyDropButton("Add + Play", topPanel_);
  play->setObjectName(QStringLiteral("Play"));
  playReplace->setObjectName(QStringLiteral("PlayReplace"));
  SetHint(play, "Add|Add music and play it last");
  SetHint(playReplace, "Add + Play|Add music and play it first");
  // Bold: dropped titles go to the top of the program and play at once, the stronger of the two.
  QFont bold = playReplace->font();
  bold.setBold(true);
  playReplace->setFont(bold);
  // A drop on "Add" makes the same controller call as the pop-up's PlayB entry, and a drop on "Add
  // + Play" the same as PlayT. A change to one way of adding titles should keep the other in step.
  play->onDrop = [this](const std::vector<std::string>& keys) { player_->PlayDragDrop(keys); };
  playReplace->onDrop = [this](const std::vector<std::string>& keys) { player_->PlayReplaceDragDrop(keys); };
  play_ = play;
  playReplace_ = playReplace;
  // Keyboard order as on screen: "Add + Play" first.
  QWidget::setTabOrder(playReplace, play);

  QWidget* listPanel = ButtonGroup("ListPanel", topPanel_);
  // A braced list is evaluated from left to right, so the buttons are made and shown in the order
  // written.
  for (QToolButton* b : {AddButton(listPanel, "ProgView", "View|View the program currently playing",
                                   QStyle::SP_FileDialogDetailedView),
                         AddButton(listPanel, "Shuffle", "Shuffle|Play the program in a random order",
                                   QStyle::SP_BrowserReload),
                         AddButton(listPanel, "MusicClear", "Clear|Erase the currently playing program",
                                   QStyle::SP_DialogResetButton)})
    listPanel->layout()->addWidget(b);
  QWidget* playPanel = ButtonGroup("PlayPanel", topPanel_);
  for (QToolButton* b :
       {AddButton(playPanel, "Back", "Previous|Restart play with the previously playing title",
                  QStyle::SP_MediaSkipBackward),
        AddButton(playPanel, "RepeatSB", "Repeat|Play the current title again from its start",
                  QStyle::SP_BrowserReload),
        AddButton(playPanel, "PlayNext", "Next|Play the next title in the program",
                  QStyle::SP_MediaSkipForward),
        AddButton(playPanel, "Pause", "Pause|Pause play", QStyle::SP_MediaPause),
        AddButton(playPanel, "OneStop", kHintStopCurrent, QStyle::SP_MediaStop),
        AddButton(playPanel, "AllStop", "Zap|Erase the current music program and stop play immediately",
                  QStyle::SP_DialogDiscardButton)})
    playPanel->layout()->addWidget(b);
  // The sound buttons; the volume button joins them.
  QWidget* soundPanel = ButtonGroup("SoundPanel", topPanel_);
  QToolButton* outPort =
      AddButton(soundPanel, "OutPort", "MIDI port|Choose the MIDI output port", QStyle::SP_DriveNetIcon);
  // Replaces the standard icon that AddButton has just set.
  outPort->setIcon(MidiPortIcon());
  soundPanel->layout()->addWidget(outPort);
  // The tool-row cycle (music toolbar, visual effects); the library gives them their command and look.
  QWidget* toolPanelLeft = ButtonGroup("ToolPanelLeft", topPanel_);
  toolPanelLeft->layout()->addWidget(
      AddButton(toolPanelLeft, "ToolsLeft", "Hide|Hide music toolbar", QStyle::SP_ArrowUp));
  QWidget* toolPanelRight = ButtonGroup("ToolPanelRight", topPanel_);
  toolPanelRight->layout()->addWidget(
      AddButton(toolPanelRight, "ToolsRight", "Hide|Hide music toolbar", QStyle::SP_ArrowUp));
  // The left switch stands in the row's first gap, just right of the two drop buttons.
  toolPanelLeft->move(kPlayReplaceLeft + playReplace->sizeHint().width() + play->sizeHint().width() + kRowGap,
                      0);

  frm_.AddMainCommand(play);
  frm_.AddMainCommand(playReplace);
  // Seeking or stepping during a long operation (an import with its progress window) would pull
  // the player from under it.
  frm_.AddMainCommand(slider_);
  frm_.AddMainCommand(Button("Back"));
  frm_.AddMainCommand(Button("PlayNext"));
  frm_.AddMainCommand(outPort);
  // They only take dropped titles: a click shows what they are for.
  play->setProperty("helpContext", 4);
  playReplace->setProperty("helpContext", 3);
  for (QAbstractButton* b :
       {static_cast<QAbstractButton*>(play), static_cast<QAbstractButton*>(playReplace)}) {
    // The button passes itself and forces the help, while the ordinary commands pass sender() and
    // false and go on with their work when no help is wanted.
    connect(b, &QAbstractButton::clicked, this, [this, b] { frm_.TryContextHelp(b, true); });
  }
  ConnectPlayerArea();
}

QWidget* TMasterPlayer::Group(const char* name) const {
  // Looks only at the direct children of the top panel. A button inside a group, such as "Pause",
  // is therefore not found, but another direct child, such as "Play", would be.
  return topPanel_->findChild<QWidget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// Runs once, after all buttons exist. Commands that first ask for context help go through a
// handler of this class; the others call the controller straight away.
void TMasterPlayer::ConnectPlayerArea() {
  connect(Button("Back"), &QToolButton::clicked, this, [this] {
    // Switched off before the step is taken, so a quick second click cannot ask for another one.
    // The next ApplyTransport or mainButtons call sets the state again. PlayNext works the same
    // way.
    frm_.SetCommandEnabled(Button("Back"), false);
    player_->BackClick();
  });
  connect(Button("PlayNext"), &QToolButton::clicked, this, [this] {
    frm_.SetCommandEnabled(Button("PlayNext"), false);
    player_->PlayNextClick();
  });
  connect(Button("RepeatSB"), &QToolButton::clicked, this, [this] { player_->RepeatSBClick(); });
  connect(Button("Pause"), &QToolButton::clicked, this, [this] { player_->PauseClick(); });
  connect(Button("OneStop"), &QToolButton::clicked, this, [this] { player_->OneStopClick(); });
  connect(Button("AllStop"), &QToolButton::clicked, this, &TMasterPlayer::AllStopClick);
  connect(Button("ProgView"), &QToolButton::clicked, this, &TMasterPlayer::Viewtitles1Click);
  connect(Button("Shuffle"), &QToolButton::clicked, this, &TMasterPlayer::Shuffle2Click);
  connect(Button("MusicClear"), &QToolButton::clicked, this, &TMasterPlayer::MusicClearClick);
  connect(Button("OutPort"), &QToolButton::clicked, this, &TMasterPlayer::N19Click);
  // Qt raises sliderMoved only while the thumb is held down. The tick's setValue is skipped in
  // that state, so the player's own progress never comes back as a seek.
  connect(slider_, &QAbstractSlider::sliderMoved, this, [this](int value) { player_->SliderTrack(value); });
  connect(slider_, &QAbstractSlider::sliderReleased, this, [this] { player_->SliderTrackEnd(); });
  // Arrows, Page Up/Down, Home, End and the wheel move the thumb without a drag: each seeks as a
  // drag's end does, or the next tick would put the thumb back. The wheel reports its step as a
  // move, like a drag does; only a move with the thumb held down is a drag.
  connect(slider_, &QAbstractSlider::actionTriggered, this, [this](int action) {
    if (action == QAbstractSlider::SliderNoAction) return;
    // A real drag is left to the two connections above; handling it here too would end the seek at
    // each step of the drag.
    if (action == QAbstractSlider::SliderMove && slider_->isSliderDown()) return;
    // Qt raises actionTriggered after moving sliderPosition() but before updating value(). One
    // page step of 10 up from 300 reads 310 here, while value() would still give 300.
    player_->SliderTrack(slider_->sliderPosition());
    player_->SliderTrackEnd();
  });
}

void TMasterPlayer::BuildMenus() {
  QMenuBar* bar = frm_.menuBar();
  // Stays null when there is no Help menu; insertMenu then appends at the end of the bar.
  QAction* before = nullptr;
  if (auto* help = frm_.findChild<QMenu*>(QStringLiteral("Help1"))) before = help->menuAction();
  music1_ = new QMenu(QStringLiteral("&Program"), bar);
  music1_->setObjectName(QStringLiteral("Music1"));
  music1_->menuAction()->setStatusTip(QStringLiteral("Viewing and managing the current music program"));
  music1_->addAction(QStringLiteral("&View titles"), this, &TMasterPlayer::Viewtitles1Click)
      ->setObjectName(QStringLiteral("Viewtitles1"));
  music1_->addAction(QStringLiteral("&Shuffle"), this, &TMasterPlayer::Shuffle2Click)
      ->setObjectName(QStringLiteral("Shuffle1"));
  QAction* erase = music1_->addAction(QStringLiteral("&Erase"), this, &TMasterPlayer::MusicClearClick);
  erase->setObjectName(QStringLiteral("Erase1"));
  erase->setStatusTip(QStringLiteral("Erase the current music program"));
  QAction* zap = music1_->addAction(QStringLiteral("&Erase and stop play"), this, &TMasterPlayer::AllStopClick);
  zap->setObjectName(QStringLiteral("Eraseandstopplay1"));
  zap->setStatusTip(QStringLiteral("Erase the current music program and stop play immediately"));
  bar->insertMenu(before, music1_);

  // Another part of the window may have made this menu already. It is then reused, and only a menu
  // made here is put in the bar and registered as a main command.
  QMenu* settings = frm_.findChild<QMenu*>(QStringLiteral("Settings1"));
  if (!settings) {
    settings = new QMenu(QStringLiteral("&Settings"), bar);
    settings->setObjectName(QStringLiteral("Settings1"));
    bar->insertMenu(before, settings);
    frm_.AddMainCommand(settings->menuAction());
  }
  settings->addAction(QStringLiteral("&MIDI output port..."), this, &TMasterPlayer::N19Click)
      ->setObjectName(QStringLiteral("N19"));
  QMenu* resets = settings->addMenu(QStringLiteral("&Reset before play"));
  resets->setObjectName(QStringLiteral("Resets1"));
  // An action group is exclusive by default, so a click on one entry clears the mark of the one
  // chosen before.
  auto* group = new QActionGroup(resets);
  const std::pair<const char*, const char*> items[] = {{"GMGS1", "&GM then GS"},
                                                       {"GSGM1", "GS &then GM"},
                                                       {"GM1", "G&M only"},
                                                       {"GS1", "G&S only"},
                                                       {"None1", "&None"}};
  // Runs parallel to items: index 2 pairs "GM1" with GMOnly. A new entry must go to the same place
  // in both arrays, and the loop's bound of 5 must grow with them.
  const ResetChoice choices[] = {ResetChoice::GMThenGS, ResetChoice::GSThenGM, ResetChoice::GMOnly,
                                 ResetChoice::GSOnly, ResetChoice::None};
  for (size_t i = 0; i < 5; ++i) {
    QAction* a = resets->addAction(QString::fromUtf8(items[i].second));
    a->setObjectName(QString::fromLatin1(items[i].first));
    a->setCheckable(true);
    group->addAction(a);
    const ResetChoice choice = choices[i];
    // triggered comes from a user's choice and not from setChecked, so the marks that
    // SetResetChoice sets do not call it again.
    connect(a, &QAction::triggered, this, [this, choice] { SetResetChoice(choice); });
    resets_.push_back({a, choice});
  }
  looping1_ = settings->addAction(QStringLiteral("&Auto looping"));
  looping1_->setObjectName(QStringLiteral("Looping1"));
  looping1_->setStatusTip(QStringLiteral("Loop through the music program indefinitely"));
  looping1_->setCheckable(true);
  // toggled, unlike triggered, also fires when ApplySettings changes the mark, so this handler can
  // write back the value that was just read from the settings.
  connect(looping1_, &QAction::toggled, this, [this](bool on) {
    player_->looping = on;
    frm_.core().settings.autoLooping = on;
  });
  playLastProg_ = settings->addAction(QStringLiteral("&Play last program on launch"));
  playLastProg_->setObjectName(QStringLiteral("PlayLastProg"));
  playLastProg_->setCheckable(true);
  connect(playLastProg_, &QAction::toggled, this,
          [this](bool on) { frm_.core().settings.playLastProg = on; });
  // Gives the new entries their first state. It has to come after all of them are made, since it
  // uses looping1_, playLastProg_ and resets_.
  ApplySettings();
}

// Keeps the controller, the four settings flags and the menu marks in step. At most one flag is
// true afterwards: GMOnly sets gmReset and clears the other three, and None clears all four.
void TMasterPlayer::SetResetChoice(ResetChoice choice) {
  player_->resetChoice = choice;
  Settings& s = frm_.core().settings;
  s.gmgsReset = choice == ResetChoice::GMThenGS;
  s.gsgmReset = choice == ResetChoice::GSThenGM;
  s.gmReset = choice == ResetChoice::GMOnly;
  s.gsReset = choice == ResetChoice::GSOnly;
  for (auto& [action, c] : resets_) action->setChecked(c == choice);
}

void TMasterPlayer::ApplySettings() {
  // A copy, because SetResetChoice and the toggled handlers write to the live settings while this
  // method is still reading.
  const Settings s = frm_.core().settings;
  ResetChoice choice = ResetChoice::None;
  // The first flag set in this order wins. If gmgsReset and gsReset are both true, the choice is
  // GMThenGS, and SetResetChoice then clears gsReset in the live settings.
  if (s.gmgsReset) {
    choice = ResetChoice::GMThenGS;
  } else if (s.gsgmReset) {
    choice = ResetChoice::GSThenGM;
  } else if (s.gmReset) {
    choice = ResetChoice::GMOnly;
  } else if (s.gsReset) {
    choice = ResetChoice::GSOnly;
  }
  SetResetChoice(choice);
  looping1_->setChecked(s.autoLooping);
  // Set directly as well, because setChecked raises no toggled signal when the mark already has
  // the wanted state.
  player_->looping = s.autoLooping;
  playLastProg_->setChecked(s.playLastProg);
  // Only the port number is taken over here; the restart handling of a port change is in N19Click.
  midi_->OutPort = s.midiOutPort;
}

void TMasterPlayer::N19Click() {
  if (frm_.TryContextHelp(sender(), false)) return;
  Settings& s = frm_.core().settings;
  // Read before the dialog opens, since the dialog works on midi_ itself and OutPort may have
  // changed when it closes.
  const int oldPort = midi_->OutPort;
  {
    TMIDIOPortFrm dialog(*midi_, s.doRestartOnPortChange, s.restartPosOnPortChange, &frm_);
    frm_.CenterForm(&dialog);
    // The result is not looked at: both restart choices are stored however the dialog was closed.
    // The block ends the dialog's life before the controller handles the port change.
    ExecDialog(dialog);
    frm_.repaint();
    s.doRestartOnPortChange = dialog.RestartChecked();
    s.restartPosOnPortChange = dialog.RestartAtPositionChecked();
  }
  s.midiOutPort = midi_->OutPort;
  // The controller gets the old port to compare with the one now in midi_, along with the two
  // choices just stored.
  player_->AfterPortChange(oldPort, s.doRestartOnPortChange, s.restartPosOnPortChange);
}

// Turns the controller's button states into enabled flags, in one pass over the names. The states
// carry no pause hint, so the last one given to ApplyFaces is used again, which keeps the hint in
// line with what was shown before.
void TMasterPlayer::ApplyTransport(const TransportButtons& b) {
  music1_->setEnabled(b.music1);
  const std::pair<const char*, bool> states[] = {
      {"Back", b.back},        {"PlayNext", b.playNext}, {"RepeatSB", b.repeat},       {"Pause", b.pause},
      {"OneStop", b.oneStop},  {"AllStop", b.allStop},   {"MusicClear", b.musicClear}, {"Shuffle", b.shuffle},
      {"ProgView", b.progView}};
  for (const auto& [name, on] : states) frm_.SetCommandEnabled(Button(name), on);
  ApplyFaces(b.faces, pauseHint_);
}

void TMasterPlayer::ApplyFaces(const TransportFaces& faces, const std::string& pauseHint) {
  QToolButton* pause = Button("Pause");
  QToolButton* oneStop = Button("OneStop");
  pause->setIcon(GlyphIcon(pause, faces.pauseGlyph));
  // ApplyTransport passes pauseHint_ itself, so this can assign the string to itself, which
  // std::string allows.
  pauseHint_ = pauseHint;
  SetHint(pause, pauseHint_);
  oneStop->setIcon(GlyphIcon(oneStop, faces.oneStopGlyph));
  SetHint(oneStop, faces.oneStopHint);
}

}  // namespace tw
