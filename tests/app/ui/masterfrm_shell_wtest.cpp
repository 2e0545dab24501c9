// The desktop commands as the main window shows them: captions, which of the default-player items
// is enabled, and the start-at-login checks as loaded, changed, refused and saved.
#include <QAction>
#include <QMenu>
#include <QtTest>
#include <filesystem>

#include "app/ui/masterfrm.h"
#include "platform/appdir.h"
#include "patience.h"
#include "platform/desktopfiles.h"
#include "temp_dir.h"

namespace tw {

class MasterShellTest : public QObject {
  Q_OBJECT

  // The dialog log and its answers are read once per process: the first test's two boxes take them.
  testing::TempDir log_;
  std::string Dialogs() const { return testing::ReadBytes(log_.file("dialogs.log")); }

  // A private desktop and registry; set before the window is made, which reads them.
  struct World {
    testing::TempDir dir;
    std::string lib = dir.file("lib") + "/";
    World() {
      qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.file("data")));
      qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.file("config")));
      qputenv("TUNEWRIGHT_REGISTRY", QByteArray::fromStdString(dir.file("registry")));
      EnsureLibraryFolder(lib);
    }
  };

  static QAction* Item(TMasterFrm& frm, const char* name) {
    return frm.findChild<QAction*>(QString::fromLatin1(name));
  }

 private slots:
  void initTestCase() {
    qputenv("TUNEWRIGHT_DIALOGS", QByteArray::fromStdString(log_.file("dialogs.log")));
    qputenv("TUNEWRIGHT_ANSWERS", "1,6");
  }

  void defaultPlayerItemsFollowTheDesktop() {
    World w;
    TMasterFrm frm(w.lib, {});
    QVERIFY(frm.FormCreate("/opt/tw/tunewright"));
    frm.show();
    QAction* set = Item(frm, "MIDIdefault");
    QAction* restore = Item(frm, "MIDIrestore");
    QVERIFY(set && restore);
    QCOMPARE(set->text(), QStringLiteral("Set as default &MIDI player"));
    QCOMPARE(restore->text(), QStringLiteral("&Restore previous default MIDI player"));
    QVERIFY(set->isEnabled());
    QVERIFY(!restore->isEnabled());

    set->trigger();
    QVERIFY(!set->isEnabled());
    QVERIFY(restore->isEnabled());
    QVERIFY(Dialogs().find("2|4|0|Tunewright has been set your default MIDI Player.\n") != std::string::npos);

    restore->trigger();
    QVERIFY(Dialogs().find("3|3|0|Are you sure you want to restore your previous default MIDI player?\n") !=
            std::string::npos);
    QVERIFY(Dialogs().find("Your previous default MIDI player setting has been restored.") !=
            std::string::npos);
    QVERIFY(set->isEnabled());
    QVERIFY(!restore->isEnabled());

    // The next start finds the desktop as it left it.
    TMasterFrm again(w.lib, {});
    QVERIFY(again.FormCreate("/opt/tw/tunewright"));
    Item(again, "MIDIdefault")->trigger();
    TMasterFrm third(w.lib, {});
    QVERIFY(third.FormCreate("/opt/tw/tunewright"));
    third.show();
    QVERIFY(!Item(third, "MIDIdefault")->isEnabled());
    QVERIFY(Item(third, "MIDIrestore")->isEnabled());
  }

  void aRefusedPathIsReportedByTheDefaultPlayerItem() {
    World w;
    TMasterFrm frm(w.lib, {});
    QVERIFY(frm.FormCreate("/opt/100%/tunewright"));
    frm.show();
    QAction* set = Item(frm, "MIDIdefault");
    QVERIFY(set->isEnabled());
    set->trigger();
    QVERIFY(Dialogs().find("0|4|0|Tunewright cannot be made the default MIDI player: ") != std::string::npos);
    QVERIFY(Dialogs().find("/opt/100%/tunewright") != std::string::npos);
    QVERIFY(!std::filesystem::exists(w.dir.file("config/mimeapps.list")));
  }

  void launchAtLoginChecksLoadChangeAndSave() {
    World w;
    testing::WriteBytes(w.lib + "Tunewright.ini", "[Setup]\r\nLOWS_Minimized=1\r\n");
    TMasterFrm frm(w.lib, {});
    QVERIFY(frm.FormCreate("/opt/tw/tunewright"));
    frm.show();
    auto* menu = frm.findChild<QMenu*>(QStringLiteral("LaunchOnWinStart"));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("&Launch at login"));
    QAction* normal = Item(frm, "Normal1");
    QAction* minimized = Item(frm, "Minimized1");
    QAction* never = Item(frm, "Not1");
    QCOMPARE(normal->text(), QStringLiteral("&Normal"));
    QCOMPARE(minimized->text(), QStringLiteral("&Minimized"));
    QCOMPARE(never->text(), QStringLiteral("No&t"));
    QVERIFY(minimized->isChecked() && !normal->isChecked() && !never->isChecked());
    QVERIFY(menu->menuAction()->isChecked());

    normal->trigger();
    QVERIFY(normal->isChecked() && !minimized->isChecked() && !never->isChecked());
    const std::string entry = w.dir.file("config/autostart/tunewright.desktop");
    QVERIFY(testing::ReadBytes(entry).find("\nExec=/opt/tw/tunewright\n") != std::string::npos);
    Settings s;
    bool maximised = false;
    frm.core().ui.collectSettings(s, maximised);
    QVERIFY(s.lowsNormal && !s.lowsMinimized);

    // A write that fails leaves the checks on what is in effect, and says why.
    std::filesystem::remove(entry);
    std::filesystem::remove(w.dir.file("config/autostart"));
    testing::WriteBytes(w.dir.file("config/autostart"), "a file");
    minimized->trigger();
    QVERIFY(normal->isChecked() && !minimized->isChecked() && !never->isChecked());
    QVERIFY(Dialogs().find("1|4|0|Application exception:\\n\\n" + entry) != std::string::npos);

    never->trigger();
    QVERIFY(never->isChecked() && !normal->isChecked() && !menu->menuAction()->isChecked());
    frm.core().ui.collectSettings(s, maximised);
    QVERIFY(s.lowsNot());
  }

  // Both keys set (a file edited by hand, or written by the Windows version): both items are checked,
  // a refused change keeps them so, and the end of the run writes both back.
  void bothLaunchKeysShowBothChecksAndAreKept() {
    World w;
    const std::string ini = w.lib + "Tunewright.ini";
    testing::WriteBytes(ini, "[Setup]\r\nLOWS_Normal=1\r\nLOWS_Minimized=1\r\n");
    TMasterFrm frm(w.lib, {});
    QVERIFY(frm.FormCreate("/opt/tw/tunewright"));
    frm.show();
    QVERIFY(QTest::qWaitFor([&frm] { return frm.core().startupComplete(); }, testing::Patience(30000)));
    auto* menu = frm.findChild<QMenu*>(QStringLiteral("LaunchOnWinStart"));
    QAction* normal = Item(frm, "Normal1");
    QAction* minimized = Item(frm, "Minimized1");
    QAction* never = Item(frm, "Not1");
    QVERIFY(normal->isChecked() && minimized->isChecked() && !never->isChecked());
    QVERIFY(menu->menuAction()->isChecked());

    std::filesystem::create_directories(w.dir.file("config"));
    testing::WriteBytes(w.dir.file("config/autostart"), "a file");  // no entry can be written
    normal->trigger();
    QVERIFY(normal->isChecked() && minimized->isChecked() && !never->isChecked());

    frm.close();  // the end of the run writes the settings
    const std::string written = testing::ReadBytes(ini);
    QVERIFY2(written.find("LOWS_Normal=1\r\n") != std::string::npos, written.c_str());
    QVERIFY2(written.find("LOWS_Minimized=1\r\n") != std::string::npos, written.c_str());
    QVERIFY2(written.find("LOWS_Not=0\r\n") != std::string::npos, written.c_str());
  }
};

}  // namespace tw

QTEST_MAIN(tw::MasterShellTest)
#include "masterfrm_shell_wtest.moc"
