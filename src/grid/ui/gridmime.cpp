/*
 * Turns a grid's selected rows into a drag payload and reads the keys back, both under one MIME
 * type.
 */
#include "grid/ui/gridmime.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include "grid/dragkeys.h"
#include "grid/mygrid.h"

namespace tw {
namespace {

QString MimeType() {
  return QString::fromLatin1(kTuneKeysMimeType.data(), static_cast<int>(kTuneKeysMimeType.size()));
}

}  // namespace

QMimeData* MakeGridDragData(const TMyStringGrid& grid) {
  auto* data = new QMimeData;
  const std::string payload = EncodeDragKeys(grid);
  data->setData(MimeType(), QByteArray(payload.data(), static_cast<qsizetype>(payload.size())));
  return data;
}

// Clearing first means a null or foreign payload leaves no old keys behind; a payload that decodes
// to no keys is refused too.
bool KeysFromMimeData(const QMimeData* data, std::vector<std::string>& keys) {
  keys.clear();
  if (data == nullptr || !data->hasFormat(MimeType())) return false;
  const QByteArray bytes = data->data(MimeType());
  return DecodeDragKeys(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), keys) &&
         !keys.empty();
}

}  // namespace tw
