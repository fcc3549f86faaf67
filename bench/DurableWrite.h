#pragma once

// The floor of a roll: the same bytes written with the roll's own protocol and nothing else — a
// fresh temporary file beside the target, write, fsync, a rename that never replaces, then fsync
// of the folder.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

inline bool writeDurably(const QString &folder, const QByteArray &bytes)
{
    const QByteArray dir = QFile::encodeName(folder);
    const QByteArray temporary = dir + "/.floor.tmp";
    const QByteArray target = dir + "/floor.txt";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    ok = ok && ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0;
    const int folderFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    ::unlink(temporary.constData());
    return ok;
}

inline void removeFloorFile(const QString &folder)
{
    QFile::remove(folder + QStringLiteral("/floor.txt"));
}

// The floor of a roll: the bytes of a roll just written (which is then removed), written again
// and again with the same protocol, each write timed.
template<typename State, typename Roll>
QByteArray timeDurableWritesOf(State &state, const Roll &roll, const QString &folder)
{
    if (!roll) {
        state.SkipWithError(roll.error().toUtf8().constData());
        return {};
    }
    QFile file(roll->fileURL());
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.close();
    QFile::remove(roll->fileURL());
    for (auto _ : state) {
        if (!writeDurably(folder, bytes)) {
            state.SkipWithError("the floor's write failed");
            break;
        }
        state.PauseTiming();
        removeFloorFile(folder);
        state.ResumeTiming();
    }
    return bytes;
}
