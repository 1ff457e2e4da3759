// Files of several messages: what the scan finds in each order, and which
// FSeq the loader reads, after which questions.

#include "model/error.h"
#include "model/file_io.h"
#include "model/stored_dumps.h"
#include "model/sysex.h"
#include "model/sysex_messages.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace vocalith;

namespace {

Bytes Dump(const char* name, int format, std::uint8_t addressLow = 0, std::uint8_t high = kAddressEditBuffer)
{
    TFSeq f = test::TemplateFSeq();
    FSeqSetName(f, name);
    FSeqSetHeader(f, HeaderField::FrameFormat, format);
    for (int i = 0; i < FSeqFrameCount(f); ++i)
        FSeqSetPitch(f, i, (i * 37 + name[0]) & 0x3FFF);
    FSeqSetAddress(f, high, 0, addressLow);
    Bytes b(static_cast<std::size_t>(SysexLength(f)));
    FSeqToSysex(f, b.data());
    return b;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Bytes kParameterChange{0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x16, 0x00, 0x01, 0xF7};
const Bytes kRoland{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

// One letter per message: F FSeq, D other synthesizer dump, M synthesizer
// message, X another instrument, S stray bytes; a trailing '!' marks a
// damaged FSeq, '~' one that cannot be opened.
std::string Kinds(const std::vector<SysexMessage>& messages)
{
    std::string s;
    for (const SysexMessage& m : messages) {
        switch (m.kind) {
        case SysexMessageKind::FSeq: s += 'F'; break;
        case SysexMessageKind::SynthData: s += 'D'; break;
        case SysexMessageKind::SynthMessage: s += 'M'; break;
        case SysexMessageKind::Foreign: s += 'X'; break;
        case SysexMessageKind::Stray: s += 'S'; break;
        case SysexMessageKind::Summary: s += 'N'; break;
        }
        if (m.isFSeq() && !m.openable())
            s += '~';
        else if (m.damaged())
            s += '!';
    }
    return s;
}

}  // namespace

TEST(SysexMessages, ScanNamesEveryMessageInFileOrder)
{
    const Bytes a = Dump("Alpha", 3, 0, kAddressInternal);
    const Bytes b = Dump("Beta", 0, 5, kAddressInternal);
    Bytes badSum = Dump("Gamma", 1);
    badSum[200] ^= 0x01;
    Bytes longer = Dump("Delta", 0);
    longer.insert(longer.end() - 2, {0x00, 0x00});
    const Bytes shortDump(a.begin(), a.begin() + 5000);
    const Bytes& voice = RobotVoiceDump();
    const Bytes& performance = DefaultPerformanceDump();

    const struct {
        const char* what;
        Bytes file;
        const char* kinds;
    } cases[] = {
        {"one dump", a, "F"},
        {"a backup of two slots", Join({a, b}), "FF"},
        {"performance, voice, then dumps as the synthesizer sends them", Join({performance, voice, b, a}), "DDFF"},
        {"parameter change and another maker's message between dumps", Join({a, kParameterChange, kRoland, b}), "FMXF"},
        {"bad checksum", Join({badSum, a}), "F!F"},
        {"bytes added before the checksum", longer, "F!"},
        {"a dump broken off by the next one", Join({shortDump, b}), "F~F"},
        {"a dump broken off at the end of the file", Join({b, shortDump}), "FF~"},
        {"trailing bytes", Join({a, Bytes{0x0D, 0x0A}}), "FS"},
        {"leading bytes", Join({Bytes{0x00, 0x01, 0x02}, b}), "SF"},
        {"stray F7 and a lone F0", Join({Bytes{0xF7}, a, Bytes{0xF0}}), "SFX"},
        {"nothing", Bytes{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Kinds(ScanSysexMessages(c.file)), c.kinds) << c.what;

    const auto messages = ScanSysexMessages(Join({performance, voice, b, badSum, longer, shortDump}));
    std::vector<std::string> lines;
    for (const SysexMessage& m : messages)
        lines.push_back(DescribeSysexMessage(m));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "performance dump (address 10 00 00), 411 bytes: skipped",
                         "voice dump (address 40 00 00), 619 bytes: skipped",
                         "FSeq \"Beta\", 128 frames, internal FSeq 6",
                         "FSeq \"Gamma\", 256 frames, edit buffer (the checksum does not match)",
                         "FSeq \"Delta\", 128 frames, edit buffer (it is 2 bytes longer than its 128 frames need)",
                         "FSeq \"Alpha\", 512 frames, internal FSeq 1 (it breaks off before the end of its 512 frames)",
                     }));
    EXPECT_EQ(messages[2].offset, performance.size() + voice.size());
    EXPECT_EQ(messages[2].size, b.size());
    EXPECT_EQ(SysexDamageWarning(messages[3], "bank.syx"),
              "FSeq \"Gamma\" in \"bank.syx\": the checksum does not match: the file may be damaged.");
}

// Junk in a row is one entry, and a long run of messages that cannot be
// opened lists its first ones and sums up the rest, so the list stays short
// whatever the file holds; dumps that open are listed all the same.
TEST(SysexMessages, JunkAndLongRunsAreSummarised)
{
    const Bytes a = Dump("Alpha", 0, 0, kAddressInternal);
    const Bytes b = Dump("Beta", 0, 1, kAddressInternal);
    const auto times = [](const Bytes& piece, std::size_t n) {
        Bytes all;
        for (std::size_t i = 0; i < n; ++i)
            all.insert(all.end(), piece.begin(), piece.end());
        return all;
    };
    const Bytes flood(4u << 20, 0xF0);
    const Bytes tiny{0xF0, 0x00, 0xF7};   // complete, but of no instrument that matters
    const std::string listed(kListedInARow, 'X');
    const struct {
        const char* what;
        Bytes file;
        std::string kinds;
        std::vector<std::string> texts;   // of the entries that are not FSeq dumps, but the tiny ones listed
    } cases[] = {
        {"4 MiB of F0 then a dump", Join({flood, a}), "SF", {"4,194,304 bytes of unterminated messages: skipped"}},
        {"empty messages and stray bytes", Join({times({0xF0, 0xF7}, 1000), Bytes{0x01, 0x02}, a}), "SF",
         {"2,002 bytes of unterminated messages: skipped"}},
        {"one empty message", Join({a, Bytes{0xF0, 0xF7}}), "FX", {"empty system-exclusive message, 2 bytes: skipped"}},
        {"a long run of small messages between dumps", Join({a, times(tiny, 1000), b, kParameterChange}),
         "F" + listed + "NFM",
         {"936 more messages that cannot be opened here, 2,808 bytes: skipped", "parameter change, 10 bytes: skipped"}},
        {"junk inside a long run joins the summary", Join({times(tiny, 100), flood, a}), listed + "NF",
         {"4,194,340 more messages that cannot be opened here, 4,194,412 bytes: skipped"}},
    };
    for (const auto& c : cases) {
        const auto messages = ScanSysexMessages(c.file);
        EXPECT_EQ(Kinds(messages), c.kinds) << c.what;
        std::vector<std::string> texts;
        std::size_t bytes = 0;
        for (const SysexMessage& m : messages) {
            bytes += m.size;
            if (!m.isFSeq() && DescribeSysexMessage(m).find("(manufacturer 00)") == std::string::npos)
                texts.push_back(DescribeSysexMessage(m));
        }
        EXPECT_EQ(texts, c.texts) << c.what;
        EXPECT_EQ(bytes, c.file.size()) << c.what;
    }

    // Every dump of a bank behind junk still opens, and the choice counts
    // the messages that the summaries stand for.
    const Bytes file = Join({flood, a, times(tiny, 100), b});
    TFSeq doc = test::TemplateFSeq();
    std::size_t others = 0;
    SysexChoice choice;
    choice.choose = [&](const std::vector<SysexMessage>& m) -> std::optional<std::size_t> {
        for (const SysexMessage& e : m)
            if (!e.isFSeq() && e.kind != SysexMessageKind::Stray)
                others += e.count;
        return m.size() - 1;
    };
    ASSERT_TRUE(FSeqLoadSysexBytes(doc, file.data(), file.size(), "junk.syx", choice));
    EXPECT_EQ(others, 100u);
    EXPECT_EQ(FSeqGetName(doc), "Beta    ");
}

TEST(SysexMessages, LoaderSkipsOtherMessagesAndAsksWhichFSeq)
{
    const Bytes a = Dump("Alpha", 3);
    const Bytes b = Dump("Beta", 0, 2, kAddressInternal);
    const Bytes file = Join({DefaultPerformanceDump(), a, kParameterChange, b});

    // Without a question the first FSeq is read.
    TFSeq doc = test::TemplateFSeq();
    auto result = FSeqLoadSysexBytes(doc, file.data(), file.size(), "bank.syx");
    ASSERT_TRUE(result);
    EXPECT_EQ(FSeqDisplayName(doc), "Alpha");

    std::vector<std::size_t> offered;
    SysexChoice choice;
    choice.choose = [&](const std::vector<SysexMessage>& messages) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < messages.size(); ++i)
            if (messages[i].isFSeq())
                offered.push_back(i);
        return offered.back();
    };
    result = FSeqLoadSysexBytes(doc, file.data(), file.size(), "bank.syx", choice);
    ASSERT_TRUE(result);
    EXPECT_EQ(offered, (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(result.message, 3u);
    EXPECT_EQ(FSeqDisplayName(doc), "Beta");
    EXPECT_EQ(FSeqFrameCount(doc), 128);
    EXPECT_EQ(doc.Dump[kPosAddressLow], 2);
    Bytes again(b.size());
    FSeqToSysex(doc, again.data());
    EXPECT_EQ(again, b);

    // Choosing none leaves the document as it was and says nothing.
    const TFSeq before = doc;
    choice.choose = [](const std::vector<SysexMessage>&) { return std::optional<std::size_t>(); };
    result = FSeqLoadSysexBytes(doc, file.data(), file.size(), "bank.syx", choice);
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.declined);
    EXPECT_TRUE(result.refusal.empty());
    EXPECT_EQ(doc, before);

    // Only other messages: refused as before.
    const Bytes others = Join({DefaultPerformanceDump(), RobotVoiceDump()});
    result = FSeqLoadSysexBytes(doc, others.data(), others.size(), "voices.syx", choice);
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.refusal.empty());
    EXPECT_EQ(doc, before);
}

