/*
 * Opens a file beneath the root one path part at a time, each folder relative to the descriptor of
 * the one before, so no link is followed on the way. The file's status is then taken from its open
 * descriptor, not from its path. subject() hands on the folder, name, device and inode gathered
 * here.
 */
#include "music/folder/VerifiedFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>

std::optional<VerifiedFile> VerifiedFile::open(const FolderRoot &root, const QString &inside, int *error)
{
    const auto fail = [error](int number) {
        if (error)
            *error = number;
        return std::nullopt;
    };
    const QList<QByteArray> parts = QFile::encodeName(inside).split('/');
    VerifiedFile file;
    int at = root.fd();
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray &part = parts[i];
        if (part.isEmpty() || part == "." || part == "..")
            return fail(EINVAL);
        UniqueFd next(::openat(at, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // A link opened as a folder gives ENOTDIR, reported as ELOOP; a plain file standing there
        // is reported the same way.
        if (!next.isValid())
            return fail(errno == ENOTDIR ? ELOOP : errno);
        file.m_folder = std::move(next);
        at = file.m_folder.get();
    }
    // A file right in the root went through no folder, so the root's descriptor is duplicated for
    // this object to own and close.
    if (!file.m_folder.isValid()) {
        file.m_folder = UniqueFd(::fcntl(root.fd(), F_DUPFD_CLOEXEC, 0));
        if (!file.m_folder.isValid())
            return fail(errno);
    }
    file.m_name = parts.last();
    if (file.m_name.isEmpty() || file.m_name == "." || file.m_name == "..")
        return fail(EINVAL);
    // Read-only, and never blocking on a pipe that stands where a file was.
    file.m_file = UniqueFd(::openat(at, file.m_name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.m_file.isValid())
        return fail(errno);
    if (::fstat(file.m_file.get(), &file.m_status) != 0)
        return fail(errno);
    if (!S_ISREG(file.m_status.st_mode))
        return fail(EINVAL);
    file.m_path = root.path() + QLatin1Char('/') + inside;
    return file;
}

FreedesktopTrash::Subject VerifiedFile::subject() const
{
    return FreedesktopTrash::Subject{m_folder.get(), m_name, QFile::encodeName(m_path), m_status.st_dev, m_status.st_ino};
}
