/*
 * Builds the play menu once and adapts it before each use. PlanPlayPopup decides from the
 * program's state and the title commands which entries show, and whether to skip the menu and
 * trigger PlayT directly. A title command is visible only when it is both available and currently
 * wanted, two conditions kept apart in a property of the action and in titleCommandsShown_.
 */
#include "player/ui/playpopup.h"

#include "player/programview.h"

namespace tw {

namespace {

QAction* Item(QMenu& menu, const char* name, const char* caption) {
  QAction* a = menu.addAction(QString::fromUtf8(caption));
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

}  // namespace

TPlayPopup::TPlayPopup(QWidget* parent) : QMenu(parent) {
  setObjectName(QStringLiteral("PlayPopUp"));
  PlayT = Item(*this, "PlayT", "PLAY: &Top of program");
  PlayB = Item(*this, "PlayB", "PLAY: &Bottom of program");
  PlayR = Item(*this, "PlayR", "PLAY: &Replace program");
  Cancel1 = Item(*this, "Cancel1", "&Cancel");
  Cancel1->setShortcut(QKeySequence(Qt::Key_Escape));
  Separator = addSeparator();
  Edit3 = Item(*this, "Edit3", "&Edit");
  Delete5 = Item(*this, "Delete5", "&Delete");
  Mail4 = Item(*this, "Mail4", "&Mail");
  Savetodisk3 = Item(*this, "Savetodisk3", "&Save to disk");
  // The flag lives on the action itself because isVisible could not tell an unavailable command
  // from one hidden for a single showing.
  for (QAction* a : {Edit3, Delete5, Mail4, Savetodisk3}) a->setProperty("available", false);
  SetTitleCommandsVisible(true);
  runMenu = [](QMenu& menu, const QPoint& at) { menu.exec(at); };
}

void TPlayPopup::SetTitleCommandsVisible(bool visible) {
  titleCommandsShown_ = visible;
  bool any = false;
  for (QAction* a : {Edit3, Delete5, Mail4, Savetodisk3}) {
    const bool available = a->property("available").toBool();
    a->setVisible(visible && available);
    any = any || available;
  }
  // The separator divides the play entries from the title commands, so it shows with the first of them.
  Separator->setVisible(visible && any);
}

// Applies the current shown state again, so the command and the separator follow at once.
void TPlayPopup::SetAvailable(QAction* command, bool available) {
  command->setProperty("available", available);
  SetTitleCommandsVisible(titleCommandsShown_);
}

void TPlayPopup::ShowPlayPopup(bool progActive, const QPoint& at) {
  const PlayPopupPlan plan = PlanPlayPopup(progActive, titleCommandsShown_);
  PlayT->setText(QString::fromUtf8(plan.playTCaption.c_str()));
  PlayB->setVisible(plan.playBVisible);
  PlayR->setVisible(plan.playRVisible);
  // Triggering the action runs the same handlers as a click on the entry would.
  if (plan.playAtOnce) {
    PlayT->trigger();
  } else if (runMenu) {
    runMenu(*this, at);
  }
}

void TPlayPopup::ShowPlayOnlyPopup(bool progActive, const QPoint& at) {
  SetTitleCommandsVisible(false);
  // Handlers of the chosen entry can run inside this call; if one throws, the title commands must
  // still come back for the next full menu.
  try {
    ShowPlayPopup(progActive, at);
  } catch (...) {
    SetTitleCommandsVisible(true);
    throw;
  }
  SetTitleCommandsVisible(true);
}

}  // namespace tw
