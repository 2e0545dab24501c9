// The " Edit MIDI information" dialog driven as a user would: an OK that finds a field wanting keeps
// the dialog and what was typed and puts the focus on that field; Enter on a focused button presses
// it; a "<No common ...>" prompt clicked into is replaced by what is typed.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <cstdlib>

#include "../library/library_fixture.h"
#include "app/ui/renamedlg.h"
#include "app/ui/tuneinfodlg.h"
#include "temp_dir.h"

namespace tw {

class TuneInfoDialogTest : public QObject {
  Q_OBJECT

 private:
  testing::TempDir dialogs_;

  std::string Log() const { return testing::ReadBytes(dialogs_.path() + "/dialogs.log"); }

  static void Show(TTuneAdder& dialog) {
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
  }
  // Keys go where a keyboard sends them: to the widget with the focus.
  static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  static void Type(const char* text) { QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text)); }
  // Tab until button has the focus (a few presses at most).
  static bool TabTo(QPushButton* button) {
    for (int i = 0; i < 8 && !button->hasFocus(); ++i) Key(Qt::Key_Tab);
    return button->hasFocus();
  }

 private slots:
  void initTestCase() {
    // Message boxes are logged and answered, never shown.
    ::setenv("TUNEWRIGHT_DIALOGS", (dialogs_.path() + "/dialogs.log").c_str(), 1);
  }

  void okOnAWantingFieldKeepsTheDialogAndTheEdit() {
    testing::Library lib;
    lib.categories.AddCategory("Jazz");
    lib.artists->AddArtist("Johann S.", "Bach");
    const struct {
      bool clearArtist;  // else the category is cleared
      const char* message;
      const char* mended;
    } cases[] = {{true, kEnterValidArtist, "Newman, Randy"}, {false, kEnterValidCategory, "Blues"}};
    for (const auto& c : cases) {
      TuneAdderModel model(lib.categories, *lib.artists, &lib.box);
      model.ShowForOneTune("Air", "Johann S.", "Bach", "Jazz");
      TTuneAdder dialog(model);
      Show(dialog);
      QVERIFY(dialog.TitleEdit->hasFocus());
      Type("Aria");  // the title is selected on entry: this replaces it
      Key(Qt::Key_Tab);
      if (!c.clearArtist) Key(Qt::Key_Tab);
      Key(Qt::Key_A, Qt::ControlModifier);
      Key(Qt::Key_Delete);
      QVERIFY(TabTo(dialog.OKBB));
      const size_t logged = Log().size();
      Key(Qt::Key_Return);  // on the focused OK
      QVERIFY2(dialog.isVisible(), c.message);
      QVERIFY(Log().find(c.message, logged) != std::string::npos);
      QComboBox* field = c.clearArtist ? dialog.Artists : dialog.Categories;
      QTRY_VERIFY(field->hasFocus());
      QCOMPARE(dialog.TitleEdit->text(), QStringLiteral("Aria"));
      Type(c.mended);
      QTest::mouseClick(dialog.OKBB, Qt::LeftButton);
      QVERIFY(!dialog.isVisible());
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QVERIFY(model.Accepted());
      QCOMPARE(model.TitleText, std::string("Aria"));
      QCOMPARE(field->currentText(), QString::fromLatin1(c.mended));
    }
    QVERIFY(lib.categories.KeyOfName("Blues") > 0);
  }

  void enterOnTheFocusedCancelCancels() {
    testing::Library lib;
    lib.categories.AddCategory("Jazz");
    TuneAdderModel model(lib.categories, *lib.artists, &lib.box);
    model.ShowForOneTune("Air", "Johann S.", "Bach", "Jazz");
    TTuneAdder dialog(model);
    Show(dialog);
    QVERIFY(TabTo(dialog.CancelBB));
    Key(Qt::Key_Enter);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!model.Accepted());
  }

  // The rename dialog's buttons are no defaults either.
  void enterOnTheRenamersFocusedOkAccepts() {
    TRenamer dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.Edit1->setFocus();
    QTRY_VERIFY(dialog.Edit1->hasFocus());
    Type("Jazz");
    QVERIFY(TabTo(dialog.BitBtn1));
    Key(Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.NewName(), std::string("Jazz"));
  }

  void aClickIntoANoCommonPromptSelectsIt() {
    testing::Library lib;
    lib.categories.AddCategory("Jazz");
    TuneAdderModel model(lib.categories, *lib.artists, &lib.box);
    model.ShowForTunes(2, "", "", "");
    TTuneAdder dialog(model);
    Show(dialog);
    for (QComboBox* box : {dialog.Artists, dialog.Categories}) {
      QLineEdit* edit = box->lineEdit();
      QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
      QTRY_VERIFY(box->hasFocus());
      QTRY_COMPARE(edit->selectedText(), box->currentText());
      Type(box == dialog.Artists ? "Bach" : "Baroque");
    }
    QCOMPARE(dialog.Artists->currentText(), QStringLiteral("Bach"));
    QCOMPARE(dialog.Categories->currentText(), QStringLiteral("Baroque"));
    QTest::mouseClick(dialog.OKBB, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(lib.categories.KeyOfName("Baroque") > 0);
  }
};

}  // namespace tw

QTEST_MAIN(tw::TuneInfoDialogTest)
#include "tuneinfodlg_wtest.moc"