TEST(SysexMessages, DamagedDumpOpensOnlyAfterTheWarningIsAccepted)
{
    Bytes bad = Dump("Gamma", 1);
    bad[300] ^= 0x04;
    std::vector<std::string> warnings;
    bool accept = false;
    SysexChoice choice;
    choice.acceptDamage = [&](const std::string& text) {
        warnings.push_back(text);
        return accept;
    };
    TFSeq doc = test::TemplateFSeq();
    const TFSeq before = doc;
    auto result = FSeqLoadSysexBytes(doc, bad.data(), bad.size(), "gamma.syx", choice);
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.declined);
    EXPECT_EQ(doc, before);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "FSeq \"Gamma\" in \"gamma.syx\": the checksum does not match: the file may be damaged.");

    accept = true;
    result = FSeqLoadSysexBytes(doc, bad.data(), bad.size(), "gamma.syx", choice);
    EXPECT_TRUE(result);
    EXPECT_EQ(FSeqDisplayName(doc), "Gamma");
    EXPECT_EQ(warnings.size(), 2u);

    // A whole dump asks nothing.
    const Bytes good = Dump("Good", 0);
    EXPECT_TRUE(FSeqLoadSysexBytes(doc, good.data(), good.size(), "good.syx", choice));
    EXPECT_EQ(warnings.size(), 2u);

    // A dump broken off by another message cannot be read at all.
    const Bytes broken = Join({Bytes(good.begin(), good.begin() + 3000), kParameterChange});
    EXPECT_THROW(FSeqLoadSysexBytes(doc, broken.data(), broken.size(), "broken.syx", choice), Error);
}

TEST(SysexMessages, FileCapFitsABankAndRefusesAHugeFileAtOnce)
{
    test::TempDir dir;
    Bytes bank;
    for (int i = 0; i < 6 * 26; ++i) {
        const Bytes d = Dump("Bank", 3, static_cast<std::uint8_t>(i % 6), kAddressInternal);
        bank.insert(bank.end(), d.begin(), d.end());
    }
    ASSERT_GT(bank.size(), 3u << 20);
    WriteFileAtomic(dir / "bank.syx", bank);
    TFSeq doc = test::TemplateFSeq();
    EXPECT_TRUE(FSeqLoadSysex(doc, dir / "bank.syx"));

    // A sparse file of 2 GiB: refused by its length, without reading it.
    const auto huge = dir / "huge.syx";
    {
        std::FILE* f = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputc(0xF0, f);
        std::fseek(f, (2L << 30) - 1, SEEK_SET);
        std::fputc(0xF7, f);
        std::fclose(f);
    }
    try {
        FSeqLoadSysex(doc, huge);
        FAIL() << "a 2 GiB file was read";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("longer than"), std::string::npos) << e.what();
    }
}
