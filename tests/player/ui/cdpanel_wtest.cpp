// The player panel's texts, layout and status word, on a player over a fake sequencer.
#include "player/ui/cdpanel.h"

#include <QMainWindow>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

#include "fake_sequencer.h"
#include "patience.h"
#include "player/mymidi.h"
#include "temp_dir.h"
#include "../seq/songs.h"

namespace tw {

QString S(const std::string& s) { return QString::fromStdString(s); }

// Qt Test runs each private slot as a test of its own on the same object, so dir_ is shared
// between them while panels and players are made anew in each.
class CDPanelTest : public QObject {
  Q_OBJECT

 private:
  // QRect::right() is the last column inside the rectangle, hence the extra 1: in a panel 500
  // wide, a label at x 400 with width 90 has right() 489 and a gap of 10. The label must be a
  // direct child of the panel, as its geometry is relative to its parent.
  static int RightGap(const TCDPanelP& panel, const QWidget* label) { return panel.width() - label->geometry().right() - 1; }

  // The player owns the sequencer; `fake` is taken before the move and is valid only as long as
  // the returned player lives.
  std::unique_ptr<TMyMidi> OpenPlayer(testing::FakeSequencer*& fake) {
    auto owned = std::make_unique<testing::FakeSequencer>();
    fake = owned.get();
    auto midi = std::make_unique<TMyMidi>(std::move(owned));
    midi->MidiFile = dir_.file("a.mid");
    testing::WriteBytes(midi->MidiFile, testing::DensePulseSong());
    midi->Open();
    return midi;
  }

