// nphost: a small browser for the plug-in, scripted by its arguments. It loads the library with
// dlopen, makes a top-level window and an embed window inside it, and calls the plug-in in the order
// a browser does; a GLib loop runs between the steps. Every call's wall and CPU time is printed.
// nphost makes its windows with Xlib alone (embedder "xlib"); nphost-gtk is the same program with the
// windows of a GTK 3 browser: a GtkSocket ("gtk-socket") or a drawing area with a window of its own
// ("gtk-area"). Neither uses Qt, so Qt inside the plug-in meets a host that did not start it.
//
//   nphost --plugin LIB [--embed KIND] [--cache DIR] [--title TEXT] [--size WxH] [--pause MS]
//          [--attr NAME=VALUE]... STEP...
//   nphost --dlopen-only LIB        time the dlopen of a library alone
//
// Steps, run in order:
//   new                  NPP_New with the page attributes (--attr), type audio/midi, mode NP_EMBED
//   window               NPP_SetWindow on a new embed window (prints "embed-window 0x...")
//   stream URL FILE      NPP_NewStream; FILE copied into the cache folder under the URL's last name;
//                        NPP_StreamAsFile with that path; NPP_DestroyStream
//   resize WxH           the embed window resized, then NPP_SetWindow again
//   rewindow             a new embed window for the same instance, NPP_SetWindow with it (prints
//                        "old-embed-children N" for the window it replaced, then "embed-window 0x...")
//   destroy              NPP_Destroy (prints "embed-children N", what is left inside the embed window,
//                        and "embed-unchanged yes|no": the window's event masks and properties as they
//                        were before the plug-in had it), then the embed window destroyed
//   reload               destroy, new, window
//   wait MS              the GLib loop for MS milliseconds
//   await PATH           the GLib loop until PATH exists (a test's go-ahead); 3 minutes at most, times the
//                        tests' patience (TW_TEST_PATIENCE), then exit 3
//   shutdown             NP_Shutdown
#include <dlfcn.h>
#include <glib.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "embedder.h"
#include "patience.h"
#include "plugin/npapi.h"

namespace {

using nphost::WallMs;

double CpuMs() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
}

long long EpochMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Times one call and prints it as "call NAME wall_ms=.. cpu_ms=.. result=.. start_ms=..", the last
// the wall-clock time it began (milliseconds since 1970, as the program's event log writes them).
template <typename F>
long Timed(const char* name, F&& call) {
  const long long start = EpochMs();
  const double w0 = WallMs();
  const double c0 = CpuMs();
  const long result = call();
  std::printf("call %s wall_ms=%.3f cpu_ms=%.3f result=%ld start_ms=%lld\n", name, WallMs() - w0, CpuMs() - c0,
              result, start);
  std::fflush(stdout);
  return result;
}

void RunLoop(int ms) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add(
      static_cast<guint>(ms),
      [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
      },
      loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

std::string LastName(const std::string& url) {
  const size_t slash = url.find_last_of('/');
  const std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
  return name.empty() ? std::string("stream") : name;
}

// Any file, an empty one too (a stream of 0 bytes is a stream).
bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!in || !out) return false;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) out.write(buf, in.gcount());
  out.flush();
  return !in.bad() && static_cast<bool>(out);
}

struct Host {
  std::unique_ptr<nphost::Embedder> windows;
  Display* display = nullptr;
  Window embed = 0;
  std::string embedFootprint;
  int width = 559, height = 309;
  NPPluginFuncs funcs{};
  NPNetscapeFuncs browser{};
  NPP_t npp{};
  bool live = false;
  NPWindow record{};
  std::vector<std::string> attrNames, attrValues;
  std::string cache = ".";
  std::string title = "nphost";

  bool Open() {
    if (!windows->Open(title, width, height)) return false;
    display = windows->display();
    return true;
  }

  long New() {
    std::vector<char*> argn, argv;
    for (auto& n : attrNames) argn.push_back(n.data());
    for (auto& v : attrValues) argv.push_back(v.data());
    npp = NPP_t{};
    const long r = Timed("NPP_New", [&] {
      return funcs.newp(const_cast<char*>("audio/midi"), &npp, NP_EMBED, static_cast<int16_t>(argn.size()),
                        argn.data(), argv.data(), nullptr);
    });
    live = r == NPERR_NO_ERROR;
    return r;
  }

