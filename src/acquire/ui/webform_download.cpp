// The web window's download half: the worker thread that works the queue, and the hand-overs through
// which it reaches the window and the store on the user-interface thread.
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

#include "acquire/ui/handover.h"
#include "acquire/ui/webform.h"
#include "platform/net/httpclient.h"

namespace tw {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The window went away while the worker waited for it; the run ends.
struct WindowGone {};

// The queue as the window's list holds it, top row first.
class QueueListRows : public IQueueRows {
 public:
  QueueListRows(QTreeWidget* list, std::function<QueueRow(const QTreeWidgetItem*)> read)
      : list_(list), read_(std::move(read)) {}
  size_t Count() const override { return static_cast<size_t>(list_->topLevelItemCount()); }
  QueueRow Row(size_t i) const override { return read_(list_->topLevelItem(static_cast<int>(i))); }
  void Remove(size_t i) override { delete list_->takeTopLevelItem(static_cast<int>(i)); }

 private:
  QTreeWidget* list_;
  std::function<QueueRow(const QTreeWidgetItem*)> read_;
};

}  // namespace

// The run's view of the window. Every call is made on the worker and runs on the user-interface
// thread while the worker waits.
class WebFormHost : public IDownloadHost {
 public:
  explicit WebFormHost(TWebForm& form) : f_(form) {}

  void Ui(const std::function<void()>& work) {
    if (!f_.handOver_->Run(work)) throw WindowGone{};
  }

  bool TakeNext(QueueRow& row) override {
    bool taken = false;
    Ui([&] {
      QueueListRows rows(f_.FS, [this](const QTreeWidgetItem* item) { return f_.QueueRowOf(item); });
      auto stored = [this](const std::string& link) { return f_.wiring_.findByOrigin && f_.wiring_.findByOrigin(link); };
      auto duplicate = [this](const QueueRow& r) { f_.AddResultRow(r, kWebDuplicate, true); };
      taken = TakeNextQueued(rows, stored, duplicate, row);
      f_.UpdateQueueCount();
    });
    return taken;
  }

  void BeginEntry(const QueueRow& row) override {
    Ui([&] {
      f_.current_ = row;
      f_.DName->setText(Q(row.category + " * " + row.artist + " * " + row.title));
      // A text longer than the field shows its start: the category and artist come first.
      f_.DName->setCursorPosition(0);
      f_.EPB1->setValue(0);
      f_.EPB1->setVisible(true);
      f_.DStat->setText(QStringLiteral("Opening connection to retrieve file"));
    });
  }

  void SetStatus(const std::string& text) override {
    Ui([&] { f_.DStat->setText(Q(text)); });
  }

  std::vector<std::string> AddDownloadedTunes(const std::vector<FetchedTune>& tunes) override {
    std::vector<std::string> results;
    Ui([&] {
      std::vector<ImportRequest> requests;
      for (const FetchedTune& t : tunes) requests.push_back(DownloadImportRequest(t));
      if (f_.wiring_.importFiles) results = f_.wiring_.importFiles(requests);
    });
    return results;
  }

  bool ReportIfStored(const QueueRow& row) override {
    bool stored = false;
    Ui([&] {
      stored = f_.wiring_.findByOrigin && f_.wiring_.findByOrigin(row.link);
      if (stored) f_.AddResultRow(row, kWebDuplicate, true);
    });
    return stored;
  }

  void TransferFailed(const std::string& message) override {
    Ui([&] {
      f_.SetPanel(3, Q(message));
      if (!(f_.wiring_.shuttingDown && f_.wiring_.shuttingDown()))
        f_.ShowMessageDlg(message, MsgDlgType::Error, kButtonsCancel, 0);
    });
  }

  void EntryDone(const QueueRow& row, const std::string& result) override {
    Ui([&] { f_.AddResultRow(row, result, false); });
  }

 private:
  TWebForm& f_;
};

