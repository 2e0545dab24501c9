#pragma once
// The HTML viewer of the web window: a text browser fed by our HTTP client. Pages load on a worker
// thread, which also makes the page's document (pagedocument.h), so the window's thread only lays out
// what it is handed; only text/html and text/plain are shown, with no images or style sheets, and the
// links of the page shown are kept for the link harvest. Only the start page is ever read from the
// disk. A load that is stopped is never waited for: its transfer is cancelled and what it still
// parses is dropped. The viewer waits, when it goes, only for the loaders that are making a document,
// which takes a bounded time, so that no document outlives the application.
#include <QString>
#include <QStringList>
#include <QFont>
#include <QTextBrowser>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace tw {

class HttpClient;

class TWebViewer : public QTextBrowser {
  Q_OBJECT

 public:
  enum Status { LoadStarted = 1, LoadEnded = 2 };

  explicit TWebViewer(QWidget* parent = nullptr);
  ~TWebViewer() override;

  // The start page: a local file ("file://" address) or a built-in page (":/..."); the one address
  // that may be read from the disk.
  void SetHomePage(const QString& address) { homePage_ = address; }
  const QString& HomePage() const { return homePage_; }
  // Writing loads the address (the start page, or http and https only: else HttpError "Invalid URL").
  void SetPageURL(const QString& address);
  const QString& PageURL() const { return pageUrl_; }
  // Kept for the settings and given back unchanged.
  QString ShortcutDir;

  // The links of the page shown (an empty url means that page).
  int GetLinkCount(const QString& url = {}) const;
  QString GetLinkURL(const QString& url, int index) const;
  bool Loading() const { return loading_; }

 signals:
  // A link was clicked; setting cancel keeps the viewer from following it.
  void DoClickURL(QString& url, bool& cancel);
  // At the start and at the end of each load.
  void PageStatusChange(const QString& url, int status);

 protected:
  // Nothing a page names is fetched or read: no images, no style sheets, no local files.
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  // A page as read: its HTML, or (html empty) its plain text, and its links.
  struct Source {
    QString url;
    QString html;
    QString text;
    QStringList links;
  };
  struct Loaded {
    QString url;
    QStringList links;
    std::unique_ptr<QTextDocument> document;
  };
  // Where a loader hands its page; emptied when the viewer goes, so a loader that ends later hands
  // it to nobody. building counts the loaders making a document, which the viewer waits for.
  struct Receiver {
    std::mutex mutex;
    std::condition_variable idle;
    TWebViewer* viewer = nullptr;
    int building = 0;
  };
  struct Request {
    std::string address;
    QString startPageFile;  // set: the start page, read from this file (or resource)
    unsigned generation = 0;
    QFont font;
    std::shared_ptr<HttpClient> client;
    std::shared_ptr<std::atomic<bool>> stop;
  };
  void StartLoad(const QString& address, const QString& startPageFile = {});
  void StopLoad();
  void ShowLoaded(Loaded& page, unsigned generation);
  void ShowError(const QString& url, const QString& message, unsigned generation);
  void LinkClicked(const QUrl& link);
  static void Load(const std::shared_ptr<Receiver>& receiver, const Request& request);
  static Source Fetch(HttpClient& client, const std::string& address, const std::atomic<bool>& stop);
  static Source ReadStartPage(const QString& address, const QString& file);

  QString homePage_;
  QString pageUrl_;
  QStringList links_;
  bool loading_ = false;
  unsigned generation_ = 0;
  std::shared_ptr<Receiver> receiver_;
  std::shared_ptr<HttpClient> client_;
  // Set when the load under way is stopped: its parse gives up.
  std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace tw
