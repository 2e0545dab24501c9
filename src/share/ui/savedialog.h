#pragma once
// The save dialog of the saving and archiving commands: Qt's dialog, with the overwrite prompt off
// (the callers confirm the files they really write), or in unattended runs the next scripted answer.
#include "share/filedialog.h"

class QWidget;

namespace tw {

SaveFileDialogFn MakeSaveFileDialog(QWidget* owner);

}  // namespace tw
