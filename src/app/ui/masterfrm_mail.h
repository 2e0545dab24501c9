#pragma once
// The mail window as the main window makes it: the factory the mail commands use, and the
// shut-down's call that saves and closes the window and waits for its send.
#include "share/mailwindow.h"

namespace tw {

class TMasterFrm;

// Returns the factory of the mail window for this main window, and fills the main window's
// ShutdownSeams::closeMailWindow with the window the factory made (nothing while none exists).
// The main window calls the factory once and owns the window it returns.
MailWindowFactory MakeMailWindowFactory(TMasterFrm& frm);

}  // namespace tw
