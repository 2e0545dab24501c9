#pragma once
// Qt inside a browser: the application object is made on the first embed that gets a window, on the
// X display the browser uses, unless the host made one itself; without a reachable display there is
// none, and the plug-in works on without its panel. Qt's events run in the host's GLib loop.
#include <string>

namespace tw::plugin {

// True when widgets can be made (an application object exists or was made now).
bool EnsureQtApplication();

// True when the X display of $DISPLAY answers.
bool XDisplayReachable();

// The size of an X window, read from the server; false when the window is gone.
bool XWindowSize(unsigned long xid, int& width, int& height);

// Gives an X window no background, so the server never fills it before the form has painted.
void ClearWindowBackground(unsigned long xid);

// The plug-in's message box: logged and answered in the unattended mode, a Qt box when widgets can
// be made, else standard error.
void ShowPluginMessage(const std::string& text);

// Runs the pending events of Qt and of the host's GLib loop once, without blocking.
void PumpHostEvents();

}  // namespace tw::plugin
