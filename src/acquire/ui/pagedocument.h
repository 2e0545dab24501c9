#pragma once
// The document the viewer shows a page in, made on the loader's thread so that taking in a page's
// HTML never holds the window's thread. Text documents may be made and laid out outside the main
// thread (Qt keeps its font engines per thread); the one made here has an empty page size, so nothing
// of it is laid out, and no layout timer started, before the viewer has it: the viewer lays it out
// once, at its own width, on its own thread.
#include <QFont>
#include <QString>
#include <QTextDocument>
#include <memory>

namespace tw {

// A document that reads nothing a page names: no images, no style sheets, no local files.
class PageDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};

// The document of a page's HTML, or, with html empty, of its plain text. It belongs to the calling
// thread until the caller moves it (QObject::moveToThread) to the thread that shows it.
std::unique_ptr<QTextDocument> MakePageDocument(const QString& html, const QString& plainText,
                                                const QFont& font);

}  // namespace tw
