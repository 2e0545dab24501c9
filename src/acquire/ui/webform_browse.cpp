// The web window's browsing: the address box's Go, the page's links, and the mail and ftp links the
// desktop opens.
#include <QLineEdit>
#include <QUrl>

#include "acquire/ui/webform.h"
#include "acquire/ui/webviewer.h"
#include "platform/qt/desktopopener.h"

namespace tw {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void TWebForm::GoGetClick() {
  const std::string address = CompleteTypedAddress(Edit1->text().toStdString());
  try {
    WebViewer1->SetPageURL(Q(address));
  } catch (const std::exception& e) {
    ShowMessageDlg(e.what(), MsgDlgType::Error, kButtonsCancel, 0);
  }
  Edit1->setFocus();
}

void TWebForm::WebViewer1PageStatusChange() {
  if (wiring_.shuttingDown && wiring_.shuttingDown()) return;
  // The built-in start page has no address a user could type; the box keeps its text then.
  if (!WebViewer1->PageURL().startsWith(QLatin1Char(':'))) Edit1->setText(WebViewer1->PageURL());
  Edit1->setFocus();
  if (!HarvestEnabled) return;
  HarvestEnabled = false;
  try {
    HarvestLinks();
  } catch (const std::exception& e) {
    HarvestEnabled = true;
    ShowMessageDlg(e.what(), MsgDlgType::Error, kButtonsCancel, 0);
  }
  HarvestEnabled = true;
}

void TWebForm::WebViewer1DoClickURL(QString& url, bool& cancel) {
  // Only a link whose scheme is mailto or ftp goes to the desktop; a link that merely holds such a
  // text elsewhere ("file:///x.sh#mailto:") is no mail address.
  const QString scheme = QUrl(url).scheme().toLower();
  if (scheme != QStringLiteral("mailto") && scheme != QStringLiteral("ftp")) return;
  cancel = true;
  if (wiring_.openExternal) {
    if (!wiring_.openExternal(url)) NoDefaultApplication(url);
    return;
  }
  OpenWithDesktop(url);
}

void TWebForm::NoDefaultApplication(const QString& url) {
  ShowMessageDlg("Your system has no default application for url: " + url.toStdString(), MsgDlgType::Error,
                 kButtonsCancel, 0);
}

void TWebForm::OpenWithDesktop(const QString& url) {
  ::tw::OpenWithDesktop(url, this, [this, url] { NoDefaultApplication(url); });
}

}  // namespace tw
