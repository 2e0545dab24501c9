#pragma once
// A plug-in instance that shows a form inside the window the browser gives the embed: the form is a
// frameless child of that X window, fills it and follows its size. The browser's window itself is
// left as it is; the form's own window has no background, so nothing flashes white behind it.
#include <QWidget>
#include <memory>
#include <string_view>

#include "plugin/tplugin.h"

class QWindow;

namespace tw::plugin {

class TPluginForm;
// Constructs the form for a plug-in (the form class's constructor).
using FormClass = TPluginForm* (*)(TPlugin* plugin);

class TPluginFormInfo : public PluginFormInfoBase {
 public:
  explicit TPluginFormInfo(FormClass formClass) : formClass(formClass) {}
  FormClass formClass;
};

// Keeps track of the browser's window and reads its size from the X server: the record's size is
// the 1 by 1 that SetWindow writes into it.
class TSubclassedPlugin : public TPlugin {
 public:
  using TPlugin::TPlugin;
  ~TSubclassedPlugin() override;
  void AttachWindow() override;
  void DetachWindow() override;

 protected:
  unsigned long attachedWindow() const { return attached_; }
  bool WindowSize(int& width, int& height) const;

 private:
  unsigned long attached_ = 0;
};

class TFormPlugin : public TSubclassedPlugin {
 public:
  using TSubclassedPlugin::TSubclassedPlugin;
  ~TFormPlugin() override;
  // A form for the new window; a failure to size or show it leaves the instance without one.
  void AttachWindow() override;
  // The instance owns its form: it goes with the window it was made for.
  void DetachWindow() override;
  void WindowChanged() override;
  virtual void ResizeForm();
  virtual std::unique_ptr<TPluginForm> CreateForm();
  TPluginForm* form() const { return form_.get(); }

 private:
  void DropForm();
  std::unique_ptr<TPluginForm> form_;
  QWindow* host_ = nullptr;  // the browser's window as Qt sees it
};

class TPluginForm : public QWidget {
  Q_OBJECT
 public:
  explicit TPluginForm(TPlugin* plugin);
  TPlugin* plugin() const { return plugin_; }
  // Whatever the form sets up, the page form has no frame.
  virtual void InitForm();

 private:
  TPlugin* plugin_;
};

// Registers TFormPlugin for the MIME text, showing forms of formClass.
void RegisterFormPlugin(std::string_view mimeText, FormClass formClass);

}  // namespace tw::plugin
