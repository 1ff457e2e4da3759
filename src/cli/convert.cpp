#include "cli/convert.h"

namespace vocalith::cli {

int RunConvert(const std::vector<std::string>&, const std::string&, std::string& out, std::string&)
{
    out = "usage: vocalith-convert INPUT OUTPUT [--frames 128|256|384|512] [--name NAME]\n";
    return 0;
}

}  // namespace vocalith::cli
