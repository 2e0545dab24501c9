/*
 * Shows a TuneAdderModel as an editable form and passes the edits back to it. Run executes the
 * dialog; showing it fills the fields through FromModel, and OK copies them back through ToModel
 * before asking the model to resolve them into choice_. A refusal leaves the dialog open at the
 * field the model names. The model must outlive the dialog, which holds only a reference to it.
 */
#include "app/ui/tuneinfodlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/enterpress.h"
#include "platform/qt/promptbox.h"
#include "platform/qt/qtmessagebox.h"

namespace tw {

namespace {

constexpr int kClientWidth = 362;
constexpr int kClientHeight = 177;
constexpr int kButtonGap = 25;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

QLabel* FieldLabel(const char* text, QWidget* buddy, int y, QWidget* parent) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setBuddy(buddy);
  // The label starts three pixels below the top of its field, so that the text of the two lines
  // up: a field at y 16 gets its label at y 19.
  label->setGeometry(8, y + 3, 60, 17);
  return label;
}

QComboBox* ChoiceBox(const char* name, const char* hint, int helpContext, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);  // a typed name is resolved by OK, not kept as an item
  box->setToolTip(QString::fromLatin1(hint));
  box->setProperty("helpContext", helpContext);
  return box;
}

// The index is set before the text because selecting an item overwrites the edit field. In this
// order the box can show text that differs from the selected item, or text with no item selected
// at all.
void FillBox(QComboBox* box, const std::vector<std::string>& items, int index, const std::string& text) {
  box->clear();
  for (const auto& item : items) box->addItem(Q(item));
  box->setCurrentIndex(index);
  box->setEditText(Q(text));
}

}  // namespace

