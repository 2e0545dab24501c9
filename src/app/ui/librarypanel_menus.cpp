// The library's menus and pop-ups, the entries by name, the View switches and the tab colours.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <array>

#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "app/ui/renamedlg.h"
#include "app/ui/tuneinfodlg.h"
#include "platform/qt/dialoghelp.h"

namespace tw {

namespace {

// Builds the menus from named entries and keeps every named entry in actions_, through which other
// parts of the program enable, caption or connect it. An entry with a handler works at once; one
// without stays hidden until ConnectCommand supplies it, and submenus show or hide to match.
// Before a menu opens, its aboutToShow signal lets the views bring the entries up to date. The
// views and commands must exist before any menu is built, and all five menus before ConnectCommand
// is used. The View switches change the views first and then copy the result to the settings.
QString Q(const char* s) {
  return QString::fromLatin1(s);
}

// The Sort by entries, in SortEntry order.
constexpr const char* kSortCaptions[] = {"&Category",  "&Artist",    "&Title",  "&Duration",     "&File type",
                                         "File &size", "&File date", "&Origin", "Date &obtained"};

// A submenu is shown while it has an entry that is.
void FollowEntries(QMenu* menu) {
  bool any = false;
  for (QAction* a : menu->actions()) {
    // Inner menus come first, because the visibility this call gives a submenu's action is what
    // the next line reads.
    if (a->menu()) FollowEntries(a->menu());
    // A separator doesn't count, so a menu left with nothing but separators is hidden.
    any = any || (a->isVisible() && !a->isSeparator());
  }
  menu->menuAction()->setVisible(any);
}

}  // namespace

// Adds one entry and registers it under its name. The action is returned even when it is hidden,
// so a caller can still set a status tip on it.
QAction* TLibraryPanel::Entry(QMenu* menu, const char* name, const char* caption,
                              std::function<void()> handler) {
  QAction* action = menu->addAction(Q(caption));
  action->setObjectName(Q(name));
  // A second entry of the same name would replace the first here and leave that one out of reach,
  // so names must differ across all menus and pop-ups, which explains the running numbers.
  actions_[name] = action;
  if (handler) {
    // With the panel as context object the connection ends when the panel is destroyed, so the
    // handler can't run on a dead panel.
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
  } else {
    action->setVisible(false);  // another part of the program gives it its command
  }
  return action;
}

// The name is registered for the submenu's own action, so SetEnabled and SetCaption work on the
// submenu's line in its parent menu.
QMenu* TLibraryPanel::SubMenu(QMenu* menu, const char* name, const char* caption) {
  QMenu* sub = menu->addMenu(Q(caption));
  sub->setObjectName(Q(name));
  sub->menuAction()->setObjectName(Q(name));
  actions_[name] = sub->menuAction();
  return sub;
}

// Both views_ and commands_ are dereferenced while building, so they have to be created before
// this is called.
void TLibraryPanel::BuildMenus() {
  BuildAlbumsMenu();
  BuildCategoriesMenu();
  BuildTitlesMenu();
  for (QMenu* m : {Album1, Categories1, Title1}) {
    FollowEntries(m);
    // FollowEntries may just have hidden the menu's own action; the three main menus keep their
    // place in the menu bar even when no entry in them is visible.
    m->menuAction()->setVisible(true);
    frm_.AddMainCommand(m->menuAction());
  }
}

void TLibraryPanel::BuildAlbumsMenu() {
  LibraryCommands& c = *commands_;
  LibraryViews& v = *views_;
  Album1 = new QMenu(QStringLiteral("&Albums"), this);
  Album1->setObjectName(QStringLiteral("Album1"));
  actions_["Album1"] = Album1->menuAction();
  QMenu* play = SubMenu(Album1, "Play1", "&Play");
  // These three have no handler, so they start hidden and the whole Play submenu with them, until
  // one of them is connected.
  Entry(play, "Titlesselected7", "&Titles selected");
  Entry(play, "Albumselected4", "&Album selected");
  Entry(play, "Allalbums5", "A&ll albums");
  Entry(Album1, "Createnew1", "Create &new...", [&c] { c.NewAlb2Click(); });
  Entry(Album1, "Rename1", "&Rename...", [&c] { c.RenameCurrentAlbum(); });
  QMenu* del = SubMenu(Album1, "Delete2", "&Delete");
  // The album pop-up calls the same commands for its Delete entries, so a change to one of them
  // shows in both places.
  Entry(del, "Titlesselected3", "&Titles selected", [&c] { c.Titlesselected3Click(); });
  Entry(del, "Albumselected3", "&Album selected", [&c] { c.DeleteCurrentAlbum(); });
  Entry(del, "Allalbums4", "All a&lbums", [&c] { c.Allalbums4Click(); });
  QMenu* mail = SubMenu(Album1, "Mail1", "&Mail");
  Entry(mail, "Titlesselected1", "&Titles selected");
  Entry(mail, "Albumselected1", "&Album selected");
  Entry(mail, "Allalbums2", "All a&lbums");
  QMenu* save = SubMenu(Album1, "Savetodisk1", "&Save to disk");
  Entry(save, "Titlesselected2", "&Title(s) selected");
  Entry(save, "Albumselected2", "&Album selected");
  Entry(save, "Allalbums3", "All a&lbums");
  QMenu* archive = SubMenu(Album1, "Archive1", "A&rchive");
  Entry(archive, "Titlesselected9", "&Titles selected");
  Entry(archive, "Albumsselected1", "&Album selected");
  Entry(archive, "Allalbums6", "All a&lbums");
  QMenu* print = SubMenu(Album1, "Print1", "&Print");
  Entry(print, "Titlesselected11", "&Title(s) selected");
  Entry(print, "Albumselected5", "&Album selected");
  // Runs at each opening, before the menu is drawn, so the entries match the selection of that
  // moment.
  connect(Album1, &QMenu::aboutToShow, this, [&v] { v.Album1Click(); });
}

void TLibraryPanel::BuildCategoriesMenu() {
  LibraryCommands& c = *commands_;
  LibraryViews& v = *views_;
  Categories1 = new QMenu(QStringLiteral("&Categories"), this);
  Categories1->setObjectName(QStringLiteral("Categories1"));
  actions_["Categories1"] = Categories1->menuAction();
  QMenu* play = SubMenu(Categories1, "Play2", "&Play");
  Entry(play, "Titlesselected8", "&Titles selected");
  Entry(play, "Activecategory2", "Active &category");
  Entry(play, "Allcategories3", "&All categories");
  QMenu* sort = SubMenu(Categories1, "Sortby1", "Sort &by");
  // The order has to match kSortCaptions and SortEntry, since one index serves all three: for i =
  // 3 the entry is named Duration1, reads Duration and sorts by the SortEntry of value 3.
  const char* const names[] = {"Category1", "Artist2",   "Title2",  "Duration1",    "Filetype1",
                               "Filesize1", "Filedate1", "Origin1", "Dateobtained1"};
  // The bound of 9 must grow with the names, the captions and the enum together. The index is
  // captured by value, as the loop variable is gone when an entry is chosen.
  for (int i = 0; i < 9; ++i)
    Entry(sort, names[i], kSortCaptions[i], [&v, i] { v.SortBy(static_cast<SortEntry>(i)); });
  // Context help gets the first chance at the click, and the new category is made only when it
  // declines.
  Entry(Categories1, "Createnew2", "Create &new...", [this, &c] {
    if (!frm_.TryContextHelp(Categories1, false)) c.Createnew2Click();
  });
  Entry(Categories1, "Renameexisting1", "&Rename...", [&c] { c.Renameexisting1Click(); });
  QMenu* del = SubMenu(Categories1, "Delete3", "&Delete");
  Entry(del, "Titlesselected6", "&Titles selected", [&c] { c.Titlesselected6Click(); });
  Entry(del, "Activecategory1", "Active &category", [&c] { c.Activecategory1Click(); });
  QMenu* mail = SubMenu(Categories1, "Mail2", "&Mail");
  Entry(mail, "Titlesselected4", "&Titles selected");
  Entry(mail, "Category2", "Active &category");
  Entry(mail, "Allcategories1", "&All categories");
  QMenu* save = SubMenu(Categories1, "Savetodisk2", "&Save to disk");
  Entry(save, "Titlesselected5", "&Titles selected");
  Entry(save, "Categoryselected2", "Active &category");
  Entry(save, "Allcategories2", "&All categories");
  QMenu* archive = SubMenu(Categories1, "Archive2", "A&rchive");
  Entry(archive, "Titlesselected10", "&Titles selected");
  Entry(archive, "Activecategory3", "Active &category");
  Entry(archive, "Allcategories4", "&All categories");
  QMenu* print = SubMenu(Categories1, "Print2", "&Print");
  Entry(print, "Titlesselected12", "&Title(s) selected");
  Entry(print, "Categoryselected1", "Active &category");
  Entry(print, "Allcategories5", "&All categories");
  connect(Categories1, &QMenu::aboutToShow, this, [&v] { v.Categories1Click(); });
}

void TLibraryPanel::BuildTitlesMenu() {
  LibraryCommands& c = *commands_;
  LibraryViews& v = *views_;
  Title1 = new QMenu(QStringLiteral("&Titles"), this);
  Title1->setObjectName(QStringLiteral("Title1"));
  actions_["Title1"] = Title1->menuAction();
  // The tip is set while the entry is still hidden and shows once ConnectCommand has made it
  // visible.
  Entry(Title1, "Play3", "&Play")->setStatusTip(QStringLiteral("Play the MIDI file that's currently selected"));
  Entry(Title1, "Edit1", "&Edit", [&c] { c.Edit1Click(); });
  Entry(Title1, "Mail3", "&Mail")
      ->setStatusTip(QStringLiteral("Mail the MIDI file that's currently selected to an Internet recipient"));
  Entry(Title1, "Save1", "&Save to disk");
  Entry(Title1, "Print3", "&Print");
  Entry(Title1, "Delete4", "&Delete", [&c] { c.Delete4Click(); });
  // This menu has no click handler of its own in the views; refreshing the side in use is what
  // updates it.
  connect(Title1, &QMenu::aboutToShow, this, [&v] { v.RefreshActiveSide(); });
}

void TLibraryPanel::BuildPopUps() {
  BuildCategoryPopUp();
  BuildAlbumPopUp();
  // Must follow the building of both pop-ups, when all entries are in place; submenus whose
  // entries have no command yet are hidden here.
  FollowEntries(NewCatPopUp);
  FollowEntries(AlbPopUp);
}

void TLibraryPanel::BuildCategoryPopUp() {
  LibraryCommands& c = *commands_;
  LibraryViews& v = *views_;
  NewCatPopUp = new QMenu(this);
  NewCatPopUp->setObjectName(QStringLiteral("NewCatPopUp"));
  QMenu* play = SubMenu(NewCatPopUp, "Play4", "&Play");
  // Never updated: the commands do nothing for an empty selection.
  Entry(play, "Titlesselected13", "&Titles selected");
  Entry(play, "Activecategory5", "Active &category");
  Entry(play, "Allcategories6", "&All categories");
  // The View menu has an entry for the same switch under another name, so both lead to
  // ToggleCategoryTabs and keep the setting in step.
  Entry(NewCatPopUp, "ViewCat1", kShowCategorySummaryOnly, [this] { ToggleCategoryTabs(); });
  QMenu* colors = SubMenu(NewCatPopUp, "Activetabcolors1", "Active &tab colors");
  Entry(colors, "Background1", "&Background", [this] { frm_.Color1Click(); });
  Entry(colors, "Font1", "&Font", [this] { frm_.Fontcolor1Click(); });
  QMenu* sort = SubMenu(NewCatPopUp, "Sortby2", "Sort &by");
  const char* const names[] = {"Category3", "Artist3",   "Title3",  "Duration2",    "Filetype2",
                               "Filesize2", "Filedate2", "Origin2", "Dateobtained2"};
  for (int i = 0; i < 9; ++i)
    Entry(sort, names[i], kSortCaptions[i], [&v, i] { v.SortBy(static_cast<SortEntry>(i)); });
  // Unlike the entry in the Categories menu, this one runs the command without offering the click
  // to context help.
  Entry(NewCatPopUp, "Createnew3", "Create &new...", [&c] { c.Createnew2Click(); });
  Entry(NewCatPopUp, "Rename2", "&Rename category...", [&c] { c.Renameexisting1Click(); });
  QMenu* del = SubMenu(NewCatPopUp, "Delete6", "&Delete");
  Entry(del, "Titleselected1", "&Title selected", [&c] { c.Titlesselected6Click(); });
  Entry(del, "Activecategory4", "Active &category", [&c] { c.Activecategory1Click(); });
  // Four submenus of the same shape, none with a handler, so all start hidden. For Mail the loop
  // adds Titlesselected14, Activecategory6 and Allcategories7, in the order titles, category, all.
  for (const auto& [menu, entries] :
       std::initializer_list<std::pair<const char*, std::array<const char*, 3>>>{
           {"&Mail", {"Titlesselected14", "Activecategory6", "Allcategories7"}},
           {"A&rchive", {"Titlesselected15", "Activecategory7", "Allcategories8"}},
           {"&Save to disk", {"Titlesselected16", "Activecategory8", "Allcategories9"}},
           {"&Print", {"Titlesselected17", "Activecategory9", "Allcategories10"}}}) {
    // Made with addMenu rather than SubMenu, so the submenu has no name in actions_; only its
    // entries can be found through Action.
    QMenu* sub = NewCatPopUp->addMenu(Q(menu));
    Entry(sub, entries[0], "&Titles selected");
    Entry(sub, entries[1], "Active &category");
    Entry(sub, entries[2], "&All categories");
  }
  // It has neither name nor handler, since choosing any entry closes the pop-up, and that is all
  // it needs to do.
  NewCatPopUp->addAction(QStringLiteral("&Cancel"));
  connect(NewCatPopUp, &QMenu::aboutToShow, this, [&v] { v.NewCatPopUpPopup(); });
}

void TLibraryPanel::BuildAlbumPopUp() {
  LibraryCommands& c = *commands_;
  LibraryViews& v = *views_;
  AlbPopUp = new QMenu(this);
  AlbPopUp->setObjectName(QStringLiteral("AlbPopUp"));
  QMenu* play = SubMenu(AlbPopUp, "Play5", "&Play");
  Entry(play, "Titlesselected18", "&Titles selected");
  Entry(play, "Albumselected6", "&Album selected");
  Entry(play, "Allalbums7", "A&ll albums");
  Entry(AlbPopUp, "Createnew4", "Create &new...", [&c] { c.NewAlb2Click(); });
  // The View menu offers this switch too, under the name Albumsummaryonly1; both run
  // ToggleAlbumTabs.
  Entry(AlbPopUp, "View2", kShowAlbumSummaryOnly, [this] { ToggleAlbumTabs(); });
  QMenu* colors = SubMenu(AlbPopUp, "Activetabcolors2", "Active &tab colors");
  Entry(colors, "Background2", "&Background", [this] { frm_.Color1Click(); });
  Entry(colors, "Font2", "&Font", [this] { frm_.Fontcolor1Click(); });
  Entry(AlbPopUp, "Rename3", "&Rename album...", [&c] { c.RenameCurrentAlbum(); });
  QMenu* del = SubMenu(AlbPopUp, "Delete7", "&Delete");
  Entry(del, "Titlesselected19", "&Titles selected", [&c] { c.Titlesselected3Click(); });
  Entry(del, "Albumselected7", "&Album selected", [&c] { c.DeleteCurrentAlbum(); });
  Entry(del, "Allalbums8", "All a&lbums", [&c] { c.Allalbums4Click(); });
  // Laid out as in the category pop-up: the array gives the entry names in the order titles,
  // album, all albums, and each name must be one that no other menu uses.
  for (const auto& [menu, entries] :
       std::initializer_list<std::pair<const char*, std::array<const char*, 3>>>{
           {"&Mail", {"Titlesselected20", "Albumselected8", "Allalbums9"}},
           {"A&rchive", {"Titlesselected21", "Albumselected9", "Allalbums10"}},
           {"&Save to disk", {"Titlesselected22", "Albumselected10", "Allalbums11"}},
           {"&Print", {"Titlesselected23", "Albumselected11", "Allalbums12"}}}) {
    QMenu* sub = AlbPopUp->addMenu(Q(menu));
    Entry(sub, entries[0], "&Titles selected");
    Entry(sub, entries[1], "&Album selected");
    Entry(sub, entries[2], "All a&lbums");
  }
  AlbPopUp->addAction(QStringLiteral("&Cancel"));
  connect(AlbPopUp, &QMenu::aboutToShow, this, [&v] { v.AlbPopUpPopup(); });
}

// The entries belong to the given menu but are registered here like the others. Call it once: a
// second call would register the same names again and leave the first entries out of reach.
void TLibraryPanel::AddViewEntries(QMenu* view) {
  view->addSeparator();
  Entry(view, "Albumsummaryonly1", kShowAlbumSummaryOnly, [this] { ToggleAlbumTabs(); });
  Entry(view, "CategorySummaryOnly", kShowCategorySummaryOnly, [this] { ToggleCategoryTabs(); });
  Entry(view, "Showmusictoolbar1", "&Hide music toolbar", [this] { ToolsLeftClick(); });
  connect(view, &QMenu::aboutToShow, this, [this] { views_->RefreshActiveSide(); });
}

QAction* TLibraryPanel::Action(const std::string& name) const {
  const auto it = actions_.find(name);
  // Null comes back in two cases: the name was never registered, or its action has since been
  // deleted along with its menu, which the QPointer notices.
  return it == actions_.end() ? nullptr : it->second.data();
}

// An unknown name or an empty handler changes nothing, so the entry stays hidden. Each call adds a
// connection and removes none, so connecting the same name twice would run both handlers on one
// click.
void TLibraryPanel::ConnectCommand(const std::string& name, std::function<void()> handler) {
  QAction* action = Action(name);
  if (action == nullptr || !handler) return;
  connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
  action->setVisible(true);
  // One newly visible entry can bring back its submenu: connecting Titlesselected7 shows that
  // entry and with it Play in the Albums menu. All five menus must have been built by now, since
  // each is walked without a null check.
  for (QMenu* m : {Album1, Categories1, Title1, NewCatPopUp, AlbPopUp}) FollowEntries(m);
  // The walk also sets the visibility of the main menus themselves, so they are shown again as in
  // BuildMenus.
  for (QMenu* m : {Album1, Categories1, Title1}) m->menuAction()->setVisible(true);
}

void TLibraryPanel::SetEnabled(const std::string& name, bool enabled) {
  // Through the window: the Titles menu is a main command, which a busy state holds disabled.
  if (QAction* a = Action(name)) frm_.SetCommandEnabled(a, enabled);
}

// An unknown name counts as disabled.
bool TLibraryPanel::Enabled(const std::string& name) const {
  const QAction* a = Action(name);
  return a != nullptr && a->isEnabled();
}

void TLibraryPanel::SetCaption(const std::string& name, const std::string& caption) {
  if (QAction* a = Action(name)) a->setText(QString::fromStdString(caption));
}

std::string TLibraryPanel::Caption(const std::string& name) const {
  const QAction* a = Action(name);
  return a ? a->text().toStdString() : std::string();
}

void TLibraryPanel::ToggleAlbumTabs() {
  // The views make the switch first; the setting then copies their flag, so the two can't drift
  // apart.
  views_->ToggleAlbumTabs();
  frm_.core().settings.showAlbTabs = views_->ShowAlbTabs;
}

void TLibraryPanel::ToggleCategoryTabs() {
  views_->ToggleCategoryTabs();
  frm_.core().settings.showCatTabs = views_->ShowCatTabs;
}

// Moves the tool row and the music panel to their next joint state. NextToolsState decides from
// what is visible now and whether visual effects are ticked; the rest of the method carries its
// answer out.
void TLibraryPanel::ToolsLeftClick() {
  // A call point that nobody has set reads as false, here and for the music panel, so the switch
  // also works without that panel.
  const bool ticked = visualEffectsTicked && visualEffectsTicked();
  const ToolsState now{views_->ShowTools, musicPanelVisible && musicPanelVisible()};
  const ToolsState next = NextToolsState(now, ticked);
  views_->ShowTools = next.showTools;
  frm_.core().settings.showTools = next.showTools;
  // The music panel is called only on a real change, so a step that affects just the tool row
  // leaves it alone.
  if (setMusicPanelVisible && next.musicPanelVisible != now.musicPanelVisible)
    setMusicPanelVisible(next.musicPanelVisible);
  // Comes after ShowTools and the panel are set, because it reads both afresh to choose caption,
  // hint and icon, and then has the window arranged anew.
  UpdateToolsButtons();
  if (views_->AlbumsSideActive) {
    views_->AlbumsChange();
  } else {
    views_->CategoriesChange();
  }
}

void TLibraryPanel::UpdateToolsButtons() {
  const bool ticked = visualEffectsTicked && visualEffectsTicked();
  const ToolsLook look =
      ToolsButtonsLook({views_->ShowTools, musicPanelVisible && musicPanelVisible()}, ticked);
  SetCaption("Showmusictoolbar1", look.caption);
  // The hint holds two texts parted by a bar. From "Hide|Hides the tools", section 0 to 0 gives
  // "Hide" for the tooltip and section 1 onward gives "Hides the tools" for the status tip;
  // without a bar the status tip is empty.
  const QString hint = QString::fromStdString(look.hint);
  if (QAction* a = Action("Showmusictoolbar1")) a->setStatusTip(hint.section(QLatin1Char('|'), 1));
  const QStyle::StandardPixmap glyph = look.glyph == ToolsGlyph::Expand     ? QStyle::SP_ArrowDown
                                       : look.glyph == ToolsGlyph::Collapse ? QStyle::SP_ArrowUp
                                                                            : QStyle::SP_MediaVolume;
  for (const char* name : {"ToolsLeft", "ToolsRight"}) {
    // The two buttons are looked up by name in the window, and one that isn't there is passed
    // over.
    if (auto* b = frm_.findChild<QAbstractButton*>(QString::fromLatin1(name))) {
      b->setIcon(style()->standardIcon(glyph));
      b->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
      b->setStatusTip(hint.section(QLatin1Char('|'), 1));
    }
  }
  frm_.ArrangeAreas();  // shows or hides the tool row
}

void TLibraryPanel::ApplyTabColors(int bgColor, int fontColor) {
  const Settings defaults;
  const Rgb bg = RgbFromColorRef(bgColor, defaults.tabActiveColor);
  const Rgb fg = RgbFromColorRef(fontColor, defaults.tabActiveFontColor);
  // The markers are filled in number order, background first. A background of 0, 0, 128 with a
  // font of 255, 255, 255 gives rgb(0, 0, 128) and rgb(255, 255, 255), for the selected tab alone.
  const QString sheet = QStringLiteral(
                            "QTabBar::tab:selected { background: rgb(%1, %2, %3); color: rgb(%4, %5, %6); "
                            "font-weight: bold; }")
                            .arg(bg.r)
                            .arg(bg.g)
                            .arg(bg.b)
                            .arg(fg.r)
                            .arg(fg.g)
                            .arg(fg.b);
  // Setting a style sheet replaces the one before, so this can be called again at each change of
  // colour.
  Categories->tabBar()->setStyleSheet(sheet);
  Albums->tabBar()->setStyleSheet(sheet);
}

// Gives the commands their way to dialogs, window and player. The hooks look at the panel's call
// points when they run, not when they are made, so those points may be set or changed later.
CommandHooks TLibraryPanel::Hooks() {
  CommandHooks h;
  h.renamer = [this](const std::string& caption, const std::string& text, const std::string& hint) {
    TRenamer dialog(&frm_);
    frm_.CenterForm(&dialog);
    return dialog.Execute(caption, text, hint);
  };
  h.tuneDialog = [this](TuneAdderModel& model, TuneChoice& choice) {
    TTuneAdder dialog(model, &frm_);
    new DialogHelp(&dialog, [this](int context) { frm_.ShowHelpTopic(context); });
    frm_.CenterForm(&dialog);
    return dialog.Run(choice);
  };
  h.removeFromProgram = [this](const std::string& key) {
    if (removeFromProgram) removeFromProgram(key);
  };
  h.refreshProgramWindow = [this] {
    if (refreshProgramWindow) refreshProgramWindow();
  };
  // Without a player the answer is -1, in place of a key.
  h.playingKey = [this] { return playingKey ? playingKey() : -1; };
  h.playerTexts = [this](const std::string& title, const std::string& artist, const std::string& category) {
    if (playerTexts) playerTexts(title, artist, category);
  };
  h.beginBusy = [this] { frm_.BeginBusy(); };
  h.endBusy = [this] { frm_.EndBusy(); };
  h.repaint = [this] { frm_.repaint(); };
  h.beep = [] { QApplication::beep(); };
  h.hourglass = [](bool on) {
    if (on) {
      // Qt keeps override cursors on a stack, so every call with true needs one with false, or the
      // wait cursor stays.
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  };
  return h;
}

}  // namespace tw
