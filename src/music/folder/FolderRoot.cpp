/*
 * Opens the folder once and takes its device and inode from that same descriptor, so that
 * stillNamed can later compare them with whatever the name leads to.
 */
#include "music/folder/FolderRoot.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

FolderRoot::FolderRoot(UniqueFd fd, QString path, QString named, dev_t device, ino_t inode)
    : m_fd(std::move(fd)), m_path(std::move(path)), m_named(std::move(named)), m_device(device), m_inode(inode)
{
}

std::optional<FolderRoot> FolderRoot::open(const QString &canonical, const QString &named, int *error)
{
    UniqueFd fd(::open(QFile::encodeName(canonical).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status;
    if (!fd.isValid() || ::fstat(fd.get(), &status) != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return FolderRoot(std::move(fd), canonical, named.isEmpty() ? canonical : named, status.st_dev, status.st_ino);
}

bool FolderRoot::stillNamed() const
{
    struct stat status;
    // stat follows links, so a name that is a link is judged by its target; a name that leads
    // nowhere gives false.
    return ::stat(QFile::encodeName(m_named).constData(), &status) == 0 && status.st_dev == m_device && status.st_ino == m_inode;
}
