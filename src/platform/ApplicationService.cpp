/*
 * Makes one process on the session bus the owner of the application's name, and lets a later
 * launch hand its work to that owner. A launch calls claim(); when the name is taken, callOwner()
 * can send Activate or Open to the process that has it. There the calls arrive at the slots at the
 * end, which check their arguments and pass them on as signals. The platform data travels along,
 * so that the owner can read the launch's activation token from it.
 */
#include "platform/ApplicationService.h"

#include "platform/PlatformLog.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

namespace {

const auto startupKey = QStringLiteral("desktop-startup-id");
const auto tokenKey = QStringLiteral("activation-token");

} // namespace

QString ApplicationService::serviceName()
{
    return QStringLiteral("app.cantorex.Axwright");
}

QString ApplicationService::objectPath()
{
    return QStringLiteral("/app/cantorex/Axwright");
}

QString ApplicationService::interfaceName()
{
    return QStringLiteral("org.freedesktop.Application");
}

ApplicationService::ApplicationService(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

// Undoes claim() in reverse: the name goes first, so that no call reaches a name whose object is
// already gone.
ApplicationService::~ApplicationService()
{
    if (m_owned)
        m_bus.unregisterService(serviceName());
    if (m_exported)
        m_bus.unregisterObject(objectPath());
}

// Can be called again: an owned name returns at once, and an object exported by an earlier attempt
// that found the name taken is not exported twice.
ApplicationService::Claim ApplicationService::claim()
{
    if (m_owned)
        return Claim::Owned;
    if (!m_bus.isConnected() || !m_bus.interface())
        return Claim::NoBus;
    // Exported before the name is taken, so that a call the bus delivers the moment the name is ours
    // finds the interface.
    if (!m_exported)
        m_exported = m_bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);
    if (!m_exported)
        return Claim::NoBus;
    // Without queueing, a name held elsewhere is refused at once instead of falling to this
    // process later, unnoticed. Without replacement, an owner keeps it until it lets go.
    const auto reply = m_bus.interface()->registerService(serviceName(), QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        qCWarning(lcPlatform, "The name %s could not be asked for on the session bus: %s", qUtf8Printable(serviceName()),
                  qUtf8Printable(reply.error().message()));
        return Claim::NoBus;
    }
    m_owned = reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return m_owned ? Claim::Owned : Claim::Taken;
}

ApplicationService::Call ApplicationService::callOwner(QDBusConnection bus, const QList<QUrl> &urls,
                                                       const QVariantMap &platformData, int timeoutMs, QString *message)
{
    QDBusMessage call;
    if (urls.isEmpty()) {
        call = QDBusMessage::createMethodCall(serviceName(), objectPath(), interfaceName(), QStringLiteral("Activate"));
        call << platformData;
    } else {
        QStringList uris;
        // Sent percent-encoded, so a space travels as %20 and passes the strict parsing in Open().
        for (const auto &url : urls)
            uris << QString::fromUtf8(url.toEncoded());
        call = QDBusMessage::createMethodCall(serviceName(), objectPath(), interfaceName(), QStringLiteral("Open"));
        call << uris << platformData;
    }
    // Nobody is started for this call: a launch that finds the name free takes it itself.
    call.setAutoStartService(false);
    // Blocks the calling thread for at most timeoutMs; running out of time ends as NoAnswer below,
    // with the error's text in message.
    const auto reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return Call::Answered;
    const auto error = QDBusError(reply);
    // Either error means that nobody holds the name, so message is left untouched.
    if (error.type() == QDBusError::ServiceUnknown || reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return Call::NoOwner;
    if (message)
        *message = error.message();
    return Call::NoAnswer;
}

QVariantMap ApplicationService::launchPlatformData()
{
    QVariantMap data;
    if (const auto startup = qEnvironmentVariable("DESKTOP_STARTUP_ID"); !startup.isEmpty())
        data.insert(startupKey, startup);
    if (const auto token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
        data.insert(tokenKey, token);
    return data;
}

QString ApplicationService::activationToken(const QVariantMap &platformData)
{
    const auto token = platformData.value(tokenKey).toString();
    // The activation token wins; the startup ID serves only when the token is missing or empty.
    return token.isEmpty() ? platformData.value(startupKey).toString() : token;
}

void ApplicationService::Activate(const QVariantMap &platformData)
{
    Q_EMIT activated(platformData);
}

void ApplicationService::Open(const QStringList &uris, const QVariantMap &platformData)
{
    QList<QUrl> urls;
    for (const auto &uri : uris) {
        const QUrl url(uri, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            urls << url;
    }
    Q_EMIT opened(urls, platformData);
}

void ApplicationService::ActivateAction(const QString &actionName, const QVariantList &, const QVariantMap &platformData)
{
    if (!m_actions.contains(actionName)) {
        // An error reply needs a bus message to answer; a direct call from within the process has
        // none and just returns.
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("The Axwright has no action named \"%1\".").arg(actionName));
        return;
    }
    Q_EMIT actionActivated(actionName, platformData);
}
