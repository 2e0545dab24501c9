// Page loads off the user-interface thread; the result is posted back and shown only when it is the
// latest load asked for.
#include "acquire/ui/webviewer.h"

#include <QFile>
#include <QUrl>
#include <thread>

#include "acquire/webdownload.h"
#include "acquire/weblinks.h"
#include "platform/net/httpclient.h"
#include "platform/text.h"

namespace tw {

namespace {

// Redirects a page load follows before it gives up.
constexpr int kMaxPageRedirects = 5;

QString Q(const std::string& s) { return QString::fromStdString(s); }

QStringList ToList(const std::vector<std::string>& links) {
  QStringList out;
  out.reserve(static_cast<qsizetype>(links.size()));
  for (const auto& l : links) out << Q(l);
  return out;
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

TWebViewer::TWebViewer(QWidget* parent) : QTextBrowser(parent), receiver_(std::make_shared<Receiver>()) {
  receiver_->viewer = this;
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setToolTip(QStringLiteral("Browser"));
  connect(this, &QTextBrowser::anchorClicked, this, &TWebViewer::LinkClicked);
}

TWebViewer::~TWebViewer() {
  StopLoad();
  std::lock_guard<std::mutex> lock(receiver_->mutex);
  receiver_->viewer = nullptr;
}

QVariant TWebViewer::loadResource(int, const QUrl&) { return {}; }

int TWebViewer::GetLinkCount(const QString&) const { return static_cast<int>(links_.size()); }

QString TWebViewer::GetLinkURL(const QString&, int index) const {
  return index >= 0 && index < links_.size() ? links_[index] : QString();
}

void TWebViewer::SetPageURL(const QString& address) {
  if (!homePage_.isEmpty() && address == homePage_) {
    StopLoad();
    const unsigned generation = ++generation_;
    loading_ = true;
    emit PageStatusChange(address, LoadStarted);
    QString path = address;
    if (path.startsWith(QStringLiteral("file://"))) path = QUrl(address).toLocalFile();
    QFile file(path);
    Loaded page;
    page.url = address;
    if (file.open(QIODevice::ReadOnly) && file.size() <= static_cast<qint64>(kMaxPageBytes)) {
      const QByteArray bytes = file.readAll();
      try {
        // Links of the start page are not harvested: it is no page of the web.
        page.html = Q(ReadPage(DecodePageText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), {}),
                               {}).html);
        ShowLoaded(page, generation);
      } catch (const PageRefused& e) {
        ShowError(address, QString::fromUtf8(e.what()), generation);
      }
    } else {
      ShowError(address, QStringLiteral("The start page cannot be read."), generation);
    }
    return;
  }
  if (!IsHttpUrl(address.toStdString())) {
    // A web address the client cannot use is merely invalid; any other scheme is refused for what it is.
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme.isEmpty() || scheme == QStringLiteral("http") || scheme == QStringLiteral("https"))
      throw HttpError(kHttpInvalidUrl);
    throw HttpError(std::string(kHttpInvalidUrl) + ": only http:// and https:// addresses can be shown.");
  }
  StartLoad(address);
}

void TWebViewer::StopLoad() {
  // The loader is not joined: it ends by itself soon, its transfer cancelled and its parse stopped,
  // and the newer generation makes its page stale.
  if (client_) client_->Cancel();
  client_.reset();
  if (stop_) stop_->store(true);
  stop_.reset();
}

void TWebViewer::StartLoad(const QString& address) {
  StopLoad();
  const unsigned generation = ++generation_;
  loading_ = true;
  emit PageStatusChange(address, LoadStarted);
  client_ = std::make_shared<HttpClient>();
  stop_ = std::make_shared<std::atomic<bool>>(false);
  auto client = client_;
  const std::string url = address.toStdString();
  std::thread([receiver = receiver_, client, stop = stop_, url, generation] {
    Loaded page;
    QString error;
    try {
      page = Fetch(*client, url, *stop);
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    // Posted only while the viewer lives; a viewer that goes later drops what was posted to it.
    std::lock_guard<std::mutex> lock(receiver->mutex);
    TWebViewer* viewer = receiver->viewer;
    if (!viewer) return;
    QMetaObject::invokeMethod(
        viewer,
        [viewer, page, error, url, generation] {
          if (error.isEmpty()) {
            viewer->ShowLoaded(page, generation);
          } else {
            viewer->ShowError(Q(url), error, generation);
          }
        },
        Qt::QueuedConnection);
  }).detach();
}

TWebViewer::Loaded TWebViewer::Fetch(HttpClient& client, const std::string& address, const std::atomic<bool>& stop) {
  std::string url = address;
  std::string body;
  int status = 0;
  for (int redirects = 0;; ++redirects) {
    client.SetURL(url);
    status = client.GetToMemory(body, kMaxPageBytes);
    if (!IsRedirect(status)) break;
    if (redirects == kMaxPageRedirects) throw HttpError("Too many redirects");
    // Each target is checked again: a page may not send the viewer to a local file.
    url = ResolveHttpUrl(url, client.Header("Location"));
    if (url.empty()) throw HttpError(kHttpInvalidUrl);
  }
  if (status < 200 || status > 299) throw HttpError("The server answered " + std::to_string(status));
  const std::string type = client.Header("Content-Type");
  const std::string mime = Trim(AsciiLowerCopy(type.substr(0, type.find(';'))));
  Loaded page;
  page.url = Q(url);
  if (mime == "text/html") {
    // The viewer is given the page as parsed, within what it lays out quickly.
    PageView view = ReadPage(DecodePageText(body, type), url, &stop);
    page.html = Q(view.html);
    page.links = ToList(view.links);
  } else if (mime == "text/plain") {
    page.text = Q(ShownPlainText(DecodePageText(body, type)));
  } else {
    throw HttpError("This address holds no page that can be shown (" + (mime.empty() ? "no type" : mime) + ")");
  }
  return page;
}

void TWebViewer::ShowLoaded(const Loaded& page, unsigned generation) {
  if (generation != generation_) return;
  loading_ = false;
  pageUrl_ = page.url;
  if (page.html.isEmpty()) {
    setPlainText(page.text);
  } else {
    setHtml(page.html);
  }
  links_ = page.links;
  emit PageStatusChange(pageUrl_, LoadEnded);
}

void TWebViewer::ShowError(const QString& url, const QString& message, unsigned generation) {
  if (generation != generation_) return;
  loading_ = false;
  pageUrl_ = url;
  links_.clear();
  setHtml(QStringLiteral("<html><body><h3>The page cannot be shown</h3><p>%1</p><p>%2</p></body></html>")
              .arg(url.toHtmlEscaped(), message.toHtmlEscaped()));
  emit PageStatusChange(pageUrl_, LoadEnded);
}

void TWebViewer::LinkClicked(const QUrl& link) {
  QString url = link.toString();
  const std::string absolute = ResolveHttpUrl(pageUrl_.toStdString(), url.toStdString());
  if (!absolute.empty()) url = Q(absolute);
  bool cancel = false;
  emit DoClickURL(url, cancel);
  if (cancel) return;
  // Only web addresses are followed; anything else a page links to stays where it is.
  if (IsHttpUrl(url.toStdString())) StartLoad(url);
}

}  // namespace tw
