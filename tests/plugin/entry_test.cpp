// The library's frame: MIME lists, the class registry, the entry points and the NPP wrappers.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>

#include "plugin/classregistry.h"
#include "plugin/entrypoints.h"
#include "plugin_fakes.h"

namespace tw::plugin {
namespace {

using testing::FakeServices;
using testing::ServicesScope;

// Tests the plug-in library from the browser's side: MIME lists, the class registry, the function
// tables and the calls made through them. The registered classes and the kept function table
// outlive a single test, so tests clear them with ClearPluginClasses and Shutdown. Browser joins
// the parts: it registers a class, has Initialize fill its table, and then reaches the plug-in
// object through that table and npp.pdata. Where FakeServices is used, its ServicesScope is
// declared before the Browser, so it is in place first and goes last.
TEST(MimeTypes, ParseAndMatch) {
  const struct {
    const char* text;
    std::vector<std::string> entries;
  } parses[] = {
      {"audio/midi|audio/x-midi", {"audio/midi", "audio/x-midi"}},
      {"|;audio/midi", {"audio/midi"}},
      {"audio/midi;", {"audio/midi", ""}},
      {"audio/midi;|;", {"audio/midi", ""}},
      {"a;;|b", {"a", "b"}},
      {"", {}},
      {";|", {}},
  };
  // Both '|' and ';' separate, a run of them counts as one, and leading ones are skipped.
  // Separators at the end of "audio/midi;|;" leave a single empty entry, while ";|" alone gives no
  // entries.
  for (const auto& p : parses) EXPECT_EQ(ParseMimeTypes(p.text), p.entries) << p.text;

  // Matching must not create an object, so a maker that returns null will do.
  const auto base = [](PluginArgs) { return std::unique_ptr<TPlugin>(); };
  const struct {
    const char* registered;
    const char* type;
    bool matches;
  } matches[] = {
      {"audio/midi", "Audio/MIDI", true},      {"audio/midi|audio/x-midi", "audio/x-midi", true},
      {"audio/midi", "audio/x-midi", false},   {"audio/midi;", "text/html", true},
      {"", "anything/at-all", true},           {"audio/midí", "AUDIO/MIDÍ", false},
  };
  // An empty entry or an empty list matches any type, which is why "audio/midi;" takes
  // "text/html". Case is ignored for ASCII letters only: í and Í are different bytes and do not
  // match.
  for (const auto& m : matches) {
    const TPluginClassInfo info(m.registered, base, nullptr);
    EXPECT_EQ(MatchesMimeType(info, m.type), m.matches) << m.registered << " / " << m.type;
  }
}

std::unique_ptr<TPlugin> MakeBase(PluginArgs args) {
  return CreateBasePlugin(std::move(args));
}
// Does the same as MakeBase but is a function of its own, so that the registry test can tell by
// the pointer which registration was found.
std::unique_ptr<TPlugin> MakeOther(PluginArgs args) {
  return CreateBasePlugin(std::move(args));
}

TEST(ClassRegistry, LaterRegistrationWinsAndNilClassIsRefused) {
  ClearPluginClasses();
  // The empty list matches everything, so this class is the fallback; "audio/X-MIDI" below fits
  // both classes and goes to the later one.
  RegisterPluginClass(MakeBase, "", nullptr);
  RegisterPluginClass(MakeOther, "audio/x-midi", nullptr);
  EXPECT_EQ(FindPluginClass("audio/X-MIDI")->pluginClass, MakeOther);
  EXPECT_EQ(FindPluginClass("audio/midi")->pluginClass, MakeBase);
  try {
    RegisterPluginClass(nullptr, "audio/midi", nullptr);
    ADD_FAILURE() << "a nil class was registered";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "NIL plugin class not allowed");
  }
  // The refused registration left the list as it was, so the fallback still answers.
  EXPECT_EQ(FindPluginClass("audio/midi")->pluginClass, MakeBase);
  ClearPluginClasses();
  EXPECT_EQ(FindPluginClass("audio/midi"), nullptr);
}

// The table starts zeroed, so a slot that is non-null later was filled by the plug-in; size tells
// the plug-in how far the table reaches.
NPPluginFuncs Table(uint16_t size = sizeof(NPPluginFuncs)) {
  NPPluginFuncs t{};
  t.size = size;
  return t;
}

TEST(EntryPoints, InitializeByBrowserVersionAndTableSize) {
  const uint16_t full = sizeof(NPPluginFuncs);
  // The offset of the member after print is the size of a table that ends with print; the next
  // line does the same for urlnotify.
  const uint16_t throughPrint = offsetof(NPPluginFuncs, event);
  const uint16_t throughUrlNotify = offsetof(NPPluginFuncs, javaClass);
  const struct {
    const char* name;
    bool browserTable;
    uint16_t browserSize;
    // The high byte is the major version and the low byte the minor: 0x001B is 0.27 and accepted,
    // 0x0109 is 1.9 and refused. From minor 9 on, urlnotify and javaClass are set too, if the
    // table has room for them.
    uint16_t browserVersion;
    uint16_t pluginSize;
    NPError result;
    bool slots;       // the nine slots filled
    bool urlnotify;
    bool javaClassTouched;
  } cases[] = {
      {"0.9", true, 4, 0x0009, full, NPERR_NO_ERROR, true, true, true},
      {"0.8", true, 4, 0x0008, full, NPERR_NO_ERROR, true, false, false},
      {"1.9", true, 4, 0x0109, full, NPERR_INCOMPATIBLE_VERSION_ERROR, false, false, false},
      {"0.27", true, 4, 0x001B, full, NPERR_NO_ERROR, true, true, true},
      {"no browser table", false, 4, 0x0009, full, NPERR_INVALID_FUNCTABLE_ERROR, false, false, false},
      {"short browser table", true, 2, 0x0009, full, NPERR_INVALID_FUNCTABLE_ERROR, false, false, false},
      {"plug-in table without urlnotify", true, 4, 0x0009, throughPrint, NPERR_NO_ERROR, true, false, false},
      {"plug-in table without javaClass", true, 4, 0x0009, throughUrlNotify, NPERR_NO_ERROR, true, true, false},
      {"plug-in table too short", true, 4, 0x0009, throughPrint - 1, NPERR_INVALID_FUNCTABLE_ERROR, false,
       false, false},
  };
  for (const auto& c : cases) {
    // Drops any table kept from the case before, so that each case starts alike.
    Shutdown();
    NPNetscapeFuncs browser{c.browserSize, c.browserVersion};
    NPPluginFuncs table = Table(c.pluginSize);
    // A non-null value that the plug-in would not write itself, so even setting javaClass to null
    // shows as a change.
    void* marker = &table;
    table.javaClass = marker;
    EXPECT_EQ(Initialize(c.browserTable ? &browser : nullptr, &table), c.result) << c.name;
    EXPECT_EQ(table.newp != nullptr && table.print != nullptr && table.asfile != nullptr, c.slots) << c.name;
    // The version is written only on success; otherwise the 0 from Table() remains.
    EXPECT_EQ(table.version, c.slots ? 9 : 0) << c.name;
    EXPECT_EQ(table.size, c.pluginSize) << c.name;  // left as the browser set it
    EXPECT_EQ(table.event, nullptr) << c.name;
    EXPECT_EQ(table.urlnotify != nullptr, c.urlnotify) << c.name;
    EXPECT_EQ(table.javaClass != marker, c.javaClassTouched) << c.name;
  }
  Shutdown();
}

TEST(EntryPoints, GetEntryPointsFirstThenInitializeCompletesItsTable) {
  Shutdown();
  EXPECT_EQ(GetEntryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
  NPNetscapeFuncs browser{4, 0x0009};
  // Initialize first, with no table of its own and none kept.
  EXPECT_EQ(Initialize(&browser, nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
  NPPluginFuncs table = Table();
  ASSERT_EQ(GetEntryPoints(&table), NPERR_NO_ERROR);
  // Not filled yet, since it depends on the browser's version, which only Initialize receives.
  EXPECT_EQ(table.urlnotify, nullptr);
  // Without a table of its own, Initialize completes the one kept by GetEntryPoints, so that table
  // has to live until Shutdown.
  EXPECT_EQ(Initialize(&browser, nullptr), NPERR_NO_ERROR);
  EXPECT_NE(table.urlnotify, nullptr);
  EXPECT_EQ(Shutdown(), NPERR_NO_ERROR);
  EXPECT_EQ(Initialize(&browser, nullptr), NPERR_INVALID_FUNCTABLE_ERROR);  // forgotten
}

TEST(EntryPoints, GetValueAnswersNameAndDescription) {
  const char* text = nullptr;
  EXPECT_EQ(GetValue(nullptr, NPPVpluginNameString, &text), NPERR_NO_ERROR);
  EXPECT_STREQ(text, kPluginName);
  EXPECT_EQ(GetValue(nullptr, NPPVpluginDescriptionString, &text), NPERR_NO_ERROR);
  EXPECT_STREQ(text, kPluginDescription);
  // A variable that GetValue does not know is an error, as is a null place for the answer below;
  // neither query needs an instance.
  EXPECT_EQ(GetValue(nullptr, 99, &text), NPERR_GENERIC_ERROR);
  EXPECT_EQ(GetValue(nullptr, NPPVpluginNameString, nullptr), NPERR_GENERIC_ERROR);
}

// A browser's view of one instance: the table, the record, the calls.
struct Browser {
  Browser() {
    ClearPluginClasses();
    // The empty list lets this class serve the "audio/midi" that New asks for.
    RegisterPluginClass(MakeBase, "", nullptr);
    NPNetscapeFuncs b{4, 0x0009};
    browser = b;
    EXPECT_EQ(Initialize(&browser, &funcs), NPERR_NO_ERROR);
  }
  // This does not destroy an instance; a test that gets an object from New calls funcs.destroy
  // itself.
  ~Browser() {
    Shutdown();
    ClearPluginClasses();
  }
  // Each call uses the same npp, so an earlier object must be destroyed before the next New. The
  // casts are there because the C interface takes char* without const.
  NPError New(int16_t argc, char** argn, char** argv) {
    return funcs.newp(const_cast<char*>("audio/midi"), &npp, NP_EMBED, argc, argn, argv, nullptr);
  }
  // Null before New, after a failed New and after destroy.
  TPlugin* object() { return static_cast<TPlugin*>(npp.pdata); }

  NPNetscapeFuncs browser{};
  NPPluginFuncs funcs = Table();
  NPP_t npp{};
};

TEST(NppWrappers, NilInstanceAndObjectGiveThePartResults) {
  FakeServices fake;
  ServicesScope scope(fake);
  Browser b;
  NPStream stream{};
  NPWindow window{};
  uint16_t stype = NP_NORMAL;
  // Without an instance record there is nowhere to put the object, so creation fails.
  EXPECT_EQ(b.funcs.newp(const_cast<char*>("audio/midi"), nullptr, NP_EMBED, 0, nullptr, nullptr, nullptr),
            NPERR_GENERIC_ERROR);
  for (NPP instance : {static_cast<NPP>(nullptr), &b.npp}) {  // nil, then one without an object
    EXPECT_EQ(b.funcs.destroy(instance, nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(b.funcs.setwindow(instance, &window), NPERR_GENERIC_ERROR);
    EXPECT_EQ(b.funcs.newstream(instance, nullptr, &stream, 0, &stype), NPERR_GENERIC_ERROR);
    EXPECT_EQ(b.funcs.destroystream(instance, &stream, 0), NPERR_GENERIC_ERROR);
    // These two return byte counts rather than error codes, and the count is 1 here; destroy above
    // reports success because there is nothing to free.
    EXPECT_EQ(b.funcs.writeready(instance, &stream), 1);
    EXPECT_EQ(b.funcs.write(instance, &stream, 0, 0, nullptr), 1);
    // These three return nothing; the check is that they get by without an object and, after the
    // loop, that no request was sent.
    b.funcs.asfile(instance, &stream, "/tmp/x");
    b.funcs.print(instance, nullptr);
    b.funcs.urlnotify(instance, "u", 0, nullptr);
  }
  EXPECT_TRUE(fake.sent.empty());
}

TEST(NppWrappers, ObjectLifeAndStreamType) {
  FakeServices fake;
  ServicesScope scope(fake);
  Browser b;
  ASSERT_EQ(b.New(0, nullptr, nullptr), NPERR_NO_ERROR);
  ASSERT_NE(b.object(), nullptr);
  EXPECT_EQ(b.object()->exePath(), "/opt/tw/tunewright");
  NPWindow window{};
  // Just a number to be stored and compared, not an address to read from.
  window.window = reinterpret_cast<void*>(0x400001);
  window.width = 300;
  window.height = 90;
  EXPECT_EQ(b.funcs.setwindow(&b.npp, &window), NPERR_NO_ERROR);
  EXPECT_EQ(b.object()->window(), window.window);
  // The call writes back into the browser's own record: 300 by 90 becomes 1 by 1.
  EXPECT_EQ(window.width, 1u);
  EXPECT_EQ(window.height, 1u);
  NPStream stream{};
  stream.url = "http://h/a.mid";
  uint16_t stype = NP_NORMAL;
  EXPECT_EQ(b.funcs.newstream(&b.npp, nullptr, &stream, 0, &stype), NPERR_NO_ERROR);
  // Changed from NP_NORMAL through the pointer: the plug-in asks for the complete file, which then
  // arrives by asfile, rather than for pieces through write.
  EXPECT_EQ(stype, NP_ASFILEONLY);
  EXPECT_EQ(b.object()->streamUrl(), "http://h/a.mid");
  EXPECT_EQ(b.funcs.destroy(&b.npp, nullptr), NPERR_NO_ERROR);
  EXPECT_EQ(b.npp.pdata, nullptr);  // a second destroy finds nothing to free
  EXPECT_EQ(b.funcs.destroy(&b.npp, nullptr), NPERR_NO_ERROR);
}

TEST(NppWrappers, EmbedArgumentsAndBadLists) {
  FakeServices fake;
  ServicesScope scope(fake);
  Browser b;
  std::vector<std::string> names, values;
  for (int i = 0; i < 1100; ++i) {
    names.push_back("n" + std::to_string(i));
    values.push_back("v" + std::to_string(i));
  }
  // Filled only once names and values have stopped growing, since growth moves the strings and
  // would leave these pointers dangling.
  std::vector<char*> argn, argv;
  for (size_t i = 0; i < names.size(); ++i) {
    argn.push_back(names[i].data());
    argv.push_back(values[i].data());
  }
  argv[1] = nullptr;  // a value the browser left out
  const struct {
    int16_t argc;
    bool arrays;
    size_t kept;
  } cases[] = {{2, true, 2}, {1100, true, 1024}, {-3, true, 0}, {5, false, 0}, {0, true, 0}};
  // At most 1024 pairs are kept, so of 1100 the last is "v1023". A negative count or missing
  // arrays give an empty list, not a failure.
  for (const auto& c : cases) {
    ASSERT_EQ(b.New(c.argc, c.arrays ? argn.data() : nullptr, c.arrays ? argv.data() : nullptr),
              NPERR_NO_ERROR);
    EXPECT_EQ(b.object()->argNames().size(), c.kept) << c.argc;
    EXPECT_EQ(b.object()->argValues().size(), c.kept) << c.argc;
    if (c.kept >= 2) {
      EXPECT_EQ(b.object()->argNames()[1], "n1");
      // The null value became an empty string, so names and values stay paired by index.
      EXPECT_EQ(b.object()->argValues()[1], "");
      if (c.kept > 2) {
        EXPECT_EQ(b.object()->argValues().back(), "v" + std::to_string(c.kept - 1));
      }
    }
    b.funcs.destroy(&b.npp, nullptr);
  }
}

TEST(OpenCommand, ExtractExecutablePath) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"/opt/tw/tunewright\" P\"%1\"", "/opt/tw/tunewright"},
      {"\"/opt/my tunes/tunewright\" \"P%1\"", "/opt/my tunes/tunewright"},
      {"\"/opt/tw/tunewright\"", "/opt/tw/tunewright"},
      {"/opt/tw/tunewright P%1", ""},
      {"x/opt/tw/tunewright\" P", ""},
      {"\"/opt/tw/tunewright", ""},
      {"\"\" P", ""},
      {"", ""},
  };
  // The path is the text between a quote at the very start and the next one, spaces included. A
  // command with no opening quote, no closing quote or nothing between them gives an empty path.
  for (const auto& [command, path] : cases) EXPECT_EQ(ExtractExecutablePath(command), path) << command;
}

TEST(OpenCommand, NoUsableProgramMeansNoObjectAndNoStart) {
  const struct {
    const char* name;
    std::optional<std::string> command;
  } cases[] = {
      {"missing", std::nullopt},
      {"unquoted", std::string("/opt/tw/tunewright P%1")},
      {"no such file", std::string("\"/opt/tw/gone\" P%1")},
      {"a folder", std::string("\"/opt/tw\" P%1")},
  };
  // Whether the command is missing, cannot be parsed or names something that is not a file,
  // creation fails, pdata stays null and no program is started.
  for (const auto& c : cases) {
    FakeServices fake;
    fake.openCommand = c.command;
    ServicesScope scope(fake);
    Browser b;
    EXPECT_EQ(b.New(0, nullptr, nullptr), NPERR_GENERIC_ERROR) << c.name;
    EXPECT_EQ(b.npp.pdata, nullptr) << c.name;
    EXPECT_TRUE(fake.started.empty()) << c.name;
  }
}

TEST(Module, ExportsExactlyTheFiveEntryPoints) {
  // nm -D lists the dynamic symbols, those other modules can bind to, and --defined-only leaves
  // out the ones the library itself imports.
  const std::string command = std::string("nm -D --defined-only ") + TW_PLUGIN_PATH;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t space = text.rfind(' ');
    // On a 64-bit system a line is 16 hex digits, a space, the type letter at index 17, a space
    // and the name.
    const std::string type = text.size() > 17 ? text.substr(17, 1) : "";
    // Upper-case letters mark global symbols: code, weak, data, zeroed data and read-only data;
    // "i" is an indirect function.
    if (type == "T" || type == "W" || type == "D" || type == "B" || type == "R" || type == "i") {
      exported.insert(text.substr(space + 1));
    }
  }
  // A failed nm would leave the list short, so its exit status is checked before the names.
  ASSERT_EQ(::pclose(pipe), 0);
  // Comparing whole sets catches an extra export as well as a missing one.
  EXPECT_EQ(exported, (std::set<std::string>{"NP_GetEntryPoints", "NP_GetMIMEDescription", "NP_GetValue",
                                             "NP_Initialize", "NP_Shutdown"}));
}

}  // namespace
}  // namespace tw::plugin
