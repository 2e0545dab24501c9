// The report's parameter dialog: what it shows, what it gives back, and its printer dialogs.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <cstdlib>

#include "share/ui/printparamfrm.h"

using tw::TPrintParamFrm;

namespace {

// Closes the next modal dialog that opens (the system's page set-up or print dialog) with Cancel.
void RejectNextModal(bool* seen) {
  // Call this before the click that opens the dialog: the click blocks until the dialog closes,
  // and the timer fires inside the dialog's own event loop. The flag behind seen must live until
  // then.
  QTimer::singleShot(50, [seen] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      *seen = true;
      d->reject();
    } else {
      // No dialog is up yet, so look again in another 50 ms.
      RejectNextModal(seen);
    }
  });
}

}  // namespace

// Each test declares its printer before the form, so the printer outlives the form that works on
// it.
class PrintParamFrmTest : public QObject {
  Q_OBJECT

 private slots:
  void showsItsControlsAndDefaults() {
    QPrinter printer(QPrinter::HighResolution);
    TPrintParamFrm f(printer);
    f.show();
    QCOMPARE(f.windowTitle(), QStringLiteral("Set printing parameters"));
    QVERIFY(f.width() >= 303 && f.height() >= 262);
    QCOMPARE(f.GroupBox1->title(), QStringLiteral(" Report title "));
    QCOMPARE(f.GroupBox2->title(), QStringLiteral(" Information to print "));
    QCOMPARE(f.GroupBox3->title(), QStringLiteral(" Page orientation "));
    QVERIFY(f.GroupBox2->font().bold() && f.GroupBox1->font().bold() && f.GroupBox3->font().bold());
    QVERIFY(f.BitBtn1->font().bold());
    QCOMPARE(f.Edit1->toolTip(), QStringLiteral("Report title"));
    QCOMPARE(f.Edit1->property("helpContext").toInt(), tw::kHelpReportTitle);
    // Pins the number itself; the line above would still pass if the constant changed.
    QCOMPARE(tw::kHelpReportTitle, 33);
    // The names are the boxes' object names, by which findChild() looks them up. A help context of
    // 0 also matches a box without that property, since an invalid QVariant converts to 0.
    const struct {
      const char* name;
      const char* caption;
      bool ticked;
      int helpContext;
    } boxes[] = {
        {"Cat", "Category", true, 34},        {"Art", "Artist", true, 34},
        {"tit", "Title", true, 34},           {"Dur", "Duration", true, 34},
        {"FileType", "File &type", false, 0}, {"FileSize", "File &size", false, 0},
        {"FileDate", "File &date", false, 0}, {"Orig", "Origin", false, 34},
        {"Dat", "Date obtained", false, 34},
    };
    for (const auto& b : boxes) {
      auto* box = f.findChild<QCheckBox*>(QString::fromLatin1(b.name));
      QVERIFY2(box, b.name);
      QCOMPARE(box->text(), QString::fromLatin1(b.caption));
      QCOMPARE(box->isChecked(), b.ticked);
      QCOMPARE(box->property("helpContext").toInt(), b.helpContext);
    }
    // A ticked box gives 0 and an unticked one -1. The first four boxes start ticked, hence four
    // zeros and five -1.
    QCOMPARE(f.Columns(), (tw::ReportColumns{0, 0, 0, 0, -1, -1, -1, -1, -1}));
    f.findChild<QCheckBox*>(QStringLiteral("Cat"))->setChecked(false);
    f.findChild<QCheckBox*>(QStringLiteral("Dat"))->setChecked(true);
    // Cat is the first column and Dat the last, so clearing one and ticking the other swaps just
    // the two ends.
    QCOMPARE(f.Columns(), (tw::ReportColumns{-1, 0, 0, 0, -1, -1, -1, -1, 0}));
    QVERIFY(f.RadioButton1->isChecked());
    QCOMPARE(f.RadioButton1->text(), QStringLiteral("&Portrait"));
    QCOMPARE(f.RadioButton2->text(), QStringLiteral("&Landscape"));
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
    // A centred row of three buttons, 3 pixels apart.
    const int sum = f.BitBtn1->width() + f.BitBtn2->width() + f.BitBtn3->width();
    // The 6 is two gaps of 3. Buttons adding up to 270 in a form 303 wide would start at (303 -
    // 276) / 2 = 13; one pixel of rounding is allowed.
    QVERIFY(std::abs(f.BitBtn1->x() - (f.width() - (sum + 6)) / 2) <= 1);
    QCOMPARE(f.BitBtn2->x(), f.BitBtn1->x() + f.BitBtn1->width() + 3);
    QCOMPARE(f.BitBtn3->x(), f.BitBtn2->x() + f.BitBtn2->width() + 3);
    QCOMPARE(f.BitBtn1->text(), QStringLiteral("&Print!"));
    QCOMPARE(f.BitBtn2->text(), QStringLiteral("&Setup..."));
    QCOMPARE(f.BitBtn3->text(), QStringLiteral("&Cancel"));
    // The click changes the caller's printer at once, without waiting for the dialog to be
    // accepted.
    f.RadioButton2->click();
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
    f.RadioButton1->click();
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
    QTest::keyClick(&f, Qt::Key_Escape);
    QCOMPARE(f.result(), int(QDialog::Rejected));
  }

