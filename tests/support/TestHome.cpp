#include "TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

TestHome::TestHome()
{
    const auto home = m_dir.path();
    for (const auto *sub : {"/.config", "/.local/share", "/.local/state", "/.cache", "/Documents"})
        QDir().mkpath(home + QLatin1String(sub));
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home + QStringLiteral("/Documents")).toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Cantorex"));
    QCoreApplication::setApplicationName(QStringLiteral("Axwright"));
}

QString TestHome::settingsPath()
{
    return QSettings().fileName();
}
