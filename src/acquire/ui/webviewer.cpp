// Page loads off the user-interface thread, the page's document included; the result is posted back
// and shown only when it is the latest load asked for.
#include "acquire/ui/webviewer.h"

#include <QFile>
#include <QUrl>
#include <thread>

#include "acquire/ui/pagedocument.h"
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
  std::unique_lock<std::mutex> lock(receiver_->mutex);
  receiver_->viewer = nullptr;
  // A document is made in a bounded time; none may be left to a loader once the application goes.
  receiver_->idle.wait(lock, [this] { return receiver_->building == 0; });
}

QVariant TWebViewer::loadResource(int, const QUrl&) { return {}; }

int TWebViewer::GetLinkCount(const QString&) const { return static_cast<int>(links_.size()); }

QString TWebViewer::GetLinkURL(const QString&, int index) const {
  return index >= 0 && index < links_.size() ? links_[index] : QString();
}

void TWebViewer::SetPageURL(const QString& address) {
  if (!homePage_.isEmpty() && address == homePage_) {
    StartLoad(address, address.startsWith(QStringLiteral("file://")) ? QUrl(address).toLocalFile() : address);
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

void TWebViewer::StartLoad(const QString& address, const QString& startPageFile) {
  StopLoad();
  Request request;
  request.generation = ++generation_;
  loading_ = true;
  emit PageStatusChange(address, LoadStarted);
  request.address = address.toStdString();
  request.startPageFile = startPageFile;
  // A font of its own: copies share their private part, which text layout changes as it goes.
  request.font.fromString(font().toString());
  request.client = client_ = std::make_shared<HttpClient>();
  request.stop = stop_ = std::make_shared<std::atomic<bool>>(false);
  std::thread([receiver = receiver_, request] { Load(receiver, request); }).detach();
}

void TWebViewer::Load(const std::shared_ptr<Receiver>& receiver, const Request& request) {
  Source source;
  Loaded page;
  QString error;
  try {
    source = request.startPageFile.isEmpty() ? Fetch(*request.client, request.address, *request.stop)
                                             : ReadStartPage(Q(request.address), request.startPageFile);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  page.url = error.isEmpty() ? source.url : Q(request.address);
  page.links = std::move(source.links);
  std::unique_lock<std::mutex> lock(receiver->mutex);
  // A stopped load's page is stale: a newer load or the viewer's end stopped it.
  if (!receiver->viewer || request.stop->load()) return;
  if (error.isEmpty()) {
    ++receiver->building;
    lock.unlock();
    try {
      page.document = MakePageDocument(source.html, source.text, request.font);
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    lock.lock();
    // The document goes with the loader's page to the viewer's thread, or, with the viewer gone, here,
    // where it was made, while the viewer's end still waits for it.
    if (page.document && receiver->viewer) page.document->moveToThread(receiver->viewer->thread());
    if (!receiver->viewer) page.document.reset();
    --receiver->building;
    receiver->idle.notify_all();
    if (!receiver->viewer) return;
  }
  // Posted only while the viewer lives; a viewer that goes later drops what was posted to it, and the
  // document with it, on its own thread.
  TWebViewer* viewer = receiver->viewer;
  QMetaObject::invokeMethod(
      viewer,
      [viewer, shown = std::make_shared<Loaded>(std::move(page)), error, generation = request.generation] {
        if (error.isEmpty()) {
          viewer->ShowLoaded(*shown, generation);
        } else {
          viewer->ShowError(shown->url, error, generation);
        }
      },
      Qt::QueuedConnection);
}

TWebViewer::Source TWebViewer::ReadStartPage(const QString& address, const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly) || f.size() > static_cast<qint64>(kMaxPageBytes))
    throw HttpError("The start page cannot be read.");
  const QByteArray bytes = f.readAll();
  Source source;
  source.url = address;
  // Links of the start page are not harvested: it is no page of the web.
  source.html = Q(ReadPage(DecodePageText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), {}),
                           {}).html);
  return source;
}

TWebViewer::Source TWebViewer::Fetch(HttpClient& client, const std::string& address, const std::atomic<bool>& stop) {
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
  Source page;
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

void TWebViewer::ShowLoaded(Loaded& page, unsigned generation) {
  if (generation != generation_) return;
  loading_ = false;
  pageUrl_ = page.url;
  // The viewer lays the document out here, once; the one shown before goes (the text control frees
  // the document it made itself).
  QTextDocument* shown = document();
  const bool ours = shown && shown->parent() == this;
  page.document->setParent(this);
  setDocument(page.document.release());
  if (ours) delete shown;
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
