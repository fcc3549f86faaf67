#include "music/standin/LibraryTool.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

// axwright-music: creates and edits the stand-in Music library.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return LibraryTool::run(QCoreApplication::arguments().mid(1), out, err);
}
