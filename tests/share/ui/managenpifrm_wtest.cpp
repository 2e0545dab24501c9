// What only the manager's window shows: its captions, which controls are enabled for each state of
// the plug-in folders, and the refusal while a browser window is open on the display.
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <X11/Xlib.h>
#include <cstdlib>
#include <filesystem>

#include "common/plugindirs.h"
#include "platform/fileio.h"
#include "platform/registry.h"
#include "share/ui/managenpifrm.h"
#include "temp_dir.h"
#include "virtual_display.h"
#include "window_manager.h"

namespace tw {

class ManageNPIFrmTest : public QObject {
  Q_OBJECT

  testing::TempDir dir_;
  std::string folder_;

  PluginManagerContext Context(Registry& reg, int browsers = 0) {
    PluginManagerContext ctx;
    ctx.registry = &reg;
    ctx.pluginSource = dir_.file("NPtunewr.so");
    ctx.countBrowserWindows = [browsers] { return browsers; };
    return ctx;
  }

 private slots:
  void initTestCase() {
    qputenv("TUNEWRIGHT_DIALOGS", QByteArray::fromStdString(dir_.file("dialogs.log")));
    folder_ = dir_.file("plugins") + "/";
    testing::WriteBytes(dir_.file("NPtunewr.so"), "ours");
    qputenv("MOZ_PLUGIN_PATH", QByteArray::fromStdString(folder_));
    qunsetenv("HOME");
  }

  void statesFollowTheFolders() {
    Registry reg(dir_.file("registry"));
    TManageNPIFrm form(nullptr, Context(reg), nullptr);
    QCOMPARE(form.windowTitle(), QStringLiteral(" Manage Navigator plugin"));
    QCOMPARE(form.height(), 268);
    QVERIFY(form.width() >= 346);
    // Every caption fits: the status group's longest title and each option's text.
    QVERIFY(QFontMetrics(form.GroupBox1->font())
                .horizontalAdvance(QStringLiteral(" Netscape Navigator does not appear to be installed on your PC")) <
            form.GroupBox1->width());
    for (QRadioButton* r : form.findChildren<QRadioButton*>()) {
      QVERIFY(r->geometry().right() < form.RadioGroup1->width());
      QCOMPARE(r->width(), r->sizeHint().width());
    }
    QVERIFY(form.GroupBox1->font().bold());
    QVERIFY(form.RadioButton2->isChecked());
    QCOMPARE(form.BitBtn4->text(), QStringLiteral("&Execute configuration"));

    form.RefreshStatus();  // no folder
    QCOMPARE(form.GroupBox1->title(), QStringLiteral(" Netscape Navigator does not appear to be installed on your PC"));
    QVERIFY(!form.BitBtn1->isEnabled() && !form.BitBtn2->isEnabled() && !form.BitBtn4->isEnabled());
    QVERIFY(form.BitBtn3->isEnabled());

    ForceDirectories(folder_);
    form.RefreshStatus();
    QCOMPARE(form.GroupBox1->title(), QStringLiteral(" Tunewright is NOT installed as a Navigator plugin "));
    QVERIFY(form.BitBtn1->isEnabled() && !form.BitBtn2->isEnabled() && !form.RadioButton3->isEnabled());

    form.BitBtn1->click();  // Install
    QVERIFY(FileExists(folder_ + "NPtunewr.so"));
    QCOMPARE(form.GroupBox1->title(), QStringLiteral(" Tunewright is installed as a Navigator plugin "));
    QVERIFY(!form.BitBtn1->isEnabled() && form.BitBtn2->isEnabled() && form.BitBtn4->isEnabled());
    form.RadioButton1->click();  // Ignore: nothing to execute
    QVERIFY(!form.BitBtn4->isEnabled());
    form.RadioButton3->click();
    QVERIFY(form.BitBtn4->isEnabled());

    std::filesystem::copy_file(TW_NP_MIDI, folder_ + "NPother.so");
    form.BitBtn4->click();
    QVERIFY(FileExists(folder_ + "TWXNPother.soBAK"));
    form.BitBtn2->click();  // Remove: ours gone, the other back
    QVERIFY(!FileExists(folder_ + "NPtunewr.so"));
    QVERIFY(FileExists(folder_ + "NPother.so"));
    QVERIFY(form.BitBtn1->isEnabled());
  }

  void browserWindowsOnTheDisplayAreCounted() {
    if (!testing::OnPath("Xvfb")) QSKIP("Xvfb is needed");
    testing::VirtualDisplay display;
    QVERIFY(!display.name().empty());
    const QByteArray old = qgetenv("DISPLAY");
    qputenv("DISPLAY", display.name().c_str());
    QCOMPARE(CountNetscapeWindows(), 0);
    // A busy server may turn a client away right after the last one left; ask again, for a while.
    Display* x = nullptr;
    for (int tries = 0; !x && tries < 100 * testing::PatienceFactor(); ++tries) {
      x = XOpenDisplay(display.name().c_str());
      if (!x) QTest::qWait(20);
    }
    QVERIFY(x);
    const Window w = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    XStoreName(x, w, "Welcome - Netscape Communicator");  // never mapped: hidden windows count too
    XSync(x, False);
    QCOMPARE(CountNetscapeWindows(), 1);

    // Under a window manager, as on every desktop, a shown window sits in the manager's frame.
    if (testing::OnPath("openbox")) {
      testing::WindowManager wm(display.name(), 30000);
      QVERIFY(wm.managing());
      const Window shown = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 200, 100, 0, 0, 0);
      XStoreName(x, shown, "Netscape");
      XMapWindow(x, shown);
      XSync(x, False);
      QVERIFY(QTest::qWaitFor([&] { return testing::ParentOf(x, shown) != DefaultRootWindow(x); }, 30000));
      // The manager lists a window it framed a moment later.
      QTRY_COMPARE_WITH_TIMEOUT(CountNetscapeWindows(), 2, 30000);
    }
    XCloseDisplay(x);
    qputenv("DISPLAY", old);
  }
};

}  // namespace tw

QTEST_MAIN(tw::ManageNPIFrmTest)
#include "managenpifrm_wtest.moc"
