/*
 * Wires the mail window to the main window. The factory and the shut-down call share one guarded
 * pointer to the form made last, which turns null when the form is destroyed, so a late shut-down
 * call does nothing. The form's callbacks hold the main window by reference, so it has to outlive
 * them.
 */
#include "app/ui/masterfrm_mail.h"

#include <QApplication>
#include <QPointer>

#include "app/ui/aboutbox.h"
#include "app/ui/aboutconfig.h"
#include "app/ui/librarypanel.h"
#include "app/ui/masterfrm.h"
#include "platform/qt/placement.h"
#include "share/ui/mailform.h"
#include "store/tdmm2.h"

namespace tw {

MailWindowFactory MakeMailWindowFactory(TMasterFrm& frm) {
  auto made = std::make_shared<QPointer<TMailForm>>();
  frm.core().shutdown.closeMailWindow = [made](int timeoutMs) {
    if (*made) (*made)->CloseForShutdown(timeoutMs);
  };
  return [&frm, made]() -> std::unique_ptr<IMailWindow> {
    const AppPaths& paths = frm.core().paths();
    MailFormWiring w;
    w.appDir = paths.appDir;
    w.iniFileName = paths.iniFileName;
    w.tempMailDir = paths.tempMailDir;
    w.homePage = about::kHomePage;
    auto source = std::make_shared<std::unique_ptr<StoreMailSource>>();
    // The source is made on the first request that finds a library and handed out again
    // afterwards. The shared holder lives as long as a copy of this callback, so the returned
    // pointer stays good that long.
    w.store = [&frm, source]() -> IMailTuneSource* {
      TLibraryPanel* library = frm.library();
      if (!library) return nullptr;
      if (!*source) *source = std::make_unique<StoreMailSource>(library->Store().MyDB);
      return source->get();
    };
    w.shuttingDown = [&frm] { return frm.core().shuttingDown; };
    w.tryContextHelp = [&frm](QObject* sender, bool force) { return frm.TryContextHelp(sender, force); };
    w.useHelpCursor = [&frm] { frm.Contextsensitive1Click(); };
    w.showHelp = [&frm](int context) { frm.ShowHelpTopic(context); };
    w.showAbout = [&frm](QWidget* owner) {
      RunAboutBox(
          owner, [owner](QWidget* box) { CenterWhenShown(box, owner); },
          [&frm](int context) { frm.ShowHelpTopic(context); });
    };
    w.beep = [] { QApplication::beep(); };
    auto form = std::make_unique<TMailForm>(std::move(w));
    *made = form.get();
    return form;
  };
}

}  // namespace tw
