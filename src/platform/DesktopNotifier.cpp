#include "platform/DesktopNotifier.h"

#include "platform/PlatformLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>
#include <utility>

namespace {

const auto service = QStringLiteral("org.freedesktop.Notifications");
const auto path = QStringLiteral("/org/freedesktop/Notifications");
const auto appID = QStringLiteral("app.cantorex.Axwright");
// The server's own default time before a notice goes.
constexpr int serverDefaultTimeout = -1;
constexpr uchar normalUrgency = 1;
// A click on the notice itself; its label is what servers that show actions as buttons write on it.
const auto defaultAction = QStringLiteral("default");

} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    m_bus.connect(service, path, service, QStringLiteral("ActivationToken"), this, SLOT(tokenGiven(uint,QString)));
    m_bus.connect(service, path, service, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint,QString)));
}

void DesktopNotifier::tokenGiven(uint id, const QString &token)
{
    // The server sends the token just before the action it belongs to.
    if (id != 0 && id == m_lastID)
        m_token = token;
}

void DesktopNotifier::actionInvoked(uint id, const QString &action)
{
    if (id == 0 || id != m_lastID || action != defaultAction)
        return;
    Q_EMIT defaultActionInvoked(std::exchange(m_token, QString()));
}

void DesktopNotifier::notify(const QString &summary, const QString &body)
{
    auto call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), appID},
                            {QStringLiteral("urgency"), QVariant::fromValue(normalUrgency)}};
    const auto name = QGuiApplication::applicationDisplayName();
    // Replacing the last notice: a second run's verdict is not stacked under the first one's.
    const QStringList actions{defaultAction, QStringLiteral("Show the Office")};
    call << name << m_lastID << appID << summary << body << actions << hints << serverDefaultTimeout;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError()) {
            qCInfo(lcPlatform, "The desktop showed no notification: %s", qUtf8Printable(reply.error().message()));
            Q_EMIT answered(0);
            return;
        }
        m_lastID = reply.value();
        Q_EMIT answered(m_lastID);
    });
}
