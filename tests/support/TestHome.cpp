/*
 * Moves the process into a temporary home by making its folders, then setting the environment
 * variables and application names that Qt derives its paths from. These settings are process-wide
 * and reach programs started later, while environmentAt() builds a separate environment and leaves
 * this process's own unchanged.
 */
#include "TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

TestHome::TestHome(Documents documents)
{
    const auto home = m_dir.path();
    for (const auto *sub : {"/.config", "/.local/share", "/.local/state", "/.cache"})
        QDir().mkpath(home + QLatin1String(sub));
    if (documents == Documents::Made)
        QDir().mkpath(this->documents());
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    // Set even when the folder was not made, so with Absent the path is known but nothing exists
    // there.
    qputenv("XDG_DOCUMENTS_DIR", this->documents().toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Cantorex"));
    QCoreApplication::setApplicationName(QStringLiteral("Axwright"));
}

QString TestHome::settingsPath()
{
    // The path follows from the names and folders set in the constructor, so a TestHome must exist
    // first.
    return QSettings().fileName();
}

QString TestHome::useLibrary(const QString &name) const
{
    const auto path = filePath(name);
    qputenv("AXWRIGHT_MUSIC_LIBRARY", path.toUtf8());
    return path;
}

QProcessEnvironment TestHome::environmentAt(const QString &home)
{
    // Only the home itself is made; the folders below it are merely named.
    QDir().mkpath(home);
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("AXWRIGHT_COURT_URL"), QStringLiteral("http://127.0.0.1:9"));
    environment.insert(QStringLiteral("AXWRIGHT_MUSIC_LIBRARY"), home + QStringLiteral("/library.sqlite"));
    return environment;
}

void TestHome::closeCourt()
{
    // Replaces any earlier value, so a test with its own court must set the variable after this
    // call.
    qputenv("AXWRIGHT_COURT_URL", "http://127.0.0.1:9");
}
