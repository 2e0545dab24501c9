/*
 * Builds a form through the constructor stored with the MIME registration, makes it a native child
 * of the browser's X window and takes it down again. Attaching records the window id first,
 * because both the embedding and the size query read it; detaching drops the form before that id
 * is cleared. A window change only refits a form that already exists.
 */
#include "plugin/ui/formplugin.h"

#include <QGuiApplication>
#include <QWindow>
#include <typeinfo>

#include "plugin/ui/qthost.h"

namespace tw::plugin {

namespace {

std::unique_ptr<TPlugin> CreateFormPlugin(PluginArgs args) {
  return std::make_unique<TFormPlugin>(std::move(args));
}

}  // namespace

TSubclassedPlugin::~TSubclassedPlugin() {
  TSubclassedPlugin::DetachWindow();
}

void TSubclassedPlugin::AttachWindow() {
  attached_ = reinterpret_cast<unsigned long>(window());
}

void TSubclassedPlugin::DetachWindow() {
  attached_ = 0;
}

bool TSubclassedPlugin::WindowSize(int& width, int& height) const {
  return XWindowSize(attached_, width, height);
}

TFormPlugin::~TFormPlugin() {
  DropForm();
}

void TFormPlugin::AttachWindow() {
  TSubclassedPlugin::AttachWindow();
  if (attachedWindow() == 0 || !EnsureQtApplication()) return;
  form_ = CreateForm();
  try {
    form_->setAttribute(Qt::WA_NativeWindow);
    // winId() forces the native window into being, so its background can go before the first show
    // and windowHandle() is not null below.
    ClearWindowBackground(static_cast<unsigned long>(form_->winId()));
    host_ = QWindow::fromWinId(static_cast<WId>(attachedWindow()));
    form_->windowHandle()->setParent(host_);
    ResizeForm();
    form_->show();
  } catch (...) {
    DropForm();
  }
}

void TFormPlugin::DetachWindow() {
  DropForm();
  TSubclassedPlugin::DetachWindow();
}

void TFormPlugin::WindowChanged() {
  if (form_ && attachedWindow() != 0) ResizeForm();
}

void TFormPlugin::ResizeForm() {
  int width = 0;
  int height = 0;
  // When the size cannot be read, the form keeps the geometry it had.
  if (!WindowSize(width, height)) return;
  form_->setGeometry(0, 0, width, height);
}

std::unique_ptr<TPluginForm> TFormPlugin::CreateForm() {
  auto* info = dynamic_cast<TPluginFormInfo*>(formInfo());
  // A registration that carries no form constructor ends here instead of in a call through null.
  if (info == nullptr || info->formClass == nullptr) throw std::bad_cast();
  return std::unique_ptr<TPluginForm>(info->formClass(this));
}

void TFormPlugin::DropForm() {
  // The form's window first: Qt counts it among the host window's children.
  const bool had = form_ != nullptr;
  form_.reset();
  // The browser may destroy its window right after this returns; the form's window must be gone by
  // then, not merely queued for the X server.
  if (had) QGuiApplication::sync();
  // Deleting null does nothing, so the destructor may run this again after DetachWindow.
  delete host_;
  host_ = nullptr;
}

TPluginForm::TPluginForm(TPlugin* plugin) : QWidget(nullptr), plugin_(plugin) {
  InitForm();
}

void TPluginForm::InitForm() {
  setWindowFlag(Qt::FramelessWindowHint, true);
}

void RegisterFormPlugin(std::string_view mimeText, FormClass formClass) {
  RegisterPluginClass(CreateFormPlugin, mimeText, std::make_unique<TPluginFormInfo>(formClass));
}

}  // namespace tw::plugin
