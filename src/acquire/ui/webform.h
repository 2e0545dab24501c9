#pragma once
// The web search window: a browser tab whose pages are searched for MIDI and ZIP links, and a
// download tab where found files are dragged into a queue, given an artist and a category, and
// fetched on a worker thread into the store.
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquire/importer.h"
#include "acquire/webdownload.h"
#include "acquire/weblinks.h"
#include "platform/messagebox.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tw {

class HandOver;
class HttpClient;
class TCatList;
class TFDInfo;
class TPerfList;
class THTTPThread;
class TWebViewer;

struct WebFormWiring {
  TCatList* categories = nullptr;
  TPerfList* artists = nullptr;
  // The store's origin test and the import; both run on the user-interface thread. importFiles
  // imports the files in order (as TuneImporter::ImportFiles) and gives their result texts.
  std::function<bool(const std::string& origin)> findByOrigin;
  std::function<std::vector<std::string>(const std::vector<ImportRequest>& requests)> importFiles;
  // True when the control's help was shown instead (context-help mode).
  std::function<bool(QObject* sender)> tryContextHelp;
  std::function<bool()> shuttingDown;
  // The window was closed by the user: arms the release timer.
  std::function<void()> closed;
  std::function<void(const std::string& event, const std::string& detail)> trace;
  // Opens a mailto: or ftp: link; false when nothing can. Empty: the desktop's opener (xdg-open),
  // whose failure shows the box once it has ended.
  std::function<bool(const QString& url)> openExternal;
  // Shows the download-information dialog; empty: TFDInfo::Run.
  std::function<int(TFDInfo& dialog)> runInfoDialog;
  std::string tempTrashDir;
  QString homePage;      // the start page's address
  QString startAddress;  // the address box's first text
  std::string* shortcutDir = nullptr;  // [Web] ShortCutDir, given to the viewer and taken back
  IMessageBox* box = nullptr;          // empty: the window's own message box
  uint64_t downloadCapBytes = kMaxDownloadBytes;
};

class TWebForm : public QWidget {
  Q_OBJECT

 public:
  explicit TWebForm(WebFormWiring wiring, QWidget* parent = nullptr);
  ~TWebForm() override;

  int ShowMessageDlg(const std::string& text, MsgDlgType kind, MsgDlgButtons buttons, int helpContext);

  void GoGetClick();
  void HarvestLinks();
  void UpdateFoundCount();
  void UpdateQueueCount();
  // Drag and drop between the lists (also what synthesized drops in tests reach).
  void FFStartDrag() { DraggingFound = true; }
  void FFEndDrag() { DraggingFound = false; }
  void FSStartDrag() { DraggingQueued = true; }
  void FSEndDrag() { DraggingQueued = false; }
  void FSDragDrop();
  void TrashFileDragDrop();
  void TrashFile2DragDrop();
  void downLoadClick();
  void EndDownLoadClick();
  // Shut-down: ends the transfer and waits (pumping events) at most timeoutMs for the connection to
  // close and, with waitThread, for the worker to end.
  void StopDownloads(int timeoutMs, bool waitThread = true);
  // Whether the release may free this window: closed, and no worker running.
  bool CanRelease() const;
  bool ThreadEnded() const { return threadEnded_.load(); }

  TWebViewer* viewer() const { return WebViewer1; }
  QLineEdit* addressBox() const { return Edit1; }
  QTabWidget* pages() const { return EP1; }
  QTreeWidget* foundList() const { return FF; }
  QTreeWidget* queueList() const { return FS; }
  QTreeWidget* doneList() const { return FD; }
  QPushButton* downloadButton() const { return downLoad; }
  QPushButton* cancelButton() const { return EndDownLoad; }
  QStatusBar* statusBar() const { return StatusBar1; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class WebFormHost;
  friend class THTTPThread;
  void BuildBrowserTab();
  void BuildDownloadTab();
  void BuildStatusBar();
  QWidget* BuildFoundPanel();
  QWidget* BuildQueuePanel();
  QWidget* BuildResultPanel();
  void WebViewer1PageStatusChange();
  void WebViewer1DoClickURL(QString& url, bool& cancel);
  void OpenWithDesktop(const QString& url);
  void NoDefaultApplication(const QString& url);
  bool HelpShown(QObject* sender);
  void SetPanel(int index, const QString& text);
  QTreeWidgetItem* AddQueueRow(const QueueRow& row);
  QueueRow QueueRowOf(const QTreeWidgetItem* item) const;
  void AddResultRow(const QueueRow& row, const std::string& result, bool duplicate);
  bool StopRequested() const;

  WebFormWiring wiring_;
  std::unique_ptr<IMessageBox> ownBox_;
  FoundLinks SeenLinks;
  bool FirstFindDone = false;
  bool DraggingFound = false;
  bool DraggingQueued = false;
  bool HarvestEnabled = true;
  std::atomic<bool> CancelRequested{false};
  std::atomic<bool> Downloading{false};
  std::atomic<bool> threadEnded_{true};
  int DownloadCount = 0;
  int runRows_ = 0;
  QueueRow current_;
  std::unique_ptr<HttpClient> agHTTP1;
  std::unique_ptr<HandOver> handOver_;
  std::unique_ptr<THTTPThread> DownloadThread;

  QTabWidget* EP1;
  QWidget* TabSheet1;
  QLabel* Location;
  QLineEdit* Edit1;
  QToolButton* GoGet;
  TWebViewer* WebViewer1;
  QWidget* TabSheet2;
  QSplitter* Splitter1;
  QSplitter* Splitter2;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QTreeWidget* FF;
  QTreeWidget* FS;
  QTreeWidget* FD;
  QPushButton* TrashFile;
  QPushButton* TrashFile2;
  QPushButton* downLoad;
  QPushButton* EndDownLoad;
  QPushButton* CloseWF;
  QLineEdit* DName;
  QLineEdit* DStat;
  QProgressBar* EPB1;
  QStatusBar* StatusBar1;
  QLabel* panels_[4] = {};
};

// The download worker of one window: works the queue once on a thread of its own, resets the
// window's buttons through a last hand-over and marks the window's thread as ended.
class THTTPThread {
 public:
  explicit THTTPThread(TWebForm& form);
  ~THTTPThread();  // waits for the thread
  THTTPThread(const THTTPThread&) = delete;
  THTTPThread& operator=(const THTTPThread&) = delete;

 private:
  void Execute();

  TWebForm& Form;
  std::thread thread_;
};

}  // namespace tw
