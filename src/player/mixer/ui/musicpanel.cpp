/*
 * Holds the three effect displays on a black panel and the pop-up menu that chooses among them.
 * The menu's check marks are the only record of the choice: Choice reads them, and SetChoice and
 * the click methods write them. Each change, and each resize, ends in ArrangeVisualEffects, which
 * places and shows the displays to match.
 */
#include "player/mixer/ui/musicpanel.h"

namespace tw {

TMusicPanel::TMusicPanel(QWidget* parent)
    : QWidget(parent), spectrum_(new TSpectrumView(this)), oscope_(new TOscilloscopeView(this)),
      spectrogram_(new TSpectrogramView(this)), popup_(new QMenu(this)) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  specBars_ = AddCheck("Spectrum &bars", true);
  lights_ = AddCheck("&Oscilloscope", false);
  specGraph_ = AddCheck("&Spectrograph", false);
  popup_->addSeparator();
  popup_->addAction(QStringLiteral("&Cancel"));
  // The displays cover the panel, so each opens the menu itself. The position arrives in the
  // coordinates of the widget that was clicked, hence the captured w.
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(spectrum_), static_cast<QWidget*>(oscope_),
                     static_cast<QWidget*>(spectrogram_)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this, [this, w](QPoint pos) { popup_->popup(w->mapToGlobal(pos)); });
  }
  oscope_->hide();
  spectrogram_->hide();
}

QAction* TMusicPanel::AddCheck(const char* text, bool checked) {
  QAction* a = popup_->addAction(QString::fromUtf8(text));
  a->setCheckable(true);
  a->setChecked(checked);
  // The menu has toggled the mark by the time this runs.
  connect(a, &QAction::triggered, this, &TMusicPanel::ArrangeVisualEffects);
  return a;
}

DisplayChoice TMusicPanel::Choice() const {
  return {specBars_->isChecked(), lights_->isChecked(), specGraph_->isChecked()};
}

void TMusicPanel::SetChoice(const DisplayChoice& choice) {
  // setChecked emits toggled but not triggered, so the three marks change without a layout for
  // each, and one call at the end arranges them together.
  specBars_->setChecked(choice.specBars);
  lights_->setChecked(choice.lights);
  specGraph_->setChecked(choice.specGraph);
  ArrangeVisualEffects();
}

void TMusicPanel::Spectrumbars1Click() {
  specBars_->setChecked(!specBars_->isChecked());
  ArrangeVisualEffects();
}

void TMusicPanel::Lights1Click() {
  lights_->setChecked(!lights_->isChecked());
  ArrangeVisualEffects();
}

void TMusicPanel::Spectrograph1Click() {
  specGraph_->setChecked(!specGraph_->isChecked());
  ArrangeVisualEffects();
}

void TMusicPanel::ArrangeVisualEffects() {
  DisplayChoice choice = Choice();
  // The tw:: prefix is needed to reach the layout function, since this method has the same name
  // and hides it.
  const auto rects = tw::ArrangeVisualEffects(choice, width(), height(), kDisplayLeft);
  // Takes the mark from choice as it stands after the layout call, so the menu agrees with what is
  // shown.
  specBars_->setChecked(choice.specBars);
  QWidget* displays[3] = {spectrum_, oscope_, spectrogram_};
  for (int i = 0; i < 3; ++i) {
    const DisplayRect& r = rects[size_t(i)];
    displays[i]->setGeometry(r.left, r.top, r.width, r.height);
    displays[i]->setVisible(r.visible);
  }
}

void TMusicPanel::ClearDisplays() {
  spectrum_->Clear();
  oscope_->Clear();
  spectrogram_->Clear();
}

void TMusicPanel::resizeEvent(QResizeEvent*) { ArrangeVisualEffects(); }

}  // namespace tw
