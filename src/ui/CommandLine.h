#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The office's own flags, --help and --version: answered on standard output before anything of the
// desktop is touched (no window, no hand-off to a running office, no capture). Every other argument
// is left to the rest of the start-up as it was given: the demonstration's and the capture's, an
// axwright: URL, and any argument the office does not know.
class CommandLine
{
public:
    enum class Request { Run, Help, Version };

    // What the launch asks for; arguments start with the program's path.
    [[nodiscard]] static Request requestIn(const QStringList &arguments);
    [[nodiscard]] static QString helpText();
    [[nodiscard]] static QString versionText();

    // Called first in main(): when the launch only asked for help or the version, prints it and gives
    // the exit status; otherwise none, and nothing has happened.
    [[nodiscard]] static std::optional<int> answer(int argc, char **argv);
};
