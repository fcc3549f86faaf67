/*
 * Sends desktop notices over D-Bus and remembers the number the desktop gave the last one. notify
 * returns once the call is sent; the answer comes later through the event loop, updates m_lastID
 * and is passed on by the answered signal.
 */
#include "platform/DesktopNotifier.h"

#include "platform/PlatformLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>

namespace {

const auto service = QStringLiteral("org.freedesktop.Notifications");
const auto path = QStringLiteral("/org/freedesktop/Notifications");
const auto appID = QStringLiteral("app.cantorex.Axwright");
// The server's own default time before a notice goes.
constexpr int serverDefaultTimeout = -1;
// The type matters: the urgency hint goes over D-Bus as a byte, which a plain int would not.
constexpr uchar normalUrgency = 1;

} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

void DesktopNotifier::notify(const QString &summary, const QString &body)
{
    auto call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), appID},
                            {QStringLiteral("urgency"), QVariant::fromValue(normalUrgency)}};
    const auto name = QGuiApplication::applicationDisplayName();
    // Replacing the last notice: a second run's verdict is not stacked under the first one's.
    call << name << m_lastID << appID << summary << body << QStringList() << hints << serverDefaultTimeout;
    // Being a child of the notifier, the watcher goes with it if no answer has come by then.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        // Deletion is deferred, since the watcher is still emitting its signal here.
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError()) {
            // m_lastID is left as it was, so the next notice still names the last one shown.
            qCInfo(lcPlatform, "The desktop showed no notification: %s", qUtf8Printable(reply.error().message()));
            Q_EMIT answered(0);
            return;
        }
        m_lastID = reply.value();
        Q_EMIT answered(m_lastID);
    });
}
