#pragma once
// The main window's web command: opens the web search window, frees it some time after it closed
// (never while its download still runs) and stops its download at shut-down.
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace tw {

class TMasterFrm;
class TMasterAcquire;
class TWebForm;

class TMasterWeb : public QObject {
 public:
  // Wires the File menu's "Search the &Web", the GetWeb button and the shut-down hooks into frm.
  TMasterWeb(TMasterFrm& frm, TMasterAcquire& acquire);
  ~TMasterWeb() override;

  void GetWeb2Click(QObject* sender);
  TWebForm* WebForm() const { return webForm_; }

 private:
  void CreateWebForm();
  void tmrWebFTimer();

  TMasterFrm& frm_;
  TMasterAcquire& acquire_;
  TWebForm* webForm_ = nullptr;  // owned here: a top-level window of its own
  QTimer tmrWebF;
};

}  // namespace tw
