#include "cli/convert.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string ProgramDir(const char* argv0)
{
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        self = std::filesystem::absolute(argv0);
    return self.parent_path().string();
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string out, err;
    const int status = vocalith::cli::RunConvert(args, ProgramDir(argv[0]), out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return status;
}
