/*
 * Runs one archive job on the interface thread inside a modal dialog. Prepare resets the state,
 * Run enters exec, showEvent starts the timer, and the timer calls timerWork_, which does the job
 * and ends exec through done. Clicks are handled during the job only when it asks whether it was
 * cancelled.
 */
#include "share/ui/createarchiveform.h"

#include <QApplication>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "platform/unattended.h"

namespace tw {

TCreateArchiveForm::TCreateArchiveForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("CreateArchiveForm"));
  setWindowTitle(QStringLiteral("Archiving..."));
  // A title and a close button (Cancel) only: a modal run that could be minimised or maximised
  // would hide the only way to stop it.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(493, 163);
  GroupBox1 = new QGroupBox(this);
  EPB1 = new QProgressBar(GroupBox1);
  (new QVBoxLayout(GroupBox1))->addWidget(EPB1);
  GroupBox2 = new QGroupBox(this);
  EPB2 = new QProgressBar(GroupBox2);
  (new QVBoxLayout(GroupBox2))->addWidget(EPB2);
  BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addWidget(GroupBox2);
  layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
  connect(BitBtn1, &QPushButton::clicked, this, &TCreateArchiveForm::BitBtn1Click);
  Timer1.setSingleShot(true);
  Timer1.setInterval(50);
  connect(&Timer1, &QTimer::timeout, this, [this] {
    if (timerWork_) timerWork_();
  });
}

void TCreateArchiveForm::Prepare(const std::string& archiveName, const std::vector<std::string>& keys) {
  cancelled_ = false;
  archiveName_ = archiveName;
  keys_ = keys;
  const QString n = QString::number(keys.size());
  GroupBox1->setTitle(QStringLiteral(" Preparing ") + n + QStringLiteral(" files for archiving "));
  GroupBox2->setTitle(QStringLiteral(" Archiving ") + n + QStringLiteral(" files "));
  for (QProgressBar* bar : {EPB1, EPB2}) {
    bar->setRange(0, static_cast<int>(keys.size()));
    bar->setValue(0);
  }
}

ArchiveProgress TCreateArchiveForm::Progress() {
  ArchiveProgress p;
  p.preparing = [this](int position) {
    if (isVisible()) EPB1->setValue(position);
  };
  p.writing = [this](int percent) {
    // Prepare set this bar to the number of titles; writing reports percent, so the range changes
    // with the first report.
    EPB2->setRange(0, 100);
    EPB2->setValue(percent);
  };
  // Cancel is read between steps; the events in between keep the dialog alive.
  p.cancelled = [this] {
    QApplication::processEvents();
    return cancelled_;
  };
  return p;
}

ArchiveResult TCreateArchiveForm::Run(const std::function<ArchiveResult(const ArchiveProgress&)>& work) {
  // No dialog and no event loop here, so an exception from work goes straight to the caller.
  if (UnattendedDialogs::FromEnvironment()) return work(Progress());
  ArchiveResult result;
  std::exception_ptr failure;
  timerWork_ = [&] {
    try {
      result = work(Progress());
    } catch (...) {
      // Exceptions must not travel through Qt's event loop, so this one is kept and thrown again
      // after exec has returned.
      failure = std::current_exception();
    }
    keys_.clear();
    hide();
    if (parentWidget()) parentWidget()->repaint();
    done(QDialog::Accepted);
  };
  exec();
  Timer1.stop();
  // The closure refers to locals of this call and must not outlive it.
  timerWork_ = nullptr;
  if (failure) std::rethrow_exception(failure);
  return result;
}

void TCreateArchiveForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Timer1.start();
}

void TCreateArchiveForm::BitBtn1Click() {
  cancelled_ = true;  // the dialog stays until the run has ended
}

// The base reject is not called on purpose: it would end exec while the job is still running.
void TCreateArchiveForm::reject() {
  BitBtn1Click();
}

}  // namespace tw
