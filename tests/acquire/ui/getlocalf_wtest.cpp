// The local file dialog: what its file list offers, what its target list keeps, and the keys it
// resolves from what was chosen or typed.
#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>
#include <filesystem>
#include <map>

#include "../acquire_fixtures.h"
#include "acquire/ui/getlocalf.h"

using tw::testing::Library;
using tw::testing::Smf;

namespace {

// Texts in row order, so that a comparison checks the sorting as well as the content.
std::vector<std::string> Items(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

}  // namespace

// The tests drive real dialogs over a fresh Library each, mostly through the dialog's own methods
// and widgets. The dialog is given pointers into the Library, so lib is declared first and
// outlives it.
class GetLocalTest : public QObject {
  Q_OBJECT

 private slots:
  void fileListAndTargetList() {
    Library lib;
    // The content is a mere "x", so what the list offers here cannot depend on valid MIDI data.
    // "a.mid" and "A.MID" are two files, which takes a file system that tells case apart.
    for (const char* name : {"a.mid", "A.MID", "b.rmi", "c.zip", "notes.txt"})
      lib.Put(std::string("pick/") + name, "x");
    std::filesystem::create_symlink(lib.dir.file("pick/a.mid"), lib.dir.file("pick/link.mid"));
    tw::TGetLocalF dialog(nullptr, {&lib.cats, lib.artists, lib.lists.get(), &lib.box, lib.dir.slash()});
    dialog.show();
    dialog.ShowFolder(lib.dir.file("pick"));
    // The first filter leaves out the archive. The link and the text file are missing here and
    // under the wider filter below.
    QCOMPARE(Items(dialog.fileList()), (std::vector<std::string>{"A.MID", "a.mid", "b.rmi"}));
    dialog.filterBox()->setCurrentIndex(2);
    QCOMPARE(Items(dialog.fileList()), (std::vector<std::string>{"A.MID", "a.mid", "b.rmi", "c.zip"}));

    // OK stays disabled as long as the target list is empty.
    QVERIFY(!dialog.okButton()->isEnabled());
    dialog.fileList()->selectAll();
    dialog.AddSelectedFiles();
    dialog.AddSelectedFiles();  // the same files again add nothing
    // Four files added twice still make 4 rows, not 8; "a.mid" and "A.MID" both stay because they
    // are different paths.
    QCOMPARE(dialog.targetList()->count(), 4);
    // The target list gives back full paths, in the order the files were listed.
    QCOMPARE(dialog.Files().front(), lib.dir.file("pick/A.MID"));
    QVERIFY(dialog.okButton()->isEnabled());
    QVERIFY(dialog.CheckDuplicates());
  }

  // The folder is the tree's current item, however it was reached: here by the keyboard alone.
  void folderReachedByKeyboardListsItsFiles() {
    Library lib;
    lib.Put("top/one/a.mid", "x");
    lib.Put("top/two/b.mid", "x");
    tw::TGetLocalF dialog(nullptr, {&lib.cats, lib.artists, lib.lists.get(), &lib.box, lib.dir.slash()});
    dialog.show();
    dialog.ShowFolder(lib.dir.file("top"));
    auto* tree = dialog.findChild<QTreeView*>();
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Right);  // opens the folder
    // QFileSystemModel reads folders in the background, so the two rows appear only after some
    // turns of the event loop. Pressing Down before that would find no subfolder to go to.
    QTRY_COMPARE(model->rowCount(tree->currentIndex()), 2);
    for (int step = 0; step < 2; ++step) {
      QTest::keyClick(tree, Qt::Key_Down);
      const std::string folder = model->filePath(tree->currentIndex()).toStdString();
      // Either subfolder may come first; the expected file is then taken from the folder actually
      // reached.
      QVERIFY(folder == lib.dir.file("top/one") || folder == lib.dir.file("top/two"));
      QCOMPARE(dialog.Folder(), folder);
      QCOMPARE(Items(dialog.fileList()),
               (std::vector<std::string>{folder.ends_with("one") ? "a.mid" : "b.mid"}));
    }
  }

