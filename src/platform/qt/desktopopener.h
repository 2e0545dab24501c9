#pragma once
// Addresses handed to the desktop (a mail address, a web page, an ftp link): the desktop's opener runs
// in a process of its own, and only its exit status tells whether anything took the address.
#include <QString>
#include <functional>

class QObject;

namespace tw {

// Starts the desktop's opener (xdg-open, found on PATH) for url and returns at once. failed runs on
// this thread when the opener cannot be started, crashes or ends with a status other than 0 (it
// starts and then reports "no method available" when no application takes the address); it is
// dropped when context is gone by then. The opener may run as long as the program it starts, so it
// belongs to no window that could end it; it goes once it has ended.
void OpenWithDesktop(const QString& url, QObject* context, std::function<void()> failed);

}  // namespace tw
