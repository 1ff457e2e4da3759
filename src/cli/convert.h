#pragma once

#include <string>
#include <vector>

namespace vocalith::cli {

// Runs the converter on its arguments (without the program name); writes to
// the given streams; returns the exit status.
int RunConvert(const std::vector<std::string>& args, const std::string& programDir,
               std::string& out, std::string& err);

}  // namespace vocalith::cli
