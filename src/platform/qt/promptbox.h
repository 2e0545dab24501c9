#pragma once
// An editable drop-down whose edit text can be a prompt ("<Select or enter a category>") selects
// that text whenever it gets the focus, by a click or by the keyboard, and at every click into it, so
// that what the user types replaces the prompt instead of landing inside it.
#include <QString>
#include <QStringList>

class QComboBox;

namespace tw {

// box is editable already. prompts: the texts that are prompts in box. A text that still holds one
// of them around typed letters is selected as well.
void SelectPromptOnFocus(QComboBox* box, const QStringList& prompts);

}  // namespace tw
