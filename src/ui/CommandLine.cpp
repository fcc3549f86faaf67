#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

const auto helpAllName = QStringLiteral("help-all");

const char *description =
    "The Axwright: the desktop office of executions of the Cantorex court.\n"
    "It reads the playlist \"The Block\", lets you mark the subjects to delete and, after the\n"
    "ceremony, deletes them one verified track at a time.\n"
    "\n"
    "  -AxwrightDemo                 Opens the demonstration: invented subjects, no power over\n"
    "                                Music, the rolls or the court.\n"
    "  -AxwrightShotScene <scene>    With -AxwrightDemo: the scene to prepare (frontispiece,\n"
    "                                roster, executing or aftermath).\n"
    "  -AxwrightShot <file>          With -AxwrightDemo: writes that scene to a PNG file and exits.";

// The demonstration's and the capture's arguments start with one dash and are whole words: read as
// a run of one-letter flags, "-AxwrightDemo" would hold an "h" and ask for help.
struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption help;
    QCommandLineOption version;

    Parser() : help(parser.addHelpOption()), version(parser.addVersionOption())
    {
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(QString::fromUtf8(description));
        parser.addPositionalArgument(QStringLiteral("url"),
                                     QStringLiteral("An axwright: link; a running office comes forward and takes it."),
                                     QStringLiteral("[url]"));
    }
};

void print(const QString &text)
{
    const auto bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

CommandLine::Request CommandLine::requestIn(const QStringList &arguments)
{
    Parser line;
    // Unknown arguments are no error here: they belong to the rest of the start-up.
    line.parser.parse(arguments);
    if (line.parser.isSet(line.help) || line.parser.isSet(helpAllName))
        return Request::Help;
    if (line.parser.isSet(line.version))
        return Request::Version;
    return Request::Run;
}

QString CommandLine::helpText()
{
    Parser line;
    return line.parser.helpText();
}

QString CommandLine::versionText()
{
    return QStringLiteral("The Axwright %1\n").arg(QStringLiteral(AXWRIGHT_VERSION));
}

std::optional<int> CommandLine::answer(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto request = requestIn(arguments);
    if (request == Request::Run)
        return std::nullopt;
    // A core application only, for the usage line's program name: no display is needed to answer.
    QCoreApplication app(argc, argv);
    print(request == Request::Help ? helpText() : versionText());
    return 0;
}
