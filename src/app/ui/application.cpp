/*
 * Runs Qt's event delivery inside a catch, hands what escapes to onException when set, and then
 * returns false.
 */
#include "app/ui/application.h"

#include <stdexcept>

namespace tw {

bool TwApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    if (onException) onException(e);
  } catch (...) {
    if (onException) onException(std::runtime_error("Unknown failure"));
  }
  return false;
}

}  // namespace tw
