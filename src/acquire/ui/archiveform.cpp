#include "acquire/ui/archiveform.h"

#include <QApplication>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "platform/qt/placement.h"
#include "platform/unattended.h"

namespace tw {

namespace {

QString Caption(const char* before, int64_t count, const char* after) {
  return QString::fromUtf8(before) + QString::number(count) + QString::fromUtf8(after);
}

// The dialog starts its work this long after it is shown, so that it is painted first.
constexpr int kStartDelayMs = 50;

}  // namespace

TArchiveForm::TArchiveForm(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Archive processing status"));
  // A title and a close button only: the close button is Cancel, and a modal run that could be
  // minimised or maximised would hide the only way to stop it.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(501, 190);
  setCursor(Qt::WaitCursor);
  GroupBox1 = new QGroupBox(this);
  EPB1 = new QProgressBar(GroupBox1);
  (new QVBoxLayout(GroupBox1))->addWidget(EPB1);
  GroupBox2 = new QGroupBox(this);
  EPB2 = new QProgressBar(GroupBox2);
  (new QVBoxLayout(GroupBox2))->addWidget(EPB2);
  BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
  BitBtn1->setCursor(Qt::ArrowCursor);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addWidget(GroupBox2);
  layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
  connect(BitBtn1, &QPushButton::clicked, this, &TArchiveForm::BitBtn1Click);
  EPB1->setRange(0, 100);
  EPB2->setRange(0, 100);
  // Over its window at every import, frame included, wherever the window manager would open it.
  CenterWhenShown(this, owner);
}

void TArchiveForm::Prepare(const std::string& archiveName, int64_t entryCount) {
  setToolTip(QString::fromStdString(archiveName));
  ShowExtracting(entryCount);
  GroupBox2->setTitle(Caption(" Importing ", entryCount, " files into database "));
  const int top = static_cast<int>(std::min<int64_t>(entryCount, kMaxArchiveEntries));
  EPB1->setRange(0, top);
  EPB1->setValue(0);
  EPB2->setRange(0, top);
  EPB2->setValue(0);
}

void TArchiveForm::Run(const std::string& archiveName, int64_t entryCount,
                       const std::function<void()>& work) {
  Prepare(archiveName, entryCount);
  cancelled_ = false;
  // An unattended run shows no dialog; the import itself still has to happen.
  if (UnattendedDialogs::FromEnvironment()) {
    work();
    return;
  }
  std::exception_ptr failure;
  bool ran = false;
  QTimer starter;  // dies with this call, so it can never start the work after the dialog is gone
  starter.setSingleShot(true);
  connect(&starter, &QTimer::timeout, this, [&] {
    ran = true;
    EPB1->setRange(0, 100);
    EPB1->setValue(0);
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    hide();
    if (parentWidget()) parentWidget()->repaint();
    done(QDialog::Accepted);
  });
  starter.start(kStartDelayMs);
  exec();
  starter.stop();
  if (failure) std::rethrow_exception(failure);
  // Cancelled before the work began: the work still runs, sees the cancel and reports it.
  if (!ran) work();
}

void TArchiveForm::ShowExtracting(int64_t entryCount) {
  GroupBox1->setTitle(Caption(" Extracting ", entryCount, " files from archive "));
  GroupBox1->repaint();
}

void TArchiveForm::SetExtractPercent(int percent) {
  EPB1->setValue(percent);
}

void TArchiveForm::SetImportedCount(int64_t done) {
  if (isVisible()) EPB2->setValue(static_cast<int>(std::min<int64_t>(done, EPB2->maximum())));
}

bool TArchiveForm::CancelRequested() {
  QApplication::processEvents();
  return cancelled_;
}

void TArchiveForm::reject() {
  // Escape and the window's close button: the dialog would go and the import run on unseen.
  BitBtn1Click();
}

void TArchiveForm::BitBtn1Click() {
  // The import stops before its next entry; what it stored so far stays.
  cancelled_ = true;
  hide();
  if (parentWidget()) parentWidget()->repaint();
}

}  // namespace tw
