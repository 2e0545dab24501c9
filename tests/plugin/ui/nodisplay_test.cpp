// A browser without a reachable X display: Qt is never started (it would end the process), the embed
// gets no panel, and the hand-over still works.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

#include "plugin/entrypoints.h"
#include "plugin/ui/formplugin.h"
#include "plugin/ui/pluginpanel.h"
#include "plugin_fakes.h"

namespace tw::plugin {
namespace {

// Drives the plug-in through the function table that Initialize fills, in a browser's order: new
// instance, window, stream, file, destroy. Both cases run in one process, so each round has to
// undo its own set-up.
TEST(NoDisplay, NoPanelButTheHandOverWorks) {
  const struct {
    const char* name;
    const char* display;  // nullptr: unset
  } cases[] = {{"unset", nullptr}, {"unreachable", ":8123"}};
  for (const auto& c : cases) {
    if (c.display) {
      ::setenv("DISPLAY", c.display, 1);
    } else {
      ::unsetenv("DISPLAY");
    }
    testing::FakeServices fake;
    // The fake clock also starts at 0, so MainWindowExists() is true from the first call and the
    // request can go out by SendRequest.
    fake.mainFrom = 0;
    // Declared after fake, so it is destroyed first: the services pointer is reset before the
    // object it points to goes.
    testing::ServicesScope scope(fake);
    ClearPluginClasses();
    RegisterPagePanel();
    NPNetscapeFuncs browser{4, 0x0009};
    NPPluginFuncs funcs{};
    funcs.size = sizeof funcs;
    ASSERT_EQ(Initialize(&browser, &funcs), NPERR_NO_ERROR);
    NPP_t npp{};
    ASSERT_EQ(funcs.newp(const_cast<char*>("audio/midi"), &npp, NP_EMBED, 0, nullptr, nullptr, nullptr),
              NPERR_NO_ERROR);
    NPWindow window{};
    window.window = reinterpret_cast<void*>(0x2a00007);
    EXPECT_EQ(funcs.setwindow(&npp, &window), NPERR_NO_ERROR) << c.name;
    // pdata is a void pointer, which dynamic_cast cannot take, hence the static_cast to the base
    // class first.
    auto* object = dynamic_cast<TFormPlugin*>(static_cast<TPlugin*>(npp.pdata));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->form(), nullptr) << c.name;
    EXPECT_EQ(QCoreApplication::instance(), nullptr) << c.name;
    NPStream stream{};
    stream.url = "http://h/a.mid";
    uint16_t stype = 0;
    funcs.newstream(&npp, nullptr, &stream, 0, &stype);
    funcs.asfile(&npp, &stream, "/cache/a.mid");
    // Must stop the test on failure, since the next line indexes sent[0].
    ASSERT_EQ(fake.sent.size(), 1u) << c.name;
    EXPECT_EQ(fake.sent[0].request, "NV/cache/a.mid[http://h/a.mid");
    EXPECT_EQ(funcs.destroy(&npp, nullptr), NPERR_NO_ERROR);
    Shutdown();
    ClearPluginClasses();
  }
}

}  // namespace
}  // namespace tw::plugin
