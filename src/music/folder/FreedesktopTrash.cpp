#include "music/folder/FreedesktopTrash.h"

#include "music/folder/UniqueFd.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray infoSuffix = QByteArrayLiteral(".trashinfo");
// Enough names to step past any pile of same-named files; never a loop without end.
constexpr int mostCandidates = 10000;

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder of a Trash, made (mode 0700) when missing, opened without following a link.
Expected<UniqueFd, int> subfolder(int parent, const char *name)
{
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
        return errno;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    return UniqueFd(fd);
}

// The name of the n-th try: the file's own name, then "stem.n.ext", its stem shortened (never
// inside a UTF-8 sequence) to fit in `longest` bytes; the info file's Path= keeps the real name.
QByteArray candidate(const QByteArray &name, int n, qsizetype longest)
{
    if (n == 1)
        return name;
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype stemEnd = dot > 0 ? dot : name.size();
    const QByteArray suffix = '.' + QByteArray::number(n) + name.mid(stemEnd);
    qsizetype stem = std::min(stemEnd, longest - suffix.size());
    while (stem > 0 && stem < stemEnd && (uchar(name[stem]) & 0xC0) == 0x80)
        --stem;
    if (stem <= 0)
        return {};
    return name.left(stem) + suffix;
}

bool sameFile(const struct stat &status, const FreedesktopTrash::Subject &subject)
{
    return status.st_dev == subject.device && status.st_ino == subject.inode;
}

} // namespace

// A Trash opened for one move: its files and info folders, and where it lies.
struct FreedesktopTrash::Place
{
    QString path;
    UniqueFd files;
    UniqueFd info;
};

FreedesktopTrash::FreedesktopTrash() = default;

FreedesktopTrash::FreedesktopTrash(QString homeTrash) : m_homeTrash(std::move(homeTrash)) {}

QByteArray FreedesktopTrash::infoText(const QByteArray &path, const QString &deletionDate)
{
    // Byte by byte, so that a name in any encoding comes back as it was.
    QByteArray encoded;
    encoded.reserve(path.size() * 3);
    for (const char byte : path) {
        const uchar c = uchar(byte);
        if (std::isalnum(c) && c < 0x80)
            encoded += byte;
        else if (std::strchr("-._~/", byte) && byte != 0)
            encoded += byte;
        else
            encoded += '%' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
    }
    return "[Trash Info]\nPath=" + encoded + "\nDeletionDate=" + deletionDate.toLatin1() + "\n";
}

Expected<FreedesktopTrash::Trashed, QString> FreedesktopTrash::trash(const Subject &subject) const
{
    auto place = placeFor(subject);
    if (!place)
        return place.error();
    return moveInto(place.value(), subject);
}

