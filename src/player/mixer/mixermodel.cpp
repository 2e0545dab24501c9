/*
 * Turns the open card's element list into a playback and a recording page, and turns edits of a
 * column into backend calls. Choosing a device closes the old card, opens the new one and rebuilds
 * both pages from what the backend then reports. The pages hold layout and copied element ids but
 * no levels: reads and writes of volumes and switches go straight to the backend. In between, a
 * channel pair becomes volume and balance, and a playback switch becomes its inverse, the mute
 * box.
 */
#include "player/mixer/mixermodel.h"

#include <algorithm>
#include <cmath>

#include <cctype>

namespace tw {

namespace {

// Only name is folded to lower case, so word must be given in lower case already.
bool NameHas(const std::string& name, std::string_view word) {
  std::string folded = name;
  for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
  return folded.find(word) != std::string::npos;
}
bool IsTone(const MixerElement& e) { return NameHas(e.id.name, "bass") || NameHas(e.id.name, "treble"); }

std::string Caption(const MixerElementId& id) {
  return id.index > 0 ? id.name + " " + std::to_string(id.index) : id.name;
}

MixerColumn MakeColumn(const MixerElement& e, MixerDir dir, std::string caption) {
  MixerColumn c;
  c.caption = std::move(caption);
  c.element = e.id;
  c.dir = dir;
  if (dir == MixerDir::Playback) {
    c.hasVolume = e.playbackVolume;
    c.hasPan = e.playbackStereo;
    c.checkCaption = e.playbackSwitch ? "&Mute" : "";
  } else {
    c.hasVolume = e.captureVolume;
    c.hasPan = e.captureStereo;
    c.checkCaption = e.captureSwitch ? "&Select" : "";
  }
  return c;
}

// The master element of a page: the one of the preferred name, else the first that qualifies.
const MixerElement* PickMaster(const std::vector<MixerElement>& elements, std::string_view preferred,
                               bool (*qualifies)(const MixerElement&)) {
  const MixerElement* first = nullptr;
  for (const auto& e : elements) {
    if (!qualifies(e) || IsTone(e)) continue;
    // The exact name with index 0 wins even if another qualifying element came earlier; a second
    // element of that name, with a higher index, counts only as a fallback.
    if (e.id.name == preferred && e.id.index == 0) return &e;
    if (!first) first = &e;
  }
  return first;
}

bool HasPlayback(const MixerElement& e) { return e.playbackVolume; }
bool HasCapture(const MixerElement& e) { return e.captureVolume || e.captureSwitch; }

// Call it with the same elements for both pages. The master is picked first because the loop must
// leave it out of the sources, and the clearing at the top lets the same page be filled again for
// another card.
void FillPage(MixerPage& page, const std::vector<MixerElement>& elements, MixerDir dir, std::string_view preferred,
              const char* masterCaption, bool (*qualifies)(const MixerElement&)) {
  page.master.reset();
  page.sources.clear();
  page.bass.reset();
  page.treble.reset();
  const MixerElement* master = PickMaster(elements, preferred, qualifies);
  if (master) page.master = MakeColumn(*master, dir, masterCaption);
  // The first source starts at 91, after the 90-pixel master block and the divider, and this holds
  // even when the page has no master. The second starts at 181.
  int x = kMixerBlockWidth + 1;
  for (const auto& e : elements) {
    const bool volume = dir == MixerDir::Playback ? e.playbackVolume : e.captureVolume;
    if (IsTone(e)) {
      // The first match with a volume in this direction is kept and later ones are ignored. A tone
      // element never gets a column, even when it has no usable volume here.
      if (volume && NameHas(e.id.name, "bass") && !page.bass) page.bass = e.id;
      if (volume && NameHas(e.id.name, "treble") && !page.treble) page.treble = e.id;
      continue;
    }
    // Comparing addresses works because master points into this same vector.
    if (!qualifies(e) || &e == master) continue;
    MixerColumn c = MakeColumn(e, dir, Caption(e.id));
    c.left = x;
    x = c.Right();
    page.sources.push_back(std::move(c));
  }
}

}  // namespace

int MixerPage::Right() const {
  return sources.empty() ? kMixerBlockWidth + 1 : sources.back().Right();
}

Balance JoinBalance(int left, int right) {
  Balance b;
  b.volume = std::max(left, right);
  // Left 40 and right 80 give volume 80 and pan 100 * 40 / 80 = 50. When both are 0 the division
  // is skipped and pan stays 0, so a silent pair carries no balance.
  if (b.volume > 0) b.pan = int(std::lround(100.0 * (right - left) / b.volume));
  return b;
}

// Only the quieter side is scaled down; the other keeps the full volume. Volume 80 with pan 50
// gives left 80 * 50 / 100 = 40 and right 80, the inverse of JoinBalance apart from rounding.
void SplitBalance(const Balance& b, int* left, int* right) {
  const int pan = std::clamp(b.pan, -100, 100);
  *left = int(std::lround(b.volume * (pan > 0 ? 100 - pan : 100) / 100.0));
  *right = int(std::lround(b.volume * (pan < 0 ? 100 + pan : 100) / 100.0));
}

bool TMixerModel::SelectDevice(int cardId, std::string* error) {
  backend_.Close();
  const bool ok = backend_.Open(cardId, error);
  // Runs after a failed open too, so the columns of the card just closed do not linger.
  Build();
  return ok;
}

bool TMixerModel::SelectFirstDevice(std::string* error) {
  const auto cards = backend_.Cards();
  if (cards.empty()) {
    backend_.Close();
    Build();
    if (error) *error = "No mixer device";
    return false;
  }
  return SelectDevice(cards.front().id, error);
}

void TMixerModel::Build() {
  const std::vector<MixerElement> elements = NoDevice() ? std::vector<MixerElement>{} : backend_.Elements();
  FillPage(playback_, elements, MixerDir::Playback, "Master", "Volume Control", HasPlayback);
  FillPage(recording_, elements, MixerDir::Capture, "Capture", "Master", HasCapture);
}

int TMixerModel::ClientWidth() const {
  if (NoDevice()) return kMixerDesignClientWidth;
  int width = playback_.Right() + 4;
  const int x = recording_.Right();
  // The wider page decides. Three playback sources end at 361 and ask for 365; five recording
  // sources end at 541 and raise the width to 545.
  if (width < x + 3) width = x + 4;
  return std::max(width, kMixerMinClientWidth);
}

TMixerModel::ColumnState TMixerModel::Read(const MixerColumn& column) {
  ColumnState s;
  int left = 0, right = 0;
  if (column.hasVolume && backend_.GetVolume(column.element, column.dir, 0, &left)) {
    // A mono element, or a right channel that cannot be read, takes the left value, which makes
    // the pan 0.
    if (!column.hasPan || !backend_.GetVolume(column.element, column.dir, 1, &right)) right = left;
    s.balance = JoinBalance(left, right);
  }
  bool on = false;
  if (!column.checkCaption.empty() && backend_.GetSwitch(column.element, column.dir, &on)) {
    // A playback switch that is on lets the sound through: the "&Mute" box is its opposite.
    s.checked = column.dir == MixerDir::Playback ? !on : on;
  }
  return s;
}

// Without a pan only channel 0 is written, and the balance's pan is ignored.
void TMixerModel::SetBalance(const MixerColumn& column, const Balance& balance) {
  if (!column.hasVolume) return;
  int left = balance.volume, right = balance.volume;
  if (column.hasPan) SplitBalance(balance, &left, &right);
  backend_.SetVolume(column.element, column.dir, 0, left);
  if (column.hasPan) backend_.SetVolume(column.element, column.dir, 1, right);
}

void TMixerModel::SetChecked(const MixerColumn& column, bool checked) {
  if (column.checkCaption.empty()) return;
  // Ticking the mute box turns the playback switch off, the same inversion that Read applies.
  backend_.SetSwitch(column.element, column.dir, column.dir == MixerDir::Playback ? !checked : checked);
}

// Channel 0 stands for the whole element, which fits SetLevel writing one value to both channels.
int TMixerModel::ReadLevel(const MixerElementId& id, MixerDir dir) {
  int percent = 0;
  return backend_.GetVolume(id, dir, 0, &percent) ? percent : -1;
}

void TMixerModel::SetLevel(const MixerElementId& id, MixerDir dir, int percent) {
  backend_.SetVolume(id, dir, 0, percent);
  backend_.SetVolume(id, dir, 1, percent);
}

}  // namespace tw