void TWebForm::AddResultRow(const QueueRow& row, const std::string& result, bool duplicate) {
  auto* item = new QTreeWidgetItem(FD);
  item->setText(0, duplicate ? QString() : QStringLiteral(" "));
  item->setText(1, Q(result));
  item->setText(2, Q(row.category));
  item->setText(3, Q(duplicate ? row.artist : row.artistTyped));
  item->setText(4, Q(row.title));
  item->setText(5, Q(row.link));
  for (int c = 1; c <= 4; ++c) FD->resizeColumnToContents(c);
  ++runRows_;
  if (!duplicate) {
    ++DownloadCount;
    const QString text = QStringLiteral("Downloaded : %1").arg(DownloadCount);
    SetPanel(2, text);
    Label5->setText(text);
  }
  if (wiring_.trace) wiring_.trace("web-result", result + "|" + row.link);
}

bool TWebForm::StopRequested() const {
  return !Downloading.load() || CancelRequested.load() || (wiring_.shuttingDown && wiring_.shuttingDown());
}

void TWebForm::downLoadClick() {
  if (!threadEnded_.load()) return;  // one run at a time
  DownloadThread.reset();  // the last run's thread has ended; this only reaps it
  Downloading = true;
  CancelRequested = false;
  runRows_ = 0;
  EndDownLoad->setEnabled(true);
  downLoad->setEnabled(false);
  DownloadThread = std::make_unique<THTTPThread>(*this);
}

THTTPThread::THTTPThread(TWebForm& form) : Form(form) {
  // Set before the thread runs, so no second run can start while this one is being set up.
  Form.threadEnded_ = false;
  thread_ = std::thread([this] { Execute(); });
}

THTTPThread::~THTTPThread() {
  if (thread_.joinable()) thread_.join();
}

void THTTPThread::Execute() {
  TWebForm& f = Form;
  WebFormHost host(f);
  try {
    // The events fire inside the transfer, through the library's C code: nothing may be thrown there,
    // so a hand-over the window no longer takes is simply dropped.
    HttpEvents& events = f.agHTTP1->events;
    events.onOpen = [&f] { f.handOver_->Run([&f] { f.SetPanel(3, QStringLiteral("Opening connection...")); }); };
    events.onProgress = [&f](int percent, int64_t transferred) {
      f.handOver_->Run([&] {
        f.EPB1->setValue(percent);
        f.SetPanel(3, QStringLiteral("%1 bytes transferred").arg(transferred));
      });
    };
    events.onClosing = [&f] { f.handOver_->Run([&f] { f.SetPanel(3, QStringLiteral("Closing connection...")); }); };
    events.onClosed = [&f] { f.handOver_->Run([&f] { f.SetPanel(3, QStringLiteral("Connection closed.")); }); };
    WebDownloader run(*f.agHTTP1, f.wiring_.tempTrashDir, [&f] { return f.StopRequested(); }, f.wiring_.downloadCapBytes);
    run.RunDownloadQueue(host);
  } catch (...) {
    // The run ends; the buttons are still reset below when the window is there.
  }
  f.agHTTP1->events = HttpEvents{};
  f.agHTTP1->shouldCancel = nullptr;
  f.handOver_->Run([&f] {
    f.Downloading = false;
    f.EPB1->setValue(0);
    f.EPB1->setVisible(true);
    f.DName->clear();
    f.downLoad->setEnabled(f.FS->topLevelItemCount() > 0);
    f.EndDownLoad->setEnabled(false);
    if (f.wiring_.trace) f.wiring_.trace("web-run-end", std::to_string(f.runRows_));
  });
  f.threadEnded_ = true;
}

void TWebForm::EndDownLoadClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The flags first: the worker reads them when the cancelled transfer fails, to know it was asked for.
  CancelRequested = true;
  Downloading = false;
  agHTTP1->Cancel();
  DStat->setText(QStringLiteral("Download canceled"));
  UpdateQueueCount();
  QApplication::restoreOverrideCursor();
  EndDownLoad->setEnabled(false);
}

void TWebForm::StopDownloads(int timeoutMs, bool waitThread) {
  Downloading = false;
  CancelRequested = true;
  agHTTP1->Cancel();
  // Events are processed while waiting: the worker may itself wait for a hand-over.
  QDeadlineTimer deadline(timeoutMs);
  while ((agHTTP1->Connected() || (waitThread && !threadEnded_.load())) && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

bool TWebForm::CanRelease() const { return !isVisible() && threadEnded_.load(); }

TWebForm::~TWebForm() {
  Downloading = false;
  CancelRequested = true;
  agHTTP1->Cancel();
  handOver_->Close();
  DownloadThread.reset();
}

}  // namespace tw