Expected<FreedesktopTrash::Place, QString> FreedesktopTrash::placeFor(const Subject &subject) const
{
    const auto opened = [](QString path, Expected<UniqueFd, int> top) -> Expected<Place, QString> {
        if (!top)
            return QStringLiteral("the Trash %1 cannot be used: %2").arg(path, reasonOf(top.error()));
        auto files = subfolder(top->get(), "files");
        auto info = subfolder(top->get(), "info");
        if (!files || !info)
            return QStringLiteral("the Trash %1 cannot be used: %2").arg(path, reasonOf(files ? info.error() : files.error()));
        return Place{std::move(path), std::move(files.value()), std::move(info.value())};
    };
    // The home's Trash, for the files of the file system it is on; a fresh home may have no
    // data folder yet.
    // Found at each move: the data folder is wherever the environment says now.
    const QString homeTrash = m_homeTrash.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash")
        : m_homeTrash;
    const QString dataFolder = QFileInfo(homeTrash).absolutePath();
    QDir().mkpath(dataFolder);
    struct stat home;
    if (::stat(QFile::encodeName(dataFolder).constData(), &home) == 0 && home.st_dev == subject.device) {
        const int parent = ::open(QFile::encodeName(dataFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0)
            return QStringLiteral("the Trash %1 cannot be used: %2").arg(homeTrash, reasonOf(errno));
        const UniqueFd data(parent);
        return opened(homeTrash, subfolder(data.get(), QFile::encodeName(QFileInfo(homeTrash).fileName()).constData()));
    }
    // Another file system: the Trash at its top, never a copy into the home's.
    const QString top = QStorageInfo(QFile::decodeName(subject.path)).rootPath();
    struct stat topStatus;
    const int topFd = top.isEmpty() ? -1 : ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const UniqueFd topDir(topFd);
    if (topFd < 0 || ::fstat(topFd, &topStatus) != 0 || topStatus.st_dev != subject.device)
        return QStringLiteral("no Trash can be found on its file system");
    const QByteArray uid = QByteArray::number(::getuid());
    // "$topdir/.Trash" is shared only when it is a real folder with the sticky bit.
    struct stat shared;
    if (::fstatat(topFd, ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const int sharedFd = ::openat(topFd, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sharedFd >= 0) {
            const UniqueFd sharedDir(sharedFd);
            auto mine = subfolder(sharedFd, uid.constData());
            struct stat own;
            if (mine && ::fstat(mine->get(), &own) == 0 && own.st_uid == ::getuid()) {
                auto place = opened(QDir(top).filePath(QStringLiteral(".Trash/") + QString::fromLatin1(uid)), std::move(mine.value()));
                if (place)
                    return place;
            }
        }
    }
    const QByteArray name = ".Trash-" + uid;
    auto mine = subfolder(topFd, name.constData());
    struct stat own;
    if (mine && (::fstat(mine->get(), &own) != 0 || own.st_uid != ::getuid()))
        return QStringLiteral("the Trash %1 belongs to someone else").arg(QDir(top).filePath(QString::fromLatin1(name)));
    return opened(QDir(top).filePath(QString::fromLatin1(name)), std::move(mine));
}

Expected<FreedesktopTrash::Trashed, QString> FreedesktopTrash::moveInto(const Place &place, const Subject &subject) const
{
    long nameMax = ::fpathconf(place.info.get(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    if (subject.name.size() + infoSuffix.size() > nameMax)
        return QStringLiteral("its name is %1 bytes long, and the Trash can record names of at most %2 bytes")
            .arg(subject.name.size())
            .arg(nameMax - infoSuffix.size());
    const QByteArray text = infoText(subject.path, QDateTime::currentDateTime().toString(Qt::ISODate).left(19));
    for (int n = 1; n <= mostCandidates; ++n) {
        const QByteArray name = candidate(subject.name, n, nameMax - infoSuffix.size());
        if (name.isEmpty())
            return QStringLiteral("the Trash holds too many files of its name");
        const QByteArray infoName = name + infoSuffix;
        // The info file is claimed first: its name is the Trash's lock on the file's name.
        const int infoFd = ::openat(place.info.get(), infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (infoFd < 0 && errno == EEXIST)
            continue;
        if (infoFd < 0)
            return QStringLiteral("its record in the Trash cannot be made: %1").arg(reasonOf(errno));
        const auto withdraw = [&] {
            ::unlinkat(place.info.get(), infoName.constData(), 0);
            ::fsync(place.info.get());
        };
        bool written = writeAll(infoFd, text.constData(), std::size_t(text.size())) && ::fsync(infoFd) == 0;
        int error = errno;
        if (::close(infoFd) != 0 && written) {
            written = false;
            error = errno;
        }
        if (!written || ::fsync(place.info.get()) != 0) {
            if (written)
                error = errno;
            withdraw();
            return QStringLiteral("its record in the Trash cannot be written: %1").arg(reasonOf(error));
        }
        struct stat now;
        if (::fstatat(subject.folder, subject.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(now, subject)) {
            withdraw();
            return QStringLiteral("another file took its place since it was checked");
        }
        if (m_beforeMove)
            m_beforeMove();
        if (::renameat2(subject.folder, subject.name.constData(), place.files.get(), name.constData(), RENAME_NOREPLACE) != 0) {
            error = errno;
            withdraw();
            if (error == EEXIST)
                continue;
            return QStringLiteral("it cannot be moved there: %1").arg(reasonOf(error));
        }
        ::fsync(place.files.get());
        ::fsync(subject.folder);
        const QString rests = place.path + QStringLiteral("/files/") + QFile::decodeName(name);
        // What was moved is checked once more: a file swapped in at the last moment goes back.
        if (::fstatat(place.files.get(), name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, subject))
            return Trashed{rests, place.path + QStringLiteral("/info/") + QFile::decodeName(infoName)};
        if (::renameat2(place.files.get(), name.constData(), subject.folder, subject.name.constData(), RENAME_NOREPLACE) != 0)
            return QStringLiteral("another file took its place as it was moved, and that file rests in the Trash at %1: %2")
                .arg(rests, reasonOf(errno));
        ::fsync(subject.folder);
        ::fsync(place.files.get());
        withdraw();
        return QStringLiteral("another file took its place as it was moved; that file was put back");
    }
    return QStringLiteral("the Trash holds too many files of its name");
}
