#pragma once
// The plug-in manager's dialog: the status of our browser plug-in with Install and Remove, and the
// choice of what to do with other plug-ins that would take MIDI files from it.
#include <QDialog>
#include <functional>
#include <memory>

#include "share/pluginmanager.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tw {

class QtMessageBox;

class TManageNPIFrm : public QDialog {
  Q_OBJECT

 public:
  // ctx.box is replaced by the dialog's own box (MD1); showHelp shows a help topic by context.
  TManageNPIFrm(QWidget* owner, PluginManagerContext ctx, std::function<void(int)> showHelp);
  ~TManageNPIFrm() override;

  PluginManager& manager() { return *manager_; }
  void RefreshStatus();
  void RefreshOptionButtons();
  void RadioButton1Click();
  void BitBtn1Click();  // Install
  void BitBtn2Click();  // Remove
  void BitBtn4Click();  // Execute

  QGroupBox* GroupBox1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QGroupBox* RadioGroup1 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QRadioButton* RadioButton3 = nullptr;
  QRadioButton* RadioButton4 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QPushButton* BitBtn3 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ShowHelpOf(QObject* o);

  std::unique_ptr<QtMessageBox> md1_;
  std::unique_ptr<PluginManager> manager_;
  std::function<void(int)> showHelp_;
  bool helpMode_ = false;
};

}  // namespace tw
