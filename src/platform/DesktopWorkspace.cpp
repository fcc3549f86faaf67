/*
 * Passes requests to open things on to the desktop and reports each outcome as a bool, logging the
 * refusals. URLs and files go through QDesktopServices after a cheap check. Revealing a file needs
 * a file manager on the session bus, while opening a folder tries the bus first and falls back to
 * the default handler. No state is kept between calls, so the bus is looked up anew each time.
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
    // An invalid URL is never handed to the desktop. The log line below leaves out any user name
    // and password the URL carries.
    const bool opened = url.isValid() && QDesktopServices::openUrl(url);
    if (!opened)
        qCWarning(lcPlatform, "The desktop did not open %s.",
                  qUtf8Printable(url.toDisplayString(QUrl::RemoveUserInfo)));
    return opened;
}

bool DesktopWorkspace::openFile(const QString &path)
{
    // The existence check comes first, so a missing path fails here without a handler being
    // started.
    const bool opened = QFileInfo::exists(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        qCWarning(lcPlatform, "The desktop did not open the file %s.", qUtf8Printable(path));
    return opened;
}

bool DesktopWorkspace::revealFile(const QString &path)
{
    auto bus = QDBusConnection::sessionBus();
    // The name must have an owner at this moment; otherwise nothing is sent and the caller gets
    // false.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(fileManagerService)) {
        qCInfo(lcPlatform, "No file manager answers on the session bus to reveal %s.", qUtf8Printable(path));
        return false;
    }
    auto call = QDBusMessage::createMethodCall(fileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                               fileManagerService, QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs, not plain paths, and a startup identifier, left empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // True means the message was queued, not that a window appeared: no reply is awaited.
    return bus.send(call);
}

namespace {

// The desktop's file manager, where one answers on the session bus, shows the folder itself.
bool showFolderOnTheBus(const QString &path)
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(fileManagerService))
        return false;
    auto call = QDBusMessage::createMethodCall(fileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                               fileManagerService, QStringLiteral("ShowFolders"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    return bus.send(call);
}

// Whether the desktop names a program for folders: without one, xdg-open starts and opens nothing.
bool aProgramOpensFolders()
{
    // Blocks the caller while xdg-mime runs. Only an empty answer from it counts as no; a missing
    // tool, a failed start or a timeout all count as yes.
    const auto mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (mime.isEmpty())
        return true; // nothing to ask: the opener is left to try
    QProcess query;
    query.start(mime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("inode/directory")});
    if (!query.waitForFinished(5000)) {
        // After five seconds the query is killed and waited for, so the process has ended before
        // its QProcess is destroyed.
        query.kill();
        query.waitForFinished();
        return true;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

bool DesktopWorkspace::openFolder(const QString &path)
{
    if (showFolderOnTheBus(path))
        return true;
    // Reached only when the bus took no message.
    const bool opened = aProgramOpensFolders() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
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
    // The program runs detached, so it outlives the office; true says only that it started.
    const bool started = !path.isEmpty() && QProcess::startDetached(path, {});
    if (!started)
        qCWarning(lcPlatform, "The application %s could not be started.", qUtf8Printable(path));
    return started;
}
