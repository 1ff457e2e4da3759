// The documents stay true to the programs and to each other: the converter's
// document lists exactly the options --help prints, and every relative link
// of the README and docs/ leads to a file (and a heading) that is there.

#include "test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

namespace vocalith::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = VOCALITH_SOURCE_DIR;

std::set<std::string> Matches(const std::string& text, const std::regex& pattern, int group = 1)
{
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.insert((*it)[group].str());
    return found;
}

// Long options anywhere in a text, and the short ones that stand alone.
std::set<std::string> OptionsIn(const std::string& text)
{
    std::set<std::string> options = Matches(text, std::regex(R"((?:^|[^\w-])(--[a-z][a-z0-9-]*))"));
    for (const std::string& s : Matches(text, std::regex(R"((?:^|[\s,`])(-[a-z])(?=[\s,`]))")))
        options.insert(s);
    return options;
}

// The first cell of each row of the "## Options" table.
std::set<std::string> OptionTable(const std::string& document)
{
    const auto start = document.find("\n## Options\n");
    EXPECT_NE(start, std::string::npos) << "converter.md has no \"## Options\" section";
    if (start == std::string::npos)
        return {};
    const auto end = document.find("\n## ", start + 1);
    const std::string section = document.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::set<std::string> options;
    for (const std::string& cell : Matches(section, std::regex(R"(\n\| ([^|\n]*) \|)"))) {
        for (const std::string& o : OptionsIn(cell))
            options.insert(o);
        if (cell == "`--`")
            options.insert("--");
    }
    return options;
}

std::string Joined(const std::set<std::string>& items)
{
    std::string text;
    for (const std::string& s : items)
        text += (text.empty() ? "" : " ") + s;
    return text;
}

std::set<std::string> Missing(const std::set<std::string>& from, const std::set<std::string>& in)
{
    std::set<std::string> missing;
    for (const std::string& s : from)
        if (!in.count(s))
            missing.insert(s);
    return missing;
}

TEST(Docs, ConverterDocumentListsEveryOptionOfHelp)
{
    const ProcessResult help = RunProgram({(BinDir() / "vocalith-convert").string(), "--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    std::set<std::string> helpOptions = OptionsIn(help.out);
    helpOptions.insert("--");   // "--   end of the options"
    ASSERT_GT(helpOptions.size(), 20u) << Joined(helpOptions);

    const std::string document = ReadText(kSource / "docs" / "converter.md");
    const std::set<std::string> table = OptionTable(document);
    EXPECT_EQ(Joined(Missing(helpOptions, table)), "") << "in --help, not in the options table of docs/converter.md";
    EXPECT_EQ(Joined(Missing(table, helpOptions)), "") << "in the options table of docs/converter.md, not in --help";
    // Nor does the prose name an option the program no longer takes.
    EXPECT_EQ(Joined(Missing(OptionsIn(document), helpOptions)), "") << "named in docs/converter.md, not in --help";
}

// A heading's anchor as the Markdown renderers make it: lower case, spaces
// to hyphens, punctuation and symbols dropped.
std::string Anchor(const std::string& heading)
{
    std::string anchor;
    for (unsigned char c : heading) {
        if (c >= 'A' && c <= 'Z')
            anchor += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            anchor += static_cast<char>(c);
        else if (c == ' ')
            anchor += '-';
    }
    return anchor;
}

std::set<std::string> Anchors(const std::string& markdown)
{
    std::set<std::string> anchors;
    for (const std::string& heading : Matches(markdown, std::regex(R"((?:^|\n)#+ ([^\n]*))")))
        anchors.insert(Anchor(heading));
    return anchors;
}

// The broken links of one Markdown file, each as "file: link (why)".
std::vector<std::string> BrokenLinks(const fs::path& file)
{
    std::vector<std::string> broken;
    const std::string text = ReadText(file);
    // [text](target) and ![alt](target); code spans are left out first.
    const std::string prose = std::regex_replace(text, std::regex("`[^`\n]*`"), "");
    for (const std::string& link : Matches(prose, std::regex(R"(\]\(([^)\s]+)\))"))) {
        if (link.find("://") != std::string::npos || link.rfind("mailto:", 0) == 0)
            continue;
        const auto hash = link.find('#');
        const std::string path = link.substr(0, hash);
        const std::string fragment = hash == std::string::npos ? "" : link.substr(hash + 1);
        const fs::path target = path.empty() ? file : file.parent_path() / path;
        const std::string name = fs::relative(file, kSource).string() + ": " + link;
        if (!fs::exists(target)) {
            broken.push_back(name + " (no such file)");
            continue;
        }
        if (!fragment.empty() && target.extension() == ".md" && !Anchors(ReadText(target)).count(fragment))
            broken.push_back(name + " (no such heading)");
    }
    return broken;
}

TEST(Docs, EveryRelativeLinkResolves)
{
    std::vector<fs::path> files{kSource / "README.md"};
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "docs"))
        if (entry.path().extension() == ".md")
            files.push_back(entry.path());
    ASSERT_GE(files.size(), 6u);
    for (const fs::path& file : files)
        for (const std::string& link : BrokenLinks(file))
            ADD_FAILURE() << link;
}

TEST(Docs, LinkCheckFindsWhatIsBroken)
{
    const TempDir dir;
    fs::create_directories(dir / "docs");
    WriteText(dir / "docs/b.md", "# B\n\n## Some heading: here\n");
    WriteText(dir / "a.md", "# A\n\n[ok](docs/b.md) [ok](docs/b.md#some-heading-here) [ok](#a)\n"
                            "[gone](docs/c.md) [wrong](docs/b.md#nothing) `[code](x.md)`\n"
                            "![img](docs/none.png) [web](https://example.org/x)\n");
    const std::vector<std::string> broken = BrokenLinks(dir / "a.md");
    ASSERT_EQ(broken.size(), 3u) << ::testing::PrintToString(broken);
    EXPECT_NE(broken[0].find("docs/b.md#nothing (no such heading)"), std::string::npos) << broken[0];
    EXPECT_NE(broken[1].find("docs/c.md (no such file)"), std::string::npos) << broken[1];
    EXPECT_NE(broken[2].find("docs/none.png (no such file)"), std::string::npos) << broken[2];
}

}  // namespace
}  // namespace vocalith::test
