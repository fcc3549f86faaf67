#include "update/UpdateStamp.h"

#include "update/UpdateLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <algorithm>

namespace {

const auto stampKey = QStringLiteral("lastUpdateCheck");

QString stateFolder()
{
    // Only an absolute $XDG_STATE_HOME counts; a relative one is to be ignored.
    const auto configured = qEnvironmentVariable("XDG_STATE_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.local/state");
}

QSettings stateFile()
{
    return QSettings(UpdateStamp::filePath(), QSettings::IniFormat);
}

void store(QSettings &state, double seconds)
{
    state.setValue(stampKey, seconds);
    state.sync();
    if (state.status() != QSettings::NoError)
        qCWarning(lcUpdate, "The time of the update check could not be kept in %s; the next start asks again.",
                  qUtf8Printable(state.fileName()));
}

} // namespace

QString UpdateStamp::filePath()
{
    return QDir(stateFolder()).filePath(QCoreApplication::organizationName() + QLatin1Char('/')
                                        + QCoreApplication::applicationName() + QStringLiteral("/state.ini"));
}

double UpdateStamp::read()
{
    if (const auto taken = takeOverOldStamp())
        return *taken;
    return stateFile().value(stampKey, 0.0).toDouble();
}

void UpdateStamp::write(double seconds)
{
    auto state = stateFile();
    store(state, seconds);
}

void UpdateStamp::clear()
{
    QSettings preferences;
    preferences.remove(stampKey);
    auto state = stateFile();
    state.remove(stampKey);
}

std::optional<double> UpdateStamp::takeOverOldStamp()
{
    QSettings preferences;
    if (!preferences.contains(stampKey))
        return std::nullopt;
    const double old = preferences.value(stampKey, 0.0).toDouble();
    auto state = stateFile();
    // Both places hold a stamp when an older office ran after this one: the later check counts.
    const double kept = state.contains(stampKey) ? std::max(old, state.value(stampKey, 0.0).toDouble()) : old;
    store(state, kept);
    // Removed only once kept, so a state folder that cannot be written loses nothing.
    if (state.status() == QSettings::NoError)
        preferences.remove(stampKey);
    return kept;
}
