#include "test_support.h"

#include "model/template.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace vocalith::test {

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "vocalith-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path FixturePath(const std::string& name) { return std::filesystem::path(VOCALITH_FIXTURES) / name; }
std::filesystem::path BinDir() { return VOCALITH_BIN_DIR; }

std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary);
    out << text;
}

TFSeq TemplateFSeq() { return MakeTemplateFSeq(); }

}  // namespace vocalith::test
