#pragma once

#include <QStringList>
#include <QTextStream>

// The commands of axwright-music, which creates and edits the stand-in library. A command that
// is refused leaves the library as it was.
class LibraryTool
{
public:
    enum ExitStatus { Success = 0, Refused = 1, BadUsage = 2 };

    // Runs one command line (without the program's name) and gives the exit status.
    static int run(const QStringList &arguments, QTextStream &out, QTextStream &err);
    [[nodiscard]] static QString usage();
};
