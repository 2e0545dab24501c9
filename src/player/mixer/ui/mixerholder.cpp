/*
 * Creates, shows and frees the mixer window together with the backend it works on. VolumeClick and
 * ShowForPlugin both go through ShowMixerWindow, which builds the pair if there is no window and
 * otherwise brings the existing one forward. The window's closed hook starts the timer, whose tick
 * calls FreeWindow unless the window is shown again first. An exception while building or showing
 * drops both objects and gives the caller false.
 */
#include "player/mixer/ui/mixerholder.h"

#include <QApplication>

#include "platform/qt/placement.h"

namespace tw {

TMixerHolder::TMixerHolder(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
  if (!deps_.external.installed) {
    const VolumeControlHooks system = SystemVolumeControlHooks();
    deps_.external.installed = system.installed;
    deps_.external.running = system.running;
    deps_.external.run = system.run;
  }
  if (!deps_.external.beep) deps_.external.beep = [] { QApplication::beep(); };
  timer_.setInterval(1000);
  timer_.setSingleShot(false);
  connect(&timer_, &QTimer::timeout, this, &TMixerHolder::tmrMixerFrmTimer);
}

TMixerHolder::~TMixerHolder() { FreeWindow(); }

bool TMixerHolder::ShowMixerWindow() {
  try {
    if (!window_) {
      backend_ = deps_.makeBackend ? deps_.makeBackend() : CreateAlsaMixer();
      TMixerFrmF::Hooks hooks;
      hooks.deviceChanged = [this](int card) {
        if (deps_.deviceChanged) deps_.deviceChanged(card);
      };
      hooks.closed = [this](int card) {
        if (deps_.deviceChanged) deps_.deviceChanged(card);
        // Freeing waits for the timer, so the window is not deleted from within its own callback.
        timer_.start();
      };
      window_ = new TMixerFrmF(*backend_, deps_.synth, std::move(hooks), nullptr, deps_.tone);
      window_->SetInitialDevice(deps_.currentDevice ? deps_.currentDevice() : -1);
      // Its size is known once the device's columns are built.
      CenterOnScreen(window_);
    }
    // A window that closes and is asked for again within the second is shown again, not freed.
    timer_.stop();
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    KeepOnScreen(window_);  // the show built the device's columns: the width may have grown
    window_->raise();
    window_->activateWindow();
    return true;
  } catch (...) {
    try {
      FreeWindow();
    } catch (...) {
    }
    return false;
  }
}

VolumeControlResult TMixerHolder::VolumeClick() {
  // Works on a copy, so the callback set for this click is not stored in deps_.
  VolumeControlHooks hooks = deps_.external;
  hooks.showMixerWindow = [this] { return ShowMixerWindow(); };
  return OpenVolumeControl(hooks);
}

void TMixerHolder::ShowForPlugin() {
  if (ShowMixerWindow()) window_->AfterExternalShow();
}

void TMixerHolder::VisualEffectsChanged() {
  if (window_) window_->VisualEffectsChanged();
}

void TMixerHolder::tmrMixerFrmTimer() {
  timer_.stop();
  try {
    FreeWindow();
  } catch (...) {
  }
}

void TMixerHolder::FreeWindow() {
  // The window keeps a reference to *backend_, so it must go before the backend. Deleting a null
  // window does nothing.
  delete window_.data();
  window_ = nullptr;
  backend_.reset();
}

}  // namespace tw
