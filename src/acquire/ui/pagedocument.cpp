#include "acquire/ui/pagedocument.h"

#include <QAbstractTextDocumentLayout>

namespace tw {

QVariant PageDocument::loadResource(int, const QUrl&) {
  return {};
}

std::unique_ptr<QTextDocument> MakePageDocument(const QString& html, const QString& plainText,
                                                const QFont& font) {
  auto document = std::make_unique<PageDocument>();
  // A null page size keeps the layout from running while the document is filled; the layout is made
  // now, so that the viewer does not make it, and lay the page out, a second time.
  document->setPageSize(QSizeF(0, 0));
  document->documentLayout();
  document->setUndoRedoEnabled(false);
  document->setDefaultFont(font);
  if (html.isEmpty()) {
    document->setPlainText(plainText);
  } else {
    document->setHtml(html);
  }
  return document;
}

}  // namespace tw
