#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

// The office's name on the session bus and its org.freedesktop.Application: the desktop's way to
// start an application, bring it forward and hand it links. The first launch owns the name; a later
// one, or the desktop itself, calls the owner instead of running beside it.
class ApplicationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // How a claim on the name came out.
    enum class Claim { Owned, Taken, NoBus };
    // How a call to the office that owns the name came out.
    enum class Call { Answered, NoOwner, NoAnswer };

    [[nodiscard]] static QString serviceName();
    [[nodiscard]] static QString objectPath();
    [[nodiscard]] static QString interfaceName();

    explicit ApplicationService(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~ApplicationService() override;

    // The actions ActivateAction knows; any other is refused.
    void setActions(const QStringList &actions) { m_actions = actions; }
    // Exports the interface and takes the name, never queueing for it.
    [[nodiscard]] Claim claim();
    [[nodiscard]] bool owns() const { return m_owned; }

    // Asks the owner of the name to come forward (Activate) or to take a link (Open), waiting at most
    // timeoutMs for its answer; message says what went wrong when it did not answer.
    [[nodiscard]] static Call callOwner(QDBusConnection bus, const QList<QUrl> &urls, const QVariantMap &platformData,
                                        int timeoutMs, QString *message = nullptr);
    // What this launch was given by whoever started it, as the desktop hands it on: its startup
    // identifier and its activation token.
    [[nodiscard]] static QVariantMap launchPlatformData();
    // The token the desktop gave for bringing a window forward, if any.
    [[nodiscard]] static QString activationToken(const QVariantMap &platformData);

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);
    Q_SCRIPTABLE void Open(const QStringList &uris, const QVariantMap &platformData);
    Q_SCRIPTABLE void ActivateAction(const QString &actionName, const QVariantList &parameter,
                                     const QVariantMap &platformData);

Q_SIGNALS:
    void activated(const QVariantMap &platformData);
    // Only the well-formed links of the call, in its order.
    void opened(const QList<QUrl> &urls, const QVariantMap &platformData);
    void actionActivated(const QString &actionName, const QVariantMap &platformData);

private:
    QDBusConnection m_bus;
    QStringList m_actions;
    bool m_exported = false;
    bool m_owned = false;
};
