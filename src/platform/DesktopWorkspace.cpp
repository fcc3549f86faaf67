/*
 * Hands URLs, files, folders and applications to the desktop and reports whether the handover
 * worked. Opening goes through QDesktopServices, revealing through a D-Bus call, and starting an
 * application through a detached process. Failures are logged and returned as false. The path from
 * findApplication can go straight to openApplication, which refuses the empty one that stands for
 * not found.
 */
#include "platform/DesktopWorkspace.h"

#include "platform/PlatformLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
const auto fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
}

bool DesktopWorkspace::openURL(const QUrl &url)
{
    // The log line below leaves out the user name and password a URL may carry.
    const bool opened = url.isValid() && QDesktopServices::openUrl(url);
    if (!opened)
        qCWarning(lcPlatform, "The desktop did not open %s.",
                  qUtf8Printable(url.toDisplayString(QUrl::RemoveUserInfo)));
    return opened;
}

bool DesktopWorkspace::openFile(const QString &path)
{
    const bool opened = QFileInfo::exists(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        qCWarning(lcPlatform, "The desktop did not open the file %s.", qUtf8Printable(path));
    return opened;
}

bool DesktopWorkspace::revealFile(const QString &path)
{
    auto bus = QDBusConnection::sessionBus();
    // The order matters: interface() is null without a connection, so it is tested before it is
    // used. A file manager that is not running counts as absent, even if the bus could start it.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(fileManagerService)) {
        qCInfo(lcPlatform, "No file manager answers on the session bus to reveal %s.", qUtf8Printable(path));
        return false;
    }
    auto call = QDBusMessage::createMethodCall(fileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                               fileManagerService, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // True means that the message was sent; no answer is awaited, so a refusal by the file manager
    // goes unseen.
    return bus.send(call);
}

bool DesktopWorkspace::openFolder(const QString &path)
{
    const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        qCWarning(lcPlatform, "The desktop did not open the folder %s.", qUtf8Printable(path));
    return opened;
}

QString DesktopWorkspace::findApplication(const QString &identifier)
{
    // A desktop application is found by its executable name on the PATH.
    return QStandardPaths::findExecutable(identifier);
}

bool DesktopWorkspace::openApplication(const QString &path)
{
    // Detached, the application lives on after this program ends.
    const bool started = !path.isEmpty() && QProcess::startDetached(path, {});
    if (!started)
        qCWarning(lcPlatform, "The application %s could not be started.", qUtf8Printable(path));
    return started;
}
