#pragma once
// Starting the main program from inside a browser: no shell, so no text of the request is ever read
// as a command; a double fork, so the browser is never left with a zombie to reap.
#include <string>
#include <vector>

namespace tw::plugin {

// Runs argv[0] with argv, in folder, in a process group of its own, with signals reset and none of
// the browser's descriptors:
// standard input, output and error are /dev/null, every other descriptor is closed.
// Returns 0 once the program has been executed, else the errno of the step that failed.
int StartDetached(const std::vector<std::string>& argv, const std::string& folder);

}  // namespace tw::plugin
