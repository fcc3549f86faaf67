#pragma once

#include "platform/Notifier.h"

#include <QDBusConnection>
#include <QObject>

// This desktop's notifications: org.freedesktop.Notifications on the session bus. The call is sent
// without waiting for its answer; a desktop without the service loses the notice and nothing else.
// A click on the last notice (its default action) is handed on, with the activation token the
// desktop gave for it, if any.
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
    // The user clicked the last notice; token: the desktop's for bringing the window forward.
    void defaultActionInvoked(const QString &token);

private Q_SLOTS:
    void tokenGiven(uint id, const QString &token);
    void actionInvoked(uint id, const QString &action);

private:
    QDBusConnection m_bus;
    uint m_lastID = 0;
    QString m_token;
};
