#pragma once

#include <QDBusConnection>
#include <QString>

// The office's entry in the desktop's task manager or dock: a run's progress and the number of
// sentences still to carry out, told as com.canonical.Unity.LauncherEntry's Update signal, which
// the desktop's task managers and docks read.
class LauncherEntry
{
public:
    explicit LauncherEntry(QDBusConnection bus = QDBusConnection::sessionBus());

    // The entry the signal speaks of: the office's desktop entry.
    [[nodiscard]] static QString appURI();
    [[nodiscard]] static QString objectPath();
    [[nodiscard]] static QString interfaceName();

    // progress from 0 to 1; count: the badge's number.
    void show(double progress, qint64 count);
    // Neither progress nor count shown; said once, whatever was shown before.
    void clear();
    [[nodiscard]] bool shown() const { return m_shown; }

private:
    void send(const QVariantMap &properties);

    QDBusConnection m_bus;
    bool m_shown = false;
};
