#pragma once
// The library's frame: the entry points the browser calls and the table of plug-in functions that
// route each browser call to the plug-in object of its instance. The module's exports call these.
#include "plugin/npapi.h"

namespace tw::plugin {

inline constexpr const char* kMimeDescription =
    "audio/midi:mid,midi:MIDI (*.mid,*.midi);audio/x-midi:mid,midi:MIDI (*.mid,*.midi)";
inline constexpr const char* kPluginName = "Tunewright Netscape Plugin";
inline constexpr const char* kPluginDescription = "Tunewright Netscape Plugin DLL 1.02: MIDI files to Tunewright";
// Attribute lists longer than this are cut to it.
inline constexpr int kMaxEmbedArguments = 1024;

// nil or a table too small for the nine slots: 3. Fills them, sets the version to 9, keeps the table.
NPError GetEntryPoints(NPPluginFuncs* funcs);
// The Unix form: keeps the browser's table; fills funcs (or, when null, the table kept by
// GetEntryPoints; none kept gives 3); version 1.x or later: 8; from 0.9 on urlnotify and javaClass,
// where the table holds them.
NPError Initialize(NPNetscapeFuncs* browser, NPPluginFuncs* funcs);
NPError Shutdown();
// The plug-in's name and description; anything else 1.
NPError GetValue(void* future, int variable, void* value);

}  // namespace tw::plugin
