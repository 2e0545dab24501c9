#pragma once
// The about box of the Help menu: the product's picture, the product line, the home-page link and a
// one-line promotion with its link. Escape, the title bar and the Close button close it.
#include <QDialog>
#include <QUrl>
#include <functional>
#include <string>

class QFrame;
class QLabel;
class QPushButton;

namespace tw {

inline constexpr int kAboutHelpContext = 1200;
inline constexpr int kAboutPanelHelpContext = 1201;

struct AboutTexts {
  std::string homePage;       // empty: the home-page label is hidden
  std::string promotion;      // empty: the promotion line is hidden
  std::string promotionLink;  // empty: its link is hidden
  static AboutTexts FromBuild();
};

class TAboutBoxD2 : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBoxD2(QWidget* owner, const AboutTexts& texts = AboutTexts::FromBuild());

  // Opens a link's address: the desktop's opener, which tells when nothing took it, unless replaced
  // (tests).
  std::function<void(const QUrl&)> openUrl;
  // Shows a help topic by context (F1); empty: no help.
  std::function<void(int)> showHelp;

  void OKButtonClick() { accept(); }
  void Label4Click();
  void Label7Click();

  QLabel* homePageLabel() const { return label4_; }
  QLabel* promotionLinkLabel() const { return label7_; }
  QPushButton* closeButton() const { return okButton_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void FormCreate(const AboutTexts& texts);
  void OpenLink(const QUrl& url);

  QFrame* panel1_ = nullptr;
  QFrame* panel2_ = nullptr;
  QFrame* pnlCDS_ = nullptr;
  QLabel* image2_ = nullptr;
  QLabel* label2_ = nullptr;
  QLabel* label4_ = nullptr;
  QLabel* label6_ = nullptr;
  QLabel* label7_ = nullptr;
  QPushButton* okButton_ = nullptr;
};

// The Help menu's "&About...": a box owned by owner, placed by centerForm, shown modally and freed
// afterwards in every case; then the owner is repainted.
void RunAboutBox(QWidget* owner, const std::function<void(QWidget*)>& centerForm,
                 const std::function<void(int)>& showHelp);

}  // namespace tw
