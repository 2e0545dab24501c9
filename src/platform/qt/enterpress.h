#pragma once
// Enter or Return on a push button that has the focus presses that button, as Space does. A dialog
// whose buttons are no automatic defaults (so that Enter in its fields does what the fields say)
// would otherwise let the key fall through to nothing, or to another button that is the default.
class QPushButton;

namespace tw {

void PressOnEnter(QPushButton* button);

}  // namespace tw