  // Whether a pixel of the widget's area in the image has the colour: text is drawn smoothed, so
  // its strokes are matched by hue rather than by the exact value.
  static bool Shows(const QImage& image, const QWidget* w, const std::function<bool(const QColor&)>& colour) {
    // The image must be a grab of the widget's whole window, since the area is mapped to window
    // coordinates and these are used directly as pixel positions.
    const QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        if (colour(image.pixelColor(x, y))) return true;
      }
    }
    return false;
  }
  static bool Yellow(const QColor& c) { return c.red() > 150 && c.green() > 150 && c.blue() < 80; }
  static bool Aqua(const QColor& c) { return c.red() < 80 && c.green() > 150 && c.blue() > 150; }
  // Nearly equal channels rule out the coloured texts, the lower limit rules out the black
  // background and the upper one white: (192, 192, 192) passes, (255, 255, 0) does not.
  static bool Silver(const QColor& c) {
    return c.red() > 110 && c.red() < 215 && std::abs(c.red() - c.blue()) < 20 && std::abs(c.red() - c.green()) < 20;
  }

  testing::TempDir dir_;

 private slots:
  void blackWithItsColouredTextsInsideAToolBar() {
    // Where the main window holds it: a tool bar, whose own roles (grey button face, black text)
    // the panel must not take.
    QMainWindow window;
    auto* bar = new QToolBar(&window);
    auto* frame = new QWidget(bar);
    auto* column = new QVBoxLayout(frame);
    auto* panel = new TCDPanelP(frame);
    panel->setMinimumSize(400, 56);
    column->addWidget(panel);
    bar->addWidget(frame);
    window.addToolBar(bar);
    window.resize(600, 200);
    panel->SetInfo("Rock", "Band", "Song", "", 1, 3, 5, 125);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QImage shot = window.grab().toImage();
    QCOMPARE(shot.pixelColor(panel->mapTo(&window, QPoint(2, 2))), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(panel->mapTo(&window, QPoint(panel->width() / 2, panel->height() - 3))),
             QColor(Qt::black));
    // Relies on the category caption being the first label found among the panel's children; the
    // next check fails if another label comes before it.
    auto* caption = panel->findChildren<QLabel*>().first();
    QCOMPARE(caption->text(), QStringLiteral("Category"));
    QVERIFY(Shows(shot, caption, Silver));
    QVERIFY(Shows(shot, panel->CategoryValue(), Aqua));
    QVERIFY(Shows(shot, panel->ProgramLineStart(), Aqua));
    QVERIFY(Shows(shot, panel->Total(), Aqua));
    QVERIFY(Shows(shot, panel->Elapsed(), Yellow));

    // A new status word flashes: yellow, then black (gone), then yellow again when it ends.
    panel->EnableFlash();
    panel->ShowMessage("Playing");
    // Each try grabs the window again, so the wait ends in a dark phase of the flash.
    QTRY_VERIFY_WITH_TIMEOUT(!Shows(window.grab().toImage(), panel->StatusWord(), Yellow), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->StatusWord()->Flashing(), 30000);
    QVERIFY(Shows(window.grab().toImage(), panel->StatusWord(), Yellow));
  }


  void startsWithNoProgram() {
    TCDPanelP panel;
    panel.resize(500, 60);
    panel.show();
    // FullText is the title before any cutting to the label's width, so the panel's size does not
    // matter here.
    QCOMPARE(S(panel.TitleValue()->FullText()), QStringLiteral("..."));
    QCOMPARE(S(panel.ProgramMessage()->Caption()), QStringLiteral("No program"));
    QCOMPARE(S(panel.Elapsed()->Caption()), QStringLiteral("0:00"));
    QCOMPARE(S(panel.Total()->Caption()), QStringLiteral("0:00"));
    QCOMPARE(S(panel.StatusWord()->Caption()), QString());
  }

  void showsTheProgramLineOrTheMessageRightAligned() {
    TCDPanelP panel;
    panel.resize(500, 60);
    panel.show();
    // Title 3 of 12, at 65 of 3725 seconds: 65 s is 1:05 and 3725 s is 1 h 2 min 5 s, so the hours
    // show only in the total.
    panel.SetInfo("Classical", "Bach, J.S.", "Toccata", "", 3, 12, 65, 3725);
    // isVisibleTo asks whether the label would show if the panel does, so the result does not
    // depend on the panel being on the screen.
    QVERIFY(panel.ProgramLineStart()->isVisibleTo(&panel));
    QVERIFY(!panel.ProgramMessage()->isVisibleTo(&panel));
    QCOMPARE(S(panel.TitleNumber()->Caption()), QStringLiteral("3"));
    QCOMPARE(S(panel.TitleCount()->Caption()), QStringLiteral("12"));
    QCOMPARE(RightGap(panel, panel.ProgramLineEnd()), 10);
    // "Title  " N " of  " M "  in program", side by side on the second line.
    const QList<QWidget*> line = {panel.ProgramLineStart(), panel.TitleNumber(), panel.ProgramLineMiddle(),
                                  panel.TitleCount(), panel.ProgramLineEnd()};
    for (int i = 0; i + 1 < line.size(); ++i) {
      // right() + 1 is the first column after a label, so the pieces must touch without gap or
      // overlap.
      QCOMPARE(line[i]->geometry().right() + 1, line[i + 1]->x());
      QCOMPARE(line[i]->y(), 19);
    }
    QCOMPARE(S(panel.Elapsed()->Caption()), QStringLiteral("1:05"));
    QCOMPARE(S(panel.Total()->Caption()), QStringLiteral("1:02:05"));
    // The total starts 20 pixels after the elapsed time ends.
    QCOMPARE(panel.Elapsed()->geometry().right() + 1 + 20, panel.Total()->x());

    // With a message and no titles, the message takes the place of the whole program line, on the
    // same row and with the same gap to the right.
    panel.SetInfo("None", "None", "None", "No program", 1, 0, 0, 0);
    QVERIFY(!panel.ProgramLineStart()->isVisibleTo(&panel));
    QVERIFY(!panel.TitleNumber()->isVisibleTo(&panel));
    QVERIFY(panel.ProgramMessage()->isVisibleTo(&panel));
    QCOMPARE(RightGap(panel, panel.ProgramMessage()), 10);
    QCOMPARE(panel.ProgramMessage()->y(), 19);
  }

  void cutsALongTitleAndShowsItWholeWhenWider() {
    TCDPanelP panel;
    panel.resize(300, 60);
    panel.show();
    const std::string title = "Variations on a theme that nobody remembers anymore";
    panel.SetInfo("Cat", "Art", title, "", 1, 1, 0, 0);
    const std::string cut = panel.TitleValue()->Caption();
    // The caption without its three dots must be a true beginning of the title.
    QVERIFY2(cut.size() < title.size() && cut.ends_with("...") && title.starts_with(cut.substr(0, cut.size() - 3)),
             cut.c_str());
    QVERIFY(panel.TitleValue()->geometry().right() + 20 < panel.Elapsed()->x());
    // The panel has been shown, so the resize takes effect at once; a hidden widget gets its
    // resize event only when shown. The full title has to be kept, as the cut caption could not
    // grow back.
    panel.resize(1200, 60);
    QCOMPARE(S(panel.TitleValue()->Caption()), S(title));
  }

  void pollShowsThePlayerStateUnlessAMessageBlocksIt() {
    testing::FakeSequencer* fake = nullptr;
    auto midi = OpenPlayer(fake);
    // Declared after the player, so the panel goes first and never holds a player that is gone.
    TCDPanelP panel;
    panel.resize(500, 60);
    panel.show();
    panel.PollStatus();
    QCOMPARE(S(panel.StatusWord()->Caption()), QStringLiteral("Idle"));
    panel.AttachPlayer(midi.get());
    panel.PollStatus();
    QCOMPARE(S(panel.StatusWord()->Caption()), QStringLiteral("Stopped"));
    QCOMPARE(RightGap(panel, panel.StatusWord()), 10);

    panel.ShowMessage("  MIDI device unavailable ");
    QCOMPARE(S(panel.StatusWord()->Caption()), QStringLiteral("MIDI device unavailable"));
    // The player now plays, yet the poll must leave the message standing until the block ends.
    midi->PlayFromStart();
    panel.PollStatus();
    QCOMPARE(S(panel.StatusWord()->Caption()), QStringLiteral("MIDI device unavailable"));
    panel.EndMessageBlock();  // what the 8-second timer does
    panel.PollStatus();
    QCOMPARE(S(panel.StatusWord()->Caption()), QStringLiteral("Playing"));

    // The failure stays in force until it is cleared below, after which the next poll must recover
    // by itself.
    fake->failures["Mode"] = kSeqPlayFailed;
    panel.PollStatus();  // no exception, no message box: the word says it
    QCOMPARE(S(panel.StatusWord()->Caption()), QStringLiteral("MIDI Error"));
    fake->failures.clear();
    panel.PollStatus();
    QCOMPARE(S(panel.StatusWord()->Caption()), QStringLiteral("Playing"));

    // Polls from inside the play call, when the player is in the middle of a command.
    fake->onPlay = [&] { panel.PollStatus(); };
    midi->PlayFrom(500);
    QCOMPARE(S(panel.StatusWord()->Caption()), QStringLiteral("Playing"));  // busy: the word stays
  }

  void aSecondMessageDoesNotLengthenTheBlock() {
    TCDPanelP panel;
    panel.ShowMessage("first");
    QVERIFY(panel.MessageBlocked());
    QTest::qWait(500);
    panel.ShowMessage("second");
    QCOMPARE(S(panel.StatusWord()->Caption()), QStringLiteral("second"));
    // The block lasts 8 seconds from the first message. After the wait of 500 ms at most about
    // 7500 are left, while a block begun anew would have close to 8000; the limit of 7800 tells
    // the two apart with room for coarse timers.
    QVERIFY2(panel.MessageBlockRemainingMs() <= 7800, QByteArray::number(panel.MessageBlockRemainingMs()));
  }

  void onlyTheStatusAndProgramLabelsFlash() {
    TCDPanelP panel;
    // Set before flashing is enabled, so these first values do not flash; they are what the second
    // SetInfo is compared with.
    panel.SetInfo("a", "b", "c", "", 1, 2, 3, 4);
    QVERIFY(!panel.TitleNumber()->Flashing());
    panel.EnableFlash();
    panel.ShowMessage("Paused");
    QVERIFY(panel.StatusWord()->Flashing());
    QCOMPARE(panel.StatusWord()->FontColor(), QColor(255, 255, 0));
    QCOMPARE(panel.StatusWord()->Interval(), 300);
    // Number, title and elapsed time all change here and the count stays at 2, yet only the number
    // may flash: the title and the elapsed time do not flash even when changed.
    panel.SetInfo("x", "y", "z", "", 2, 2, 5, 4);
    QVERIFY(panel.TitleNumber()->Flashing());
    QVERIFY(!panel.TitleCount()->Flashing());  // unchanged
    QVERIFY(!panel.TitleValue()->Flashing());
    QVERIFY(!panel.Elapsed()->Flashing());
    QCOMPARE(panel.StatusWord()->Duration, 4000);
    QCOMPARE(panel.StatusWord()->OffColor, QColor(0, 0, 0));

    // The colours alternate on every tick and the flashing ends on the on colour.
    panel.StatusWord()->Duration = 900;
    // The shorter duration must be set before the message that starts the flash: 900 ms at 300 ms
    // per tick gives about three colour changes.
    panel.ShowMessage("Stopped");
    QList<QColor> seen;
    // The comma expression notes the current colour each time the condition is evaluated and then
    // tests for the end, so `seen` gathers the colours shown along the way.
    QTRY_VERIFY_WITH_TIMEOUT((seen.append(panel.StatusWord()->FontColor()), !panel.StatusWord()->Flashing()),
                             testing::Patience(30000));
    QVERIFY(seen.contains(QColor(0, 0, 0)));
    QCOMPARE(panel.StatusWord()->FontColor(), QColor(255, 255, 0));
  }
};

}  // namespace tw

// Makes the application object and runs the slots. The .moc include is needed because a class with
// Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(tw::CDPanelTest)
#include "cdpanel_wtest.moc"
