// Unwinder: undoes what Tunewright changed outside its own folder, so the software can be removed
// cleanly. It asks nothing; what it had to leave behind is written to stderr and the exit status is 1.
#include <QApplication>
#include <QScreen>
#include <cstdio>

#include "platform/desktopfiles.h"
#include "platform/registry.h"
#include "unwinder/unwinderform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tw::Registry reg(tw::Registry::DefaultPath());
  tw::TForm1 form(reg);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    form.move(screen->availableGeometry().center() - form.rect().center());
  }
  form.show();
  app.exec();
  tw::WaitForDesktopTools(2000);  // the desktop's caches, refreshed after our entries went
  for (const auto& line : form.report().left) std::fprintf(stderr, "unwinder: %s\n", line.c_str());
  return form.report().left.empty() ? 0 : 1;
}
