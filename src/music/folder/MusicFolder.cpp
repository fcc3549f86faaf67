#include "music/folder/MusicFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The canonical form of a path that may not exist: its nearest existing folder resolved, the
// rest kept as written.
QString canonicalOf(const QString &cleaned)
{
    const QFileInfo info(cleaned);
    if (info.exists())
        return info.canonicalFilePath();
    const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return cleaned;
    const QString parent = canonicalOf(cleaned.left(slash));
    return parent + cleaned.mid(slash);
}

} // namespace

MusicFolder::MusicFolder(const QString &root) : m_root(root)
{
    m_canonical = canonicalOf(QDir::cleanPath(QDir(root).absolutePath()));
}

bool MusicFolder::isReadable() const
{
    // Tried rather than judged from the modes: reaching "folder/." takes the right to search it,
    // opening it the right to list it, whoever the office runs as.
    const int descriptor = ::open(QFile::encodeName(m_canonical + QStringLiteral("/.")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

std::optional<QString> MusicFolder::blockPath() const
{
    const QDir folder(m_canonical);
    for (const char *name : blockFileNames) {
        const QString path = folder.filePath(QLatin1String(name));
        if (QFileInfo(path).isFile())
            return path;
    }
    // Music finds The Block by a name compared ignoring case; so does the folder.
    const QStringList present = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const char *name : blockFileNames) {
        for (const QString &file : present) {
            if (file.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return folder.filePath(file);
        }
    }
    return std::nullopt;
}

MusicFolder::Track MusicFolder::resolve(const QString &playlistFolder, const QString &location) const
{
    Track track;
    QString path;
    const bool isURL = location.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
    if (isURL) {
        const QUrl url(location);
        const QString host = url.host();
        // "file://localhost/…" is this machine's file; a file of any other host is not ours.
        if (url.isLocalFile() && (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0))
            path = url.path();
    } else if (!location.contains(QLatin1String("://"))) {
        path = QDir::isAbsolutePath(location) ? location : playlistFolder + QLatin1Char('/') + location;
    }
    const QString named = isURL ? QUrl(location).fileName() : location;
    track.fileName = named.mid(std::max(named.lastIndexOf(QLatin1Char('/')), isURL ? -1 : named.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (path.isEmpty()) {
        // A stream or another machine's file: listed, never a file of this folder.
        track.persistentID = persistentIDOf(location);
        return track;
    }
    // The system's own resolution where the file is there (a ".." after a symlink leads where the
    // link leads), a lexical one where it is not.
    auto existing = canonicalOfExisting(path);
    if (!existing) {
        // As players find it: a backslash is a separator, and a name in another composition or
        // another case is the one file that fits.
        if (!isURL && path.contains(QLatin1Char('\\'))) {
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            existing = canonicalOfExisting(path);
        }
        if (!existing) {
            if (const auto found = m_lookup.find(path))
                existing = canonicalOfExisting(*found);
        }
    }
    const QString canonical = existing ? std::move(existing->canonical) : canonicalOf(QDir::cleanPath(path));
    track.path = canonical;
    track.exists = existing && existing->isFile;
    track.inside = canonical.startsWith(m_canonical + QLatin1Char('/'));
    track.persistentID = persistentIDOf(track.inside ? canonical.mid(m_canonical.size() + 1) : canonical);
    return track;
}

std::optional<MusicFolder::Existing> MusicFolder::canonicalOfExisting(const QString &path) const
{
    // What the system finds at a canonical path, whatever it took to get there.
    const auto followed = [](const QString &at) -> std::optional<Existing> {
        const QFileInfo info(at);
        if (!info.exists())
            return std::nullopt;
        return Existing{info.canonicalFilePath(), info.isFile()};
    };
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    // "." and ".." and a path that ends in a slash are left to the system whole.
    if (slash <= 0 || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return followed(path);
    const QString parentPath = path.left(slash);
    auto parent = m_folders.constFind(parentPath);
    if (parent == m_folders.constEnd()) {
        const QFileInfo info(parentPath);
        parent = m_folders.insert(parentPath, info.isDir() ? std::optional<QString>(info.canonicalFilePath()) : std::nullopt);
    }
    if (!*parent)
        return std::nullopt;
    QString joined = **parent + QLatin1Char('/') + name;
    struct stat status;
    if (::lstat(QFile::encodeName(joined).constData(), &status) != 0)
        return std::nullopt;
    // A link is followed by the system, to wherever it leads.
    if (S_ISLNK(status.st_mode))
        return followed(joined);
    return Existing{std::move(joined), S_ISREG(status.st_mode)};
}

QString MusicFolder::persistentIDOf(const QString &key)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.first(8).toHex().toUpper());
}
