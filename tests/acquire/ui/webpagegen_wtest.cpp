// Pages of every shape through the web window's whole road: served, read, made into the viewer's
// document on the loader's thread, handed to the viewer, laid out and painted, and harvested, each
// under a time and a memory bound that only a hang or a runaway exceeds. The named pages come first,
// then the generated ones; TW_PAGE_SEED and TW_PAGE_COUNT run other and more of them.
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QtTest>

#include "../../support/fake_messagebox.h"
#include "../../support/temp_dir.h"
#include "acquire/ui/webform.h"
#include "acquire/ui/webviewer.h"
#include "acquire/webpage.h"
#include "document_grid.h"
#include "page_generator.h"
#include "runaway_guard.h"
#include "web_server.h"

using tw::testing::TempDir;

namespace {

// Only a hang takes longer for one page, and only a runaway takes more memory.
constexpr int kPageTimeMs = 60000;
constexpr size_t kPageGrowthBytes = size_t{1} << 30;

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

int EnvNumber(const char* name, int fallback) {
  const QByteArray v = qgetenv(name);
  bool ok = false;
  const int n = v.toInt(&ok);
  return ok ? n : fallback;
}

}  // namespace

class WebPageGenTest : public QObject {
  Q_OBJECT

 private:
  TempDir dir;
  std::unique_ptr<tw::testing::WebServer> server;
  tw::testing::FakeMessageBox box;
  std::unique_ptr<tw::TWebForm> form;
  tw::testing::RunawayGuard guard;
  int pages = 0;
  int refused = 0;
  int textAndLinks = 0;
  qint64 slowestMs = -1;
  std::string slowest;

  // Serves the page, types its address into the window and goes; returns once the viewer has laid
  // the page out whole and painted it.
  void Show(const std::string& label, const std::string& page) {
    const std::string name = "p" + std::to_string(pages++) + ".html";
    tw::testing::WriteBytes(dir.file(name), page);
    guard.Arm(label, kPageTimeMs, kPageGrowthBytes);
    QElapsedTimer clock;
    clock.start();
    form->addressBox()->setText(QString::fromStdString(server->url("/pages/" + name)));
    form->GoGetClick();
    while (form->viewer()->Loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const QTextDocument* document = form->viewer()->document();
    document->documentLayout()->documentSize();  // the whole page, not only what the first view needs
    form->viewer()->viewport()->grab();
    const qint64 ms = clock.elapsed();
    guard.Disarm();
    if (ms > slowestMs) {
      slowestMs = ms;
      slowest = label + " (" + std::to_string(page.size()) + " bytes)";
    }
    const QByteArray what = QByteArray::fromStdString(label);
    QVERIFY2(tw::testing::GridCells(document->rootFrame()) <= static_cast<size_t>(tw::kMaxShownCells), what);
    QVERIFY2(document->characterCount() <= 2 * static_cast<int>(tw::kMaxShownText), what);
    const bool refusedPage = !tw::PageShapeProblem(page).empty();
    const QString shown = form->viewer()->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("The page cannot be shown")) == refusedPage, what);
    refused += refusedPage;
    textAndLinks += shown.contains(QStringLiteral("its text and links follow"));
  }

 private slots:
  void initTestCase() {
    server = std::make_unique<tw::testing::WebServer>(dir.file("requests.log"), dir.path());
    tw::WebFormWiring w;
    w.box = &box;
    w.tempTrashDir = dir.path();
    form = std::make_unique<tw::TWebForm>(std::move(w));
    form->show();
  }

  void cleanupTestCase() {
    form.reset();
    server.reset();
    qInfo("%d pages ran (%d refused, %d shown as their text and links); the slowest, %s, took %lld ms", pages,
          refused, textAndLinks, slowest.c_str(), slowestMs);
  }

  // What a cell spans, sizes or styles is the page's word only; a grid that one long row makes is too
  // large to be shown as it is, and so is no list of the viewer's own.
  void namedPagesAreShownAsCheapHtmlOrAsTextAndLinks() {
    struct Named {
      const char* label;
      std::string page;
      size_t cells;       // in the viewer's document
      bool textAndLinks;  // shown as its text and links
    };
    const std::string sizes =
        " width=2147483647 height=2147483647 size=65535 border=65535 cellpadding=65535"
        " cellspacing=65535 start=2147483647 style='width:99999px;font-size:9999px'";
    const Named named[] = {
        {"a table of 1,000 rows, each a cell spanning 65,535 columns",
         "<table>" + Repeat("<tr><td colspan=65535>x</td></tr>", 1000) + "</table>", 1000, false},
        {"a table of 1,000 rows, each a cell spanning 65,535 rows",
         "<table>" + Repeat("<tr><td rowspan=65535>x</td></tr>", 1000) + "</table>", 1000, false},
        {"every sizing attribute at its extreme on every element",
         "<table" + sizes + ">" +
             Repeat("<tr" + sizes + "><td" + sizes + "><font" + sizes + "><hr" + sizes + "><ol" + sizes +
                        "><li" + sizes + ">x</ol></font></td></tr>",
                    500) +
             "</table>",
         500, false},
        {"one row of 600 cells over 600 rows of one",
         "<table><tr>" + Repeat("<td>a", 600) + Repeat("<tr><td>b", 600) + "</table>", 0, true},
        {"a list of 4,000 items", "<ol>" + Repeat("<li>item", 4000) + "</ol>", 0, false},
    };
    for (const Named& n : named) {
      Show(n.label, n.page);
      const QTextDocument* document = form->viewer()->document();
      QCOMPARE(tw::testing::GridCells(document->rootFrame()), n.cells);
      QCOMPARE(form->viewer()->toPlainText().contains(QStringLiteral("its text and links follow")),
               n.textAndLinks);
    }
  }

  void generatedPagesStayWithinTheViewersLimits() {
    const auto seed = static_cast<uint32_t>(EnvNumber("TW_PAGE_SEED", 4066));
    const int count = EnvNumber("TW_PAGE_COUNT", 120);
    tw::testing::PageGenerator generator(seed);
    for (int i = 0; i < count; ++i) {
      Show("generated page " + std::to_string(i) + " of seed " + std::to_string(seed), generator.Page());
    }
  }
};

QTEST_MAIN(WebPageGenTest)
#include "webpagegen_wtest.moc"
