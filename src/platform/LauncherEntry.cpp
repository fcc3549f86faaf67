/*
 * Broadcasts progress and a badge count to docks as a D-Bus signal, with no reply expected. Both
 * show() and clear() build a property map and pass it to send(), and m_shown remembers whether
 * there is anything to take back.
 */
#include "platform/LauncherEntry.h"

#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>

LauncherEntry::LauncherEntry(QDBusConnection bus) : m_bus(std::move(bus)) {}

QString LauncherEntry::appURI()
{
    return QStringLiteral("application://app.cantorex.Axwright.desktop");
}

QString LauncherEntry::objectPath()
{
    return QStringLiteral("/app/cantorex/Axwright/LauncherEntry");
}

QString LauncherEntry::interfaceName()
{
    return QStringLiteral("com.canonical.Unity.LauncherEntry");
}

void LauncherEntry::show(double progress, qint64 count)
{
    m_shown = true;
    // Progress is held within range, so 1.2 goes out as 1.0. A count of 0 hides the badge while
    // the progress bar stays visible.
    send({{QStringLiteral("progress"), std::clamp(progress, 0.0, 1.0)},
          {QStringLiteral("progress-visible"), true},
          {QStringLiteral("count"), count},
          {QStringLiteral("count-visible"), count > 0}});
}

void LauncherEntry::clear()
{
    // Without an earlier show(), or on a second clear() in a row, no signal is sent.
    if (!m_shown)
        return;
    m_shown = false;
    send({{QStringLiteral("progress-visible"), false}, {QStringLiteral("count-visible"), false}});
}

void LauncherEntry::send(const QVariantMap &properties)
{
    // A desktop with no dock listening loses the signal and nothing else.
    auto signal = QDBusMessage::createSignal(objectPath(), interfaceName(), QStringLiteral("Update"));
    signal << appURI() << properties;
    m_bus.send(signal);
}