  long SetWindow() {
    record = NPWindow{};
    record.window = reinterpret_cast<void*>(embed);
    record.x = 20;
    record.y = 20;
    record.width = static_cast<uint32_t>(width);
    record.height = static_cast<uint32_t>(height);
    record.clipRect = {0, 0, static_cast<uint16_t>(height), static_cast<uint16_t>(width)};
    record.type = NPWindowTypeWindow;
    return Timed("NPP_SetWindow", [&] { return funcs.setwindow(&npp, &record); });
  }

  // What other clients may change on a window without our knowing: what they listen to, and properties.
  std::string Footprint(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, w, &a);
    int count = 0;
    Atom* atoms = XListProperties(display, w, &count);
    if (atoms) XFree(atoms);
    return std::to_string(a.all_event_masks) + "/" + std::to_string(a.do_not_propagate_mask) + "/" +
           std::to_string(count) + "/" + std::to_string(a.map_state);
  }

  long MakeWindow() {
    embed = windows->MakeEmbed(width, height);
    embedFootprint = Footprint(embed);
    std::printf("embed-window 0x%lx\n", embed);
    std::fflush(stdout);
    return SetWindow();
  }

  long Stream(const std::string& url, const std::string& file) {
    NPStream stream{};
    stream.url = url.c_str();
    stream.end = 0;
    uint16_t stype = NP_NORMAL;
    const long r =
        Timed("NPP_NewStream", [&] { return funcs.newstream(&npp, const_cast<char*>("audio/midi"), &stream, 0, &stype); });
    if (r != NPERR_NO_ERROR) return r;
    const std::string cached = cache + "/" + LastName(url);
    if (!CopyFile(file, cached)) {
      std::fprintf(stderr, "nphost: cannot copy %s to %s\n", file.c_str(), cached.c_str());
      return -1;
    }
    std::printf("cache-file %s\n", cached.c_str());
    Timed("NPP_StreamAsFile", [&] {
      funcs.asfile(&npp, &stream, cached.c_str());
      return 0L;
    });
    return Timed("NPP_DestroyStream", [&] { return funcs.destroystream(&npp, &stream, 0); });
  }

  long Resize(int w, int h) {
    width = w;
    height = h;
    windows->Resize(embed, w, h);
    return SetWindow();
  }

  unsigned ChildCount(Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XSync(display, False);
    if (XQueryTree(display, w, &root, &parent, &children, &count) && children) XFree(children);
    return count;
  }

  long Rewindow() {
    const Window old = embed;
    const long r = MakeWindow();
    std::printf("old-embed-children %u\n", ChildCount(old));
    windows->DestroyEmbed(old);
    return r;
  }

  long Destroy() {
    const long r = Timed("NPP_Destroy", [&] { return funcs.destroy(&npp, nullptr); });
    live = false;
    if (embed) {
      std::printf("embed-children %u\n", ChildCount(embed));
      std::printf("embed-unchanged %s\n", Footprint(embed) == embedFootprint ? "yes" : "no");
      windows->DestroyEmbed(embed);
      embed = 0;
    }
    return r;
  }
};

