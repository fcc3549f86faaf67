#pragma once

#include "platform/Notifier.h"

#include <QDBusConnection>
#include <QObject>

// This desktop's notifications: org.freedesktop.Notifications on the session bus. The call is sent
// without waiting for its answer; a desktop without the service loses the notice and nothing else.
class DesktopNotifier final : public QObject, public Notifier
{
    Q_OBJECT

public:
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void notify(const QString &summary, const QString &body) override;

    // The desktop's number of the last notice shown, 0 before any.
    [[nodiscard]] uint lastID() const { return m_lastID; }

Q_SIGNALS:
    // The desktop answered a notice: with its number, or 0 when it refused or was not there.
    void answered(uint id);

private:
    QDBusConnection m_bus;
    uint m_lastID = 0;
};
