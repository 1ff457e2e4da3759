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
