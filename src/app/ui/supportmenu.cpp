/*
 * Builds the support submenu from the configured addresses and runs its three ways of contact,
 * plus the offer made after a failure. Email and web addresses go to OpenWithDesktop with a
 * callback that reports failure, while phone numbers are only displayed. Every message goes
 * through show_, whose result matters only for the Yes/No question in OfferTechSupport.
 */
#include "app/ui/supportmenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include "app/ui/supportconfig.h"
#include "platform/qt/desktopopener.h"

namespace tw {

SupportAddresses SupportAddresses::FromBuild() {
  return SupportAddresses{support::kWebPage, support::kEmail, support::kPhoneUS, support::kPhoneWorld};
}

// owner is also the QObject parent, so a non-null owner deletes this object along with itself.
SupportMenu::SupportMenu(QWidget* owner, QMenu* help, SupportAddresses addresses, ShowMessage show)
    : QObject(owner), owner_(owner), addresses_(std::move(addresses)), show_(std::move(show)) {
  menu_ = help->addMenu(QStringLiteral("&Contact Tunewright support"));
  menu_->setObjectName(QStringLiteral("EMailTWsupport"));
  const bool hasEmail = !addresses_.email.empty();
  // One number is enough to show the phone item, whichever of the two it is.
  const bool hasPhone = !addresses_.phoneUS.empty() || !addresses_.phoneWorld.empty();
  const bool hasWeb = !addresses_.webPage.empty();
  menu_->addAction(QStringLiteral("&Email"), this, &SupportMenu::Email1Click)->setVisible(hasEmail);
  menu_->addAction(QStringLiteral("&Phone"), this, &SupportMenu::Phone1Click)->setVisible(hasPhone);
  menu_->addAction(QStringLiteral("&Web"), this, &SupportMenu::Web1Click)->setVisible(hasWeb);
  menu_->menuAction()->setVisible(hasEmail || hasPhone || hasWeb);
}

void SupportMenu::OfferTechSupport(const std::string& text, bool beep) {
  if (beep) QApplication::beep();
  // Without a support page of this build there is nothing to offer: the text alone is the report.
  if (addresses_.webPage.empty()) {
    show_(MsgText::Quote(text), MsgDlgType::Warning, kButtonsOK, 0);
    return;
  }
  const MsgText question = MsgText::Quote(text).own(
      "\r\n\r\nDo you wish to get help from Technical Support (you must be connected to the Internet) ?");
  // Any answer other than Yes ends the offer, so closing the question opens nothing.
  if (show_(question, MsgDlgType::Warning, kButtonsYesNo, 0) != mrYes) return;
  // repaint draws at once instead of waiting for the event loop, so the window is redrawn before
  // the opener is started.
  if (owner_) owner_->repaint();
  const std::string page = addresses_.webPage;
  // The callback captures its own copy of page, because the local is gone if the failure is
  // reported after this function has returned.
  OpenWithDesktop(QString::fromStdString(page), this, [this, page] {
    show_(MsgText::Own("Unable to open url: ").quote(page).own("\r\n\r\nPlease try connecting mannually."),
          MsgDlgType::Warning, kButtonsAbort, 0);
  });
}

void SupportMenu::Email1Click() {
  const std::string email = addresses_.email;
  OpenWithDesktop(QStringLiteral("mailto:") + QString::fromStdString(email), this, [this, email] {
    show_(MsgText::Own("Unable to open email application for ").quote(email).own("\r\n\r\nPlease try manually !"),
          MsgDlgType::Warning, kButtonsOK, 0);
  });
}

void SupportMenu::Phone1Click() {
  show_(MsgText::Own("Please call ")
            .quote(addresses_.phoneUS)
            .own(" toll free in the United States")
            .own("\r\n\r\nPlease call ")
            .quote(addresses_.phoneWorld)
            .own(" from the rest of the world"),
        MsgDlgType::Information, kButtonsOK, 0);
}

void SupportMenu::Web1Click() {
  const std::string page = addresses_.webPage;
  OpenWithDesktop(QString::fromStdString(page), this, [this, page] {
    show_(MsgText::Own("Unable to browse to ").quote(page).own("\r\n\r\nPlease try manually !"),
          MsgDlgType::Warning, kButtonsOK, 0);
  });
}

}  // namespace tw
