// The main window's web command: one web window at a time, kept for a while after it closed so
// that reopening it soon shows the same lists, and freed afterwards.
#include <QAction>
#include <QPointer>
#include <QTreeWidget>
#include <QtTest>

#include "acquire/ui/webform.h"
#include "app/ui/masterfrm.h"
#include "patience.h"
#include "platform/appdir.h"
#include "temp_dir.h"

namespace tw {

class MasterWebTest : public QObject {
  Q_OBJECT

  testing::TempDir log_;

  static TWebForm* WebWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = qobject_cast<TWebForm*>(w)) return f;
    }
    return nullptr;
  }

 private slots:
  void initTestCase() { qputenv("TUNEWRIGHT_DIALOGS", QByteArray::fromStdString(log_.file("dialogs.log"))); }

  void reopeningSoonKeepsTheWindowLaterGivesAFreshOne() {
    testing::TempDir dir;
    const std::string lib = dir.file("lib") + "/";
    QVERIFY(EnsureLibraryFolder(lib));
    TMasterFrm frm(lib, {});
    QVERIFY(frm.FormCreate("/bin/tw"));
    auto* command = frm.findChild<QAction*>(QStringLiteral("SearchtheWeb1"));
    QVERIFY(command);
    QVERIFY(!command->isEnabled());  // a main command: off until the start-up ends the busy state
    frm.EndBusy();
    QVERIFY(frm.findChild<QWidget*>(QStringLiteral("GetWeb")));

    command->trigger();
    QPointer<TWebForm> first = WebWindow();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    new QTreeWidgetItem(first->queueList(), QStringList{QString(), QStringLiteral("Jazz")});
    first->close();
    command->trigger();  // within the release time: the same window and its lists
    QCOMPARE(WebWindow(), first.data());
    QCOMPARE(first->queueList()->topLevelItemCount(), 1);

    first->close();
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), testing::Patience(30000));
    command->trigger();
    QVERIFY(WebWindow());
    QCOMPARE(WebWindow()->queueList()->topLevelItemCount(), 0);
  }
};

}  // namespace tw

QTEST_MAIN(tw::MasterWebTest)
#include "masterfrm_web_wtest.moc"