TTuneAdder::TTuneAdder(TuneAdderModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("TuneAdder"));
  setWindowTitle(QStringLiteral(" Edit MIDI information"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowContextHelpButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  setProperty("helpContext", 1100);

  Panel3 = new QFrame(this);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Panel3->setGeometry(8, 10, 343, 129);
  Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel3->setProperty("helpContext", 1105);

  TitleEdit = new QLineEdit(Panel3);
  TitleEdit->setObjectName(QStringLiteral("TitleEdit"));
  TitleEdit->setGeometry(68, 16, 266, 21);
  TitleEdit->setToolTip(QStringLiteral("Edit title"));
  TitleEdit->setProperty("helpContext", 1001);
  TitleEdit->setMaxLength(kMaxTitleChars);  // what the tune record keeps
  FieldLabel("&Title", TitleEdit, 16, Panel3);

  Artists = ChoiceBox("Artists", "e.g. Bach, Johann S.  OR  Beatles, The  OR  Mozart", 1002, Panel3);
  Artists->setGeometry(68, 52, 266, 22);
  FieldLabel("&Artist", Artists, 52, Panel3)
      ->setToolTip(QStringLiteral("Title's Performer and/or Original Composer"));

  Categories =
      ChoiceBox("Categories", "e.g. Big Band  OR  Jazz  OR  Classical  OR  Heavy Metal", 1003, Panel3);
  Categories->setGeometry(68, 88, 266, 22);
  FieldLabel("&Category", Categories, 88, Panel3)->setToolTip(QStringLiteral("Title's Music Category"));

  OKBB = new QPushButton(QStringLiteral("&OK"), this);
  OKBB->setObjectName(QStringLiteral("OKBB"));
  OKBB->setProperty("helpContext", 1103);
  // A QDialog lets Enter click an auto-default button. With that off here and on Cancel, Enter in
  // a field is left to eventFilter, and PressOnEnter is applied to the buttons separately.
  OKBB->setAutoDefault(false);
  connect(OKBB, &QPushButton::clicked, this, &TTuneAdder::OKBBClick);
  CancelBB = new QPushButton(QStringLiteral("&Cancel"), this);
  CancelBB->setObjectName(QStringLiteral("CancelBB"));
  CancelBB->setProperty("helpContext", 1104);
  CancelBB->setAutoDefault(false);
  connect(CancelBB, &QPushButton::clicked, this, [this] {
    // The model is told before the dialog closes, so Run finds it already cancelled when
    // ExecDialog returns.
    model_.Cancel();
    reject();
  });
  for (QPushButton* b : {OKBB, CancelBB}) {
    b->resize(75, 25);
    PressOnEnter(b);
  }
  SelectPromptOnFocus(Artists, {Q(kNoCommonArtistText), Q(kNoCommonArtistsItem)});
  SelectPromptOnFocus(Categories, {Q(kNoCommonCategoryText), Q(kNoCommonCategoriesItem)});

  // An editable drop-down takes the key itself and hands it to its edit field directly.
  for (QObject* o :
       {static_cast<QObject*>(TitleEdit), static_cast<QObject*>(Artists), static_cast<QObject*>(Categories)})
    o->installEventFilter(this);
  setTabOrder(TitleEdit, Artists);
  setTabOrder(Artists, Categories);
  setTabOrder(Categories, OKBB);
  setTabOrder(OKBB, CancelBB);
}

// Success needs both the dialog's result and the model's agreement. On false the caller's choice
// is left untouched.
bool TTuneAdder::Run(TuneChoice& choice) {
  const bool ok = ExecDialog(*this, 1100) == QDialog::Accepted && model_.Accepted();
  if (ok) choice = choice_;
  return ok;
}

void TTuneAdder::FromModel() {
  TitleEdit->setText(Q(model_.TitleText));
  // A title belongs to one tune, so it cannot be edited when several are being changed together.
  TitleEdit->setEnabled(!model_.SeveralTunes());
  FillBox(Artists, model_.ArtistItems, model_.ArtistIndex, model_.ArtistText);
  FillBox(Categories, model_.CategoryItems, model_.CategoryIndex, model_.CategoryText);
}

void TTuneAdder::ToModel() {
  // For several tunes the title in the model keeps its value; the disabled field is not read back.
  if (!model_.SeveralTunes()) model_.TitleText = TitleEdit->text().toStdString();
  model_.ArtistText = Artists->currentText().toStdString();
  // Index and text are both handed over, since the user may have typed a name that is not among
  // the items.
  model_.ArtistIndex = Artists->currentIndex();
  model_.CategoryText = Categories->currentText().toStdString();
  model_.CategoryIndex = Categories->currentIndex();
}

void TTuneAdder::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Centres the panel and the button row. At the fixed width of 362 the panel goes to (362 - 343)
  // / 2 = 9, OK to (362 - 75 - 75 - 25) / 2 = 93 and Cancel to 93 + 75 + 25 = 193.
  Panel3->move((width() - Panel3->width()) / 2, Panel3->y());
  const int left = (width() - OKBB->width() - CancelBB->width() - kButtonGap) / 2;
  OKBB->move(left, 146);
  CancelBB->move(left + OKBB->width() + kButtonGap, 146);
  FromModel();
  if (!model_.SeveralTunes()) {
    TitleEdit->setFocus();
    TitleEdit->selectAll();
  }
}

// Enter walks through the form: title to artist, artist to category, and category to OK. The main
// and the keypad Enter keys act alike.
bool TTuneAdder::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == TitleEdit) {
        Artists->setFocus();
      } else if (watched == Artists) {
        Categories->setFocus();
      } else {
        OKBBClick();
      }
      // The key is consumed here, otherwise the drop-down or the dialog would act on it as well.
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TTuneAdder::OKBBClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ToModel();
  bool ok = false;
  try {
    ok = model_.Ok(choice_);
  } catch (...) {
    // Override cursors form a stack, so the one set above must be popped once on each way out,
    // including when Ok throws. It also happens before the message box opens, which would
    // otherwise show the wait cursor.
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  if (ok) {
    accept();
    return;
  }
  // A field that names nothing keeps the dialog open: the user is told which one and can mend it,
  // without losing what the other fields hold.
  QComboBox* field = model_.InvalidField() == TuneField::Artist ? Artists : Categories;
  // Any invalid field other than the artist is reported as the category, since the title has no
  // message of its own.
  const char* text = field == Artists ? kEnterValidArtist : kEnterValidCategory;
  QtMessageBox(this, nullptr).ShowMessageDlg(text, MsgDlgType::Information, Btn(mbOK), 0);
  field->setFocus();
  if (field->lineEdit()) field->lineEdit()->selectAll();
}

}  // namespace tw
