#pragma once
// Help > "&Contact Tunewright support" and the offer of technical support that some failures make.
// The addresses are the build's; each one is handed to the desktop's opener, and when nothing takes
// it (the opener is missing, or starts and finds no application) the user is told.
#include <QObject>
#include <functional>
#include <string>

#include "app/msgtext.h"
#include "platform/messagebox.h"

class QMenu;
class QWidget;

namespace tw {

struct SupportAddresses {
  std::string webPage;  // each empty value hides its way of contact
  std::string email;
  std::string phoneUS;
  std::string phoneWorld;
  static SupportAddresses FromBuild();  // the settings the program was built with
};

class SupportMenu : public QObject {
 public:
  using ShowMessage = std::function<int(const MsgText& text, MsgDlgType kind, MsgDlgButtons buttons,
                                        int helpContext)>;
  // Adds the submenu to help, each item shown only when its address is set; messages go to show.
  // owner (the main window) is repainted before the support page opens.
  SupportMenu(QWidget* owner, QMenu* help, SupportAddresses addresses, ShowMessage show);

  QMenu* menu() const { return menu_; }
  void Email1Click();
  void Phone1Click();
  void Web1Click();
  // Shows text and, when the build has a support page, offers to open it.
  void OfferTechSupport(const std::string& text, bool beep);

 private:
  QWidget* owner_;
  QMenu* menu_;
  SupportAddresses addresses_;
  ShowMessage show_;
};

}  // namespace tw
