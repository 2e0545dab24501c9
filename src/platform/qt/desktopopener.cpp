/*
 * Runs xdg-open as a child process whose signals drive two separate things: the deletion of the
 * process object and the caller's failure report.
 */
#include "platform/qt/desktopopener.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

namespace tw {

void OpenWithDesktop(const QString& url, QObject* context, std::function<void()> failed) {
  auto* opener = new QProcess;
  // Qt cuts the report's connections when their receiver is destroyed; without a context the
  // opener itself receives.
  QObject* receiver = context ? context : opener;
  QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
  QObject::connect(opener, &QProcess::errorOccurred, opener, [opener](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) opener->deleteLater();  // no finished follows
  });
  QObject::connect(opener, &QProcess::finished, receiver, [failed](int code, QProcess::ExitStatus status) {
    if ((status != QProcess::NormalExit || code != 0) && failed) failed();
  });
  // A crash also emits finished, so reporting other errors here would call failed twice.
  QObject::connect(opener, &QProcess::errorOccurred, receiver, [failed](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart && failed) failed();
  });
  opener->start(QStringLiteral("xdg-open"), {url});
}

}  // namespace tw
