#include "app/command_line.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace vocalith {
namespace {

// Options the toolkit reads itself (QApplication takes them out of the
// arguments later); known here so they do not count as wrong.
constexpr const char* kToolkitOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "style", "stylesheet", "session", "display", "geometry", "title", "name", "qmljsdebugger",
};
constexpr const char* kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

}  // namespace

std::optional<int> HandleCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // Qt's own options are written with one dash (-style fusion); ours take two.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        "Vocalith edits the formant sequences (FSeq) of the Yamaha FS1R synthesizer: it\n"
        "draws their pitch, voiced and unvoiced curves, makes them from recordings, and\n"
        "sends them to the synthesizer over MIDI.");
    const QCommandLineOption help({"h", "help"}, "Print this help and exit.");
    const QCommandLineOption version({"v", "version"}, "Print the version and exit.");
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : kToolkitOptionsWithValue) {
        QCommandLineOption o(QString::fromLatin1(name), QString(), "value");
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    for (const char* name : kToolkitFlags) {
        QCommandLineOption o(QString::fromLatin1(name));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    parser.addPositionalArgument("file",
                                 "A file to open as File > Open does: an FSeq dump (.syx), a text dump, a "
                                 "tracker module, an analysis or a recording to import. Put -- before a "
                                 "name that starts with -.",
                                 "[file]");

    const QString usageHint = "Try 'vocalith --help' for more information.\n";
    if (!parser.parse(arguments)) {
        Print(stderr, "vocalith: " + parser.errorText() + "\n" + usageHint);
        return 2;
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // The parser names the program by its path; the manual and the
        // desktop know it by its name.
        const int usageEnd = text.indexOf('\n');
        text.replace(0, usageEnd, "Usage: vocalith [options] [file]");
        Print(stdout, text);
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, QString("vocalith ") + VOCALITH_VERSION + "\n");
        return 0;
    }
    if (parser.positionalArguments().size() > 1) {
        Print(stderr, "vocalith: one file at most, not " + QString::number(parser.positionalArguments().size()) +
                          "\n" + usageHint);
        return 2;
    }
    return std::nullopt;
}

}  // namespace vocalith