  // The two boxes that name the artist and the category say which is which.
  void artistAndCategoryAreLabelled() {
    Library lib;
    tw::TGetLocalF dialog(nullptr, {&lib.cats, lib.artists, lib.lists.get(), &lib.box, lib.dir.slash()});
    std::map<QString, QWidget*> buddies;
    // Maps each label's text to the widget it is the buddy of. A label that is missing yields a
    // null pointer in the comparisons below, which then fail.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) buddies[label->text()] = label->buddy();
    QCOMPARE(buddies[QStringLiteral("Artist")], static_cast<QWidget*>(dialog.artistBox()));
    QCOMPARE(buddies[QStringLiteral("Category")], static_cast<QWidget*>(dialog.categoryBox()));
  }

  void keysFromChosenAndTypedNames() {
    Library lib;
    // The category and artist exist before the dialog is built, so their names can be offered in
    // its boxes.
    const int32_t rock = lib.cats.AddCategory("Rock");
    const int32_t smith = lib.artists->AddArtist("John", "Smith");
    tw::TGetLocalF dialog(nullptr, {&lib.cats, lib.artists, lib.lists.get(), &lib.box, lib.dir.slash()});
    dialog.show();
    QCOMPARE(dialog.artistBox()->currentText(), QStringLiteral("Various"));
    QCOMPARE(dialog.categoryBox()->currentText(), QStringLiteral("Unknown"));
    // Artists are shown last name first, though AddArtist takes the first name first.
    QCOMPARE(dialog.artistBox()->itemText(0), QStringLiteral("Smith, John"));

    dialog.categoryBox()->setEditText(QStringLiteral("Rock"));
    dialog.artistBox()->setEditText(QStringLiteral("smith, JOHN"));
    // Edited text becomes keys only through this call, so it comes before the keys are read.
    // "smith, JOHN" still finds the existing artist, as case does not count for artists.
    dialog.ResolveKeys();
    QCOMPARE(dialog.CategoryKey(), rock);
    QCOMPARE(dialog.ArtistKey(), smith);

    dialog.categoryBox()->setEditText(QStringLiteral("rock"));  // another category by its case
    dialog.artistBox()->setEditText(QStringLiteral("Lee"));
    // Neither name is known yet, so both are created. "Lee" has no comma and is taken as a last
    // name.
    dialog.ResolveKeys();
    QCOMPARE(lib.cats.NameOfKey(dialog.CategoryKey()), std::string("rock"));
    QVERIFY(dialog.CategoryKey() != rock);
    std::string first, last;
    lib.artists->NamesOfKey(dialog.ArtistKey(), first, last);
    QCOMPARE(last, std::string("Lee"));
  }

  void f1AndTheCaptionHelpShowTheTopicOfTheControl() {
    Library lib;
    std::vector<int> shown;
    tw::LocalDialogLists lists{&lib.cats, lib.artists, lib.lists.get(), &lib.box, lib.dir.slash()};
    // Records the topics asked for instead of opening any help.
    lists.showHelp = [&](int context) { shown.push_back(context); };
    tw::TGetLocalF dialog(nullptr, lists);
    QVERIFY(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    dialog.show();
    // Focus takes effect only in the active window, so the test waits for that before it sets the
    // focus and presses F1.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.fileList()->setFocus();
    QTest::keyClick(dialog.fileList(), Qt::Key_F1);
    QCOMPARE(shown, std::vector<int>{1606});

    // The "?" and a click: the control's topic, else its nearest parent's, else the dialog's.
    const std::pair<QWidget*, int> clicks[] = {
        {dialog.artistBox(), 1002}, {dialog.fileList()->viewport(), 1606}, {dialog.okButton(), 1600}};
    // The artist box has its own topic, the viewport takes 1606 from the list around it, and the
    // OK button falls back to 1600.
    for (const auto& [w, context] : clicks) {
      shown.clear();
      // Qt sends this event for a click in What's This mode; sending it directly spares the test
      // from entering that mode.
      QHelpEvent e(QEvent::WhatsThis, QPoint(1, 1), w->mapToGlobal(QPoint(1, 1)));
      QApplication::sendEvent(w, &e);
      QCOMPARE(shown, std::vector<int>{context});
    }
  }
};

// Supplies main with a QApplication, which the widgets need, and runs the private slots as tests.
QTEST_MAIN(GetLocalTest)
#include "getlocalf_wtest.moc"