int Usage() {
  std::fprintf(stderr,
               "usage: nphost --plugin LIB [--embed %s] [--cache DIR] [--title TEXT] [--size WxH] "
               "[--pause MS] [--attr NAME=VALUE]... STEP...\n       nphost --dlopen-only LIB\n",
               nphost::EmbedKinds());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Host host;
  std::string plugin;
  std::string embedKind = nphost::EmbedKinds();
  embedKind = embedKind.substr(0, embedKind.find('|'));
  int pauseMs = 100;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--dlopen-only" && more) {
      const double w0 = WallMs();
      const double c0 = CpuMs();
      void* lib = dlopen(argv[i + 1], RTLD_NOW | RTLD_LOCAL);
      std::printf("call dlopen wall_ms=%.3f cpu_ms=%.3f result=%d\n", WallMs() - w0, CpuMs() - c0, lib ? 0 : 1);
      return lib ? 0 : 1;
    } else if (a == "--plugin" && more) {
      plugin = argv[++i];
    } else if (a == "--embed" && more) {
      embedKind = argv[++i];
    } else if (a == "--cache" && more) {
      host.cache = argv[++i];
    } else if (a == "--title" && more) {
      host.title = argv[++i];
    } else if (a == "--size" && more) {
      std::sscanf(argv[++i], "%dx%d", &host.width, &host.height);
    } else if (a == "--pause" && more) {
      pauseMs = std::atoi(argv[++i]);
    } else if (a == "--attr" && more) {
      const std::string kv = argv[++i];
      const size_t eq = kv.find('=');
      host.attrNames.push_back(kv.substr(0, eq));
      host.attrValues.push_back(eq == std::string::npos ? std::string() : kv.substr(eq + 1));
    } else {
      break;
    }
  }
  host.windows = nphost::MakeEmbedder(embedKind);
  if (plugin.empty() || !host.windows) return Usage();

  void* lib = nullptr;
  Timed("dlopen", [&] {
    lib = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    return lib ? 0L : 1L;
  });
  if (!lib) {
    std::fprintf(stderr, "nphost: %s\n", dlerror());
    return 1;
  }
  using MimeFn = const char* (*)();
  using InitFn = NPError (*)(NPNetscapeFuncs*, NPPluginFuncs*);
  using EntryFn = NPError (*)(NPPluginFuncs*);
  using ShutdownFn = NPError (*)();
  auto mime = reinterpret_cast<MimeFn>(dlsym(lib, "NP_GetMIMEDescription"));
  auto entry = reinterpret_cast<EntryFn>(dlsym(lib, "NP_GetEntryPoints"));
  auto init = reinterpret_cast<InitFn>(dlsym(lib, "NP_Initialize"));
  auto shutdown = reinterpret_cast<ShutdownFn>(dlsym(lib, "NP_Shutdown"));
  if (!mime || !entry || !init || !shutdown) {
    std::fprintf(stderr, "nphost: an entry point is missing\n");
    return 1;
  }
  std::printf("mime %s\n", mime());
  host.funcs.size = sizeof host.funcs;
  host.browser.size = sizeof host.browser;
  host.browser.version = 0x0009;
  Timed("NP_GetEntryPoints", [&] { return static_cast<long>(entry(&host.funcs)); });
  if (Timed("NP_Initialize", [&] { return static_cast<long>(init(&host.browser, &host.funcs)); }) != 0) return 1;

  bool haveDisplay = false;
  for (; i < argc; ++i) {
    const std::string step = argv[i];
    const bool more = i + 1 < argc;
    if ((step == "window" || step == "reload" || step == "resize" || step == "rewindow") && !haveDisplay) {
      if (!host.Open()) {
        std::fprintf(stderr, "nphost: no X display\n");
        return 1;
      }
      haveDisplay = true;
    }
    if (step == "new") {
      host.New();
    } else if (step == "window") {
      host.MakeWindow();
    } else if (step == "stream" && i + 2 < argc) {
      host.Stream(argv[i + 1], argv[i + 2]);
      i += 2;
    } else if (step == "resize" && more) {
      int w = 0, h = 0;
      std::sscanf(argv[++i], "%dx%d", &w, &h);
      host.Resize(w, h);
    } else if (step == "rewindow") {
      host.Rewindow();
    } else if (step == "destroy") {
      host.Destroy();
    } else if (step == "reload") {
      host.Destroy();
      host.New();
      host.MakeWindow();
    } else if (step == "wait" && more) {
      RunLoop(std::atoi(argv[++i]));
      continue;
    } else if (step == "await" && more) {
      const std::string path = argv[++i];
      const double end = WallMs() + tw::testing::Patience(180000);
      while (access(path.c_str(), F_OK) != 0) {
        if (WallMs() > end) return 3;
        RunLoop(20);
      }
    } else if (step == "shutdown") {
      Timed("NP_Shutdown", [&] { return static_cast<long>(shutdown()); });
    } else {
      std::fprintf(stderr, "nphost: unknown step %s\n", step.c_str());
      return Usage();
    }
    std::printf("step-done %s\n", step.c_str());
    std::fflush(stdout);
    RunLoop(pauseMs);
  }
  if (host.live) host.Destroy();
  return 0;
}
