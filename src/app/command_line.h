#pragma once

#include <optional>

namespace vocalith {

// Reads the editor's command line before any window exists, so --help and
// --version work without a display. Returns the exit status when the program
// is to end here (help or version printed: 0; a wrong command line, told on
// standard error: 2), or nothing to go on and start.
std::optional<int> HandleCommandLine(int argc, char** argv);

}  // namespace vocalith
