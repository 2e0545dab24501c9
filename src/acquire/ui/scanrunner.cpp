/*
 * Runs a search job on a worker thread while a local event loop keeps the calling thread's windows
 * live, and turns a date into text by the locale set in the environment.
 */
#include "acquire/ui/scanrunner.h"

#include <QEventLoop>
#include <QLocale>
#include <QTimer>
#include <cstdlib>
#include <exception>
#include <thread>

namespace tw {

SearchRunner ThreadedSearchRunner(std::function<bool()> shuttingDown, std::atomic<bool>* stop) {
  return [shuttingDown = std::move(shuttingDown), stop](const std::function<void()>& job,
                                                        const std::function<void()>& tick) {
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
      if (shuttingDown && shuttingDown() && stop) *stop = true;
      tick();
    });
    std::exception_ptr failure;
    std::thread worker([&] {
      try {
        job();
      } catch (...) {
        failure = std::current_exception();
      }
      // Queued, so the quit is handled on the calling thread; a job that ends before exec() begins
      // still finds its quit waiting there.
      QMetaObject::invokeMethod(
          &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    timer.start();
    loop.exec();
    worker.join();
    timer.stop();
    // Work done since the last timeout still gets its tick.
    tick();
    if (failure) std::rethrow_exception(failure);
  };
}

std::string ScanDateText(const QDate& date) {
  QString name;
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      name = QString::fromLocal8Bit(value);
      break;
    }
  }
  // Drops encoding and modifier: "en_US.UTF-8" gives "en_US", "de_DE@euro" gives "de_DE".
  name = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
  const QLocale locale = name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX")
                             ? QLocale::c()
                             : QLocale(name);
  return locale.toString(date, QLocale::ShortFormat).toStdString();
}

}  // namespace tw
