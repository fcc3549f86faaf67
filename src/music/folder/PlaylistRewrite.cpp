#include "music/folder/PlaylistRewrite.h"

#include "music/folder/UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<QByteArray> readAll(int fd)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Still the file that was read: the same one, neither grown nor changed since.
bool unchanged(const struct stat &now, const struct stat &read)
{
    return now.st_dev == read.st_dev && now.st_ino == read.st_ino && now.st_size == read.st_size && sameTime(now.st_ctim, read.st_ctim);
}

// A lease is asked about, never told: the signal the kernel sends on a break must not end the office.
void ignoreLeaseBreakSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGIO, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGIO, &ignore, nullptr);
    });
}

// A read lease on the playlist as it was read. It cannot be had while another program has the
// file open for writing, and another program's open for writing breaks it (the opener waits until
// it is given up). So a writer that could still put its bytes into the file about to be replaced
// is seen before the old file goes. Where no lease is to be had (a file system without them, a file
// that is not the user's), the checks of size and times stand alone.
class ReadLease
{
public:
    explicit ReadLease(int fd) : m_fd(fd)
    {
        ignoreLeaseBreakSignals();
        if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
            m_held = true;
            ::fcntl(fd, F_SETOWN, 0);
        } else {
            m_busy = errno == EAGAIN || errno == EBUSY;
        }
    }
    ~ReadLease()
    {
        if (m_held)
            ::fcntl(m_fd, F_SETLEASE, F_UNLCK);
    }
    ReadLease(const ReadLease &) = delete;
    ReadLease &operator=(const ReadLease &) = delete;

    // Another program has the file open for writing.
    [[nodiscard]] bool busy() const { return m_busy; }
    // Another program opened the file for writing since the lease was taken.
    [[nodiscard]] bool broken() const { return m_held && ::fcntl(m_fd, F_GETLEASE) != F_RDLCK; }

private:
    int m_fd;
    bool m_held = false;
    bool m_busy = false;
};

} // namespace

PlaylistRewrite::PlaylistRewrite(QString path, int attempts) : m_path(std::move(path)), m_attempts(attempts) {}

Expected<int, QString> PlaylistRewrite::remove(const Struck &struck) const
{
    // A playlist that is a link is rewritten where the link leads, as an editor saves it.
    const QFileInfo target(QFileInfo(m_path).canonicalFilePath());
    if (target.filePath().isEmpty())
        return QStringLiteral("The playlist %1 cannot be read: %2.").arg(m_path, reasonOf(ENOENT));
    const UniqueFd folder(::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isValid())
        return QStringLiteral("The playlist %1 cannot be read: %2.").arg(m_path, reasonOf(errno));
    const QByteArray name = QFile::encodeName(target.fileName());
    for (int number = 1; number <= m_attempts; ++number) {
        int removed = 0;
        QString failure;
        switch (attempt(folder.get(), name, struck, number, &removed, &failure)) {
        case Attempt::Done:
            return removed;
        case Attempt::Failed:
            return failure;
        case Attempt::Changed:
            break;
        }
    }
    return QStringLiteral("The playlist %1 kept changing while it was rewritten; it is left as it is.").arg(m_path);
}

PlaylistRewrite::Attempt PlaylistRewrite::attempt(int folder, const QByteArray &name, const Struck &struck, int number, int *removed,
                                                  QString *failure) const
{
    const auto failed = [&](const QString &what, int error) {
        *failure = QStringLiteral("The playlist %1 %2: %3; it is left as it is.").arg(m_path, what, reasonOf(error));
        return Attempt::Failed;
    };
    const UniqueFd read(::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC));
    struct stat before;
    if (!read.isValid() || ::fstat(read.get(), &before) != 0)
        return failed(QStringLiteral("cannot be read"), errno);
    const auto bytes = readAll(read.get());
    if (!bytes)
        return failed(QStringLiteral("cannot be read"), errno);
    const Playlist playlist = Playlist::parse(*bytes, QFile::decodeName(name));
    QList<int> positions;
    for (int i = 0; i < playlist.entries().size(); ++i) {
        if (struck(playlist.entries()[i]))
            positions.append(i);
    }
    if (positions.isEmpty())
        return Attempt::Done;
    const QByteArray rewritten = playlist.without(positions);

    const QByteArray temporary = '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const UniqueFd written(::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!written.isValid())
        return failed(QStringLiteral("cannot be rewritten"), errno);
    const auto discard = [&] { ::unlinkat(folder, temporary.constData(), 0); };
    if (::fchmod(written.get(), before.st_mode & 07777) != 0 || !writeAll(written.get(), rewritten.constData(), std::size_t(rewritten.size())) || ::fsync(written.get()) != 0) {
        const int error = errno;
        discard();
        return failed(QStringLiteral("cannot be rewritten"), error);
    }
    if (m_beforeSwap)
        m_beforeSwap(number);

    // Held until the old file is gone or back: an open for writing meanwhile waits, and is seen.
    const ReadLease lease(read.get());
    if (lease.busy()) {
        discard();
        // Another program is writing it: given a moment before the next attempt.
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * number));
        return Attempt::Changed;
    }
    struct stat now;
    if (::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !unchanged(now, before)) {
        discard();
        return Attempt::Changed;
    }
    // Swapped rather than renamed over, so that a file put there in the last instant is found
    // at the temporary name and put back.
    if (::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) {
            const int error = errno;
            discard();
            return failed(QStringLiteral("cannot be rewritten"), error);
        }
        if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0) {
            const int error = errno;
            discard();
            return failed(QStringLiteral("cannot be rewritten"), error);
        }
        ::fsync(folder);
        *removed = int(positions.size());
        return Attempt::Done;
    }
    struct stat old;
    struct stat grown;
    if (::fstatat(folder, temporary.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0 || old.st_ino != before.st_ino
        || ::fstat(read.get(), &grown) != 0 || grown.st_size != before.st_size || !sameTime(grown.st_mtim, before.st_mtim)
        || lease.broken()) {
        // Another program's file came in at the last moment, or another program opened the old one
        // to write to it: the old file goes back under its name, and all is tried again.
        ::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_EXCHANGE);
        discard();
        ::fsync(folder);
        return Attempt::Changed;
    }
    discard();
    ::fsync(folder);
    *removed = int(positions.size());
    return Attempt::Done;
}