  void originRecommendsLandscapeInRed() {
    QPrinter printer(QPrinter::HighResolution);
    TPrintParamFrm f(printer);
    auto* orig = f.findChild<QCheckBox*>(QStringLiteral("Orig"));
    for (bool ticked : {true, false}) {
      // Orig starts unticked, so the first click ticks it and the second clears it again.
      orig->click();
      // After clearing, the caption is plain "Landscape", without the ampersand it has when the
      // form opens.
      QCOMPARE(f.RadioButton2->text(),
               ticked ? QStringLiteral("Landscape (recommended)") : QStringLiteral("Landscape"));
      QCOMPARE(f.RadioButton2->palette().color(QPalette::WindowText),
               ticked ? QColor(Qt::red) : QColor(Qt::black));
    }
  }

  // Every caption shows whole, also the longer one ticking Origin gives, and only the group
  // captions are bold.
  void captionsShowWholeAndBoxesStayNormal() {
    QPrinter printer(QPrinter::HighResolution);
    TPrintParamFrm f(printer);
    f.show();
    // Sizes are compared only once the window is really on screen and its layout has been applied.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    for (bool origin : {false, true}) {
      f.findChild<QCheckBox*>(QStringLiteral("Orig"))->setChecked(origin);
      for (QAbstractButton* b : f.findChildren<QAbstractButton*>()) {
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
        // geometry() is relative to the button's parent, often a group box, so it is moved by the
        // parent's position in the form. A button at x 10 in a group at x 8 is tested at 18.
        QVERIFY2(f.rect().contains(b->geometry().translated(b->parentWidget()->mapTo(&f, QPoint()))),
                 qPrintable(b->text()));
        // Children inherit a group box's bold font unless they are given their own. Print is the
        // one button that should be bold.
        QCOMPARE(b->font().bold(), b == f.BitBtn1);
      }
    }
  }

  void setupFollowsThePrinterOrientation() {
    QPrinter printer(QPrinter::HighResolution);
    // PDF output does not depend on an installed printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    TPrintParamFrm f(printer);
    f.show();
    QVERIFY(f.RadioButton1->isChecked());
    // Changed behind the form's back: the radio buttons still say portrait until the set-up dialog
    // has closed.
    printer.setPageOrientation(QPageLayout::Landscape);  // as the set-up left it
    bool seen = false;
    RejectNextModal(&seen);
    f.BitBtn2->click();
    QVERIFY(seen);
    // The form reads the orientation back from the printer even though the dialog was cancelled.
    QVERIFY(f.RadioButton2->isChecked());
    QVERIFY(!f.RadioButton1->isChecked());
  }

  void cancelledPrintDialogKeepsTheParametersOpen() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    TPrintParamFrm f(printer);
    f.show();
    bool seen = false;
    RejectNextModal(&seen);
    f.BitBtn1->click();
    QVERIFY(seen);
    QVERIFY(f.isVisible());
    // Rejected is 0, which is also a dialog's starting result, so it is the visibility check above
    // that shows the form stayed open.
    QCOMPARE(f.result(), int(QDialog::Rejected));
    // Accepted, it closes with OK.
    f.printDialog = [](QPrinter&) { return true; };
    // The replaced printDialog answers true without opening anything, so the same click now takes
    // the accepting path.
    f.BitBtn1->click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QVERIFY(!f.isVisible());
  }

  // Enter on a button with the focus presses that button, never the default Print.
  void enterPressesTheFocusedButton() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    TPrintParamFrm f(printer);
    int printDialogs = 0;
    // Answers true, so pressing Print by mistake would both raise the count and close the form as
    // accepted.
    f.printDialog = [&](QPrinter&) {
      ++printDialogs;
      return true;
    };
    f.show();
    QApplication::setActiveWindow(&f);
    // A widget has the keyboard focus only in the active window, so this comes before the focus is
    // checked.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.BitBtn3->setFocus();
    QTRY_VERIFY(f.BitBtn3->hasFocus());
    // Sent to the focused widget, as a real key press would be. Sent to the form, Enter would go
    // straight to the dialog's default button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(printDialogs, 0);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Rejected));
  }
};

QTEST_MAIN(PrintParamFrmTest)
#include "printparamfrm_wtest.moc"
