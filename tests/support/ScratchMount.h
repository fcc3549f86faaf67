#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A small tmpfs of the test's own, mounted at a folder and gone with the object: a second file
// system, or one to fill up. Only root may mount; elsewhere isMounted() is false and the test skips.
class ScratchMount
{
public:
    ScratchMount(const QString &at, const QByteArray &size = "4m") : m_at(at)
    {
        QDir().mkpath(at);
        if (::geteuid() != 0)
            return;
        const QByteArray options = "size=" + size + ",mode=0755";
        m_mounted = ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~ScratchMount()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_at).constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    [[nodiscard]] bool isMounted() const { return m_mounted; }
    [[nodiscard]] const QString &path() const { return m_at; }

    // Writes a filler file until the file system has no room left; whether it got there.
    [[nodiscard]] bool fill() const
    {
        const int fd = ::open(QFile::encodeName(m_at + QStringLiteral("/filler")).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        static const char block[4096] = {};
        ssize_t wrote = 0;
        while ((wrote = ::write(fd, block, sizeof block)) > 0) {
        }
        const int error = errno;
        // Every last byte too, so that not even a short write finds room.
        while (::write(fd, block, 1) > 0) {
        }
        ::close(fd);
        return error == ENOSPC;
    }

private:
    QString m_at;
    bool m_mounted = false;
};
