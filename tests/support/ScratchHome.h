#pragma once

#include <QLatin1String>
#include <QTemporaryDir>

// A throwaway home for everything the office writes, kept for the whole run of one test program.
inline QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// HOME and each XDG folder a folder of its own in the scratch folder, named after its variable.
// Call before the application object.
inline void useScratchFolders()
{
    const auto root = scratch().path();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, (root + QLatin1Char('/') + QLatin1String(name)).toUtf8());
}
