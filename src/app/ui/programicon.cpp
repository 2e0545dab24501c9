#include "app/ui/programicon.h"

#include <QFile>

// The picture lives in a static library, whose resources the linker would otherwise leave out.
static void InitIconResources() {
  Q_INIT_RESOURCE(icons);
}

namespace tw {

namespace {

const QString kIconResource = QStringLiteral(":/icons/tunewright.png");

void RegisterOnce() {
  static const bool registered = (InitIconResources(), true);
  (void)registered;
}

}  // namespace

QIcon ProgramIcon() {
  RegisterOnce();
  return QIcon(kIconResource);
}

std::string ProgramIconPng() {
  RegisterOnce();
  QFile f(kIconResource);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace tw
