/*
 * Stands in for the desktop by installing itself as the current workspace and turning each request
 * into an entry in one ordered list. Requests are recorded before they are answered, so a refused
 * one is listed too.
 */
#include "RecordingWorkspace.h"

#include <QStringList>

RecordingWorkspace::RecordingWorkspace()
    : m_previous(&Workspace::instance())
{
    // m_previous must be read before this call; afterwards it would point at this object.
    Workspace::setInstance(this);
}

RecordingWorkspace::~RecordingWorkspace()
{
    // A workspace installed later and still in place is left there, not displaced by m_previous.
    if (&Workspace::instance() == this)
        Workspace::setInstance(m_previous);
}

bool RecordingWorkspace::recorded(const char *operation, const QString &argument)
{
    m_calls.append(Call{QString::fromLatin1(operation), argument});
    return true;
}

bool RecordingWorkspace::openURL(const QUrl &url)
{
    m_urls.append(url);
    return recorded("openURL", url.toString());
}

bool RecordingWorkspace::openFile(const QString &path)
{
    return recorded("openFile", path);
}

bool RecordingWorkspace::revealFile(const QString &path)
{
    recorded("revealFile", path);
    return revealsFiles;
}

bool RecordingWorkspace::openFolder(const QString &path)
{
    recorded("openFolder", path);
    return opensFolders;
}

QString RecordingWorkspace::findApplication(const QString &identifier)
{
    recorded("findApplication", identifier);
    return applicationPath;
}

bool RecordingWorkspace::openApplication(const QString &path)
{
    return recorded("openApplication", path);
}

QStringList RecordingWorkspace::arguments(const QString &operation) const
{
    QStringList found;
    for (const auto &call : m_calls) {
        if (call.operation == operation)
            found.append(call.argument);
    }
    return found;
}

QStringList RecordingWorkspace::lines() const
{
    QStringList all;
    // An empty argument still leaves the space: findApplication("") gives "findApplication ".
    for (const auto &call : m_calls)
        all.append(call.operation + QLatin1Char(' ') + call.argument);
    return all;
}

QStringList RecordingWorkspace::folders() const
{
    QStringList found;
    for (const auto &call : m_calls) {
        if (call.operation == QLatin1String("openFolder") || call.operation == QLatin1String("revealFile"))
            found.append(call.argument);
    }
    return found;
}

void RecordingWorkspace::clear()
{
    // Both lists go together, or urls() would give addresses whose calls are gone; the answers a
    // test has set stay.
    m_calls.clear();
    m_urls.clear();
}
