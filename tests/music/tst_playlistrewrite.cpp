#include "music/folder/BlockRemovals.h"
#include "music/folder/PlaylistRewrite.h"
#include "support/FileBytes.h"
#include "support/ScratchMount.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another program's edits: lines appended in place, or the file replaced by a new one with a
// line more, as an editor saves.
void appendLine(const QString &path, const QByteArray &line)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t wrote = ::write(fd, line.constData(), size_t(line.size()));
        ::close(fd);
    }
}

void replaceWithLine(const QString &path, const QByteArray &line)
{
    const QString temporary = path + QStringLiteral(".editor");
    if (writeBytes(temporary, contents(path) + line))
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData());
}

QByteArray playlistOf(int count)
{
    QByteArray bytes = "#EXTM3U\n";
    for (int i = 0; i < count; ++i)
        bytes += "#EXTINF:1,Artist - Track " + QByteArray::number(i) + "\nTrack " + QByteArray::number(i) + ".ogg\n";
    return bytes;
}

} // namespace

// The Block's playlist rewritten without entries: never lost, never over another program's edit.
class tst_PlaylistRewrite : public QObject
{
    Q_OBJECT

    TestHome m_home;
    int m_case = 0;
    QString m_path;

private Q_SLOTS:
    void init()
    {
        const QString folder = m_home.filePath(QStringLiteral("case-%1").arg(++m_case));
        QVERIFY(QDir().mkpath(folder));
        m_path = folder + QStringLiteral("/The Block.m3u8");
    }

    void removesOnlyTheStruckEntries()
    {
        QVERIFY(writeBytes(m_path, "#EXTM3U\r\n#EXTINF:1,A - One\r\nOne.ogg\r\n# kept\nTwo.ogg\n#EXTINF:2,B - Three\nThree.ogg"));
        QCOMPARE(::chmod(QFile::encodeName(m_path).constData(), 0640), 0);
        const auto removed = PlaylistRewrite(m_path).remove([](const Playlist::Entry &entry) { return entry.location != QLatin1String("Two.ogg"); });
        QVERIFY(removed);
        QCOMPARE(removed.value(), 2);
        QCOMPARE(contents(m_path), QByteArray("#EXTM3U\r\n# kept\nTwo.ogg\n"));
        QCOMPARE(QFile::permissions(m_path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
        QCOMPARE(QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"The Block.m3u8"});
    }

    // A file changed between the read and the swap is read again: its edit is kept, whether the
    // other program appended to it or replaced it.
    void anEditMadeMeanwhileIsKept_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::addRow("appended") << false;
        QTest::addRow("replaced") << true;
    }
    void anEditMadeMeanwhileIsKept()
    {
        QFETCH(bool, replaced);
        QVERIFY(writeBytes(m_path, playlistOf(3)));
        PlaylistRewrite rewrite(m_path);
        QList<int> attempts;
        rewrite.setBeforeSwap([&](int attempt) {
            attempts.append(attempt);
            if (attempt == 1)
                replaced ? replaceWithLine(m_path, "Edit.ogg\n") : appendLine(m_path, "Edit.ogg\n");
        });
        const auto removed = rewrite.remove([](const Playlist::Entry &entry) { return entry.location == QLatin1String("Track 1.ogg"); });
        QVERIFY(removed);
        QCOMPARE(attempts, (QList<int>{1, 2}));
        const Playlist three = Playlist::parse(playlistOf(3), QStringLiteral("The Block.m3u8"));
        QCOMPARE(contents(m_path), three.without({1}) + "Edit.ogg\n");
    }

    // Another program holds The Block open to write to it and writes only after the rewrite was
    // tried: its line ends up in the playlist, never in the old file put aside.
    void aWriterWithThePlaylistOpenIsNotLost()
    {
        QVERIFY(writeBytes(m_path, playlistOf(3)));
        {
            const int probe = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
            const bool leases = ::fcntl(probe, F_SETLEASE, F_RDLCK) == 0;
            ::fcntl(probe, F_SETLEASE, F_UNLCK);
            ::close(probe);
            if (!leases)
                QSKIP("this file system gives no leases");
        }
        const int writer = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        QVERIFY(writer >= 0);
        const auto trackOne = [](const Playlist::Entry &entry) { return entry.location == QLatin1String("Track 1.ogg"); };
        const auto whileOpen = PlaylistRewrite(m_path, 2).remove(trackOne);
        QVERIFY(!whileOpen);
        QVERIFY2(whileOpen.error().contains(QStringLiteral("kept changing")), qPrintable(whileOpen.error()));
        QCOMPARE(contents(m_path), playlistOf(3));
        QCOMPARE(::write(writer, "Edit.ogg\n", 9), ssize_t(9));
        ::close(writer);
        QVERIFY(PlaylistRewrite(m_path).remove(trackOne));
        const Playlist three = Playlist::parse(playlistOf(3), QStringLiteral("The Block.m3u8"));
        QCOMPARE(contents(m_path), three.without({1}) + "Edit.ogg\n");
    }

    // A playlist that keeps changing is left as it is, with the reason.
    void aPlaylistThatKeepsChangingIsLeft()
    {
        QVERIFY(writeBytes(m_path, playlistOf(3)));
        PlaylistRewrite rewrite(m_path, 3);
        rewrite.setBeforeSwap([&](int attempt) { appendLine(m_path, "Edit " + QByteArray::number(attempt) + ".ogg\n"); });
        const auto removed = rewrite.remove([](const Playlist::Entry &) { return true; });
        QVERIFY(!removed);
        QVERIFY2(removed.error().contains(QStringLiteral("kept changing")), qPrintable(removed.error()));
        QCOMPARE(contents(m_path), playlistOf(3) + "Edit 1.ogg\nEdit 2.ogg\nEdit 3.ogg\n");
    }

    // On a full file system the old playlist stays, byte for byte, and nothing is left beside it.
    void fullFileSystemKeepsThePlaylist()
    {
        ScratchMount mount(m_home.filePath(QStringLiteral("full-%1").arg(m_case)), "256k");
        if (!mount.isMounted())
            QSKIP("a file system to fill needs root to mount it");
        const QString path = mount.path() + QStringLiteral("/The Block.m3u8");
        const QByteArray before = playlistOf(200);
        QVERIFY(writeBytes(path, before));
        QVERIFY(mount.fill());
        const auto removed = PlaylistRewrite(path).remove([](const Playlist::Entry &entry) { return entry.location == QLatin1String("Track 7.ogg"); });
        QVERIFY(!removed);
        QVERIFY2(removed.error().contains(QStringLiteral("No space left")), qPrintable(removed.error()));
        QCOMPARE(contents(path), before);
        QCOMPARE(QDir(mount.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"The Block.m3u8", "filler"}));
    }

    // During a run of strikes, each written as soon as it is made, another program edits The
    // Block 150 times: every edit is there at the end, and no struck entry.
    void anotherWriterDuringARun_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::addRow("appending") << false;
        QTest::addRow("replacing") << true;
    }
    void anotherWriterDuringARun()
    {
        QFETCH(bool, replacing);
        constexpr int strikes = 150;
        constexpr int edits = 150;
        QVERIFY(writeBytes(m_path, playlistOf(strikes + 50)));
        // The edits interleave with the strikes: the i-th waits for the i-th strike to be made.
        std::atomic<int> struck = 0;
        std::atomic<int> overlapped = 0;
        std::thread other([&] {
            for (int i = 0; i < edits; ++i) {
                while (struck < i)
                    std::this_thread::yield();
                const QByteArray line = "Edit " + QByteArray::number(i) + ".ogg\n";
                replacing ? replaceWithLine(m_path, line) : appendLine(m_path, line);
                overlapped += struck < strikes;
            }
        });
        BlockRemovals removals(std::chrono::milliseconds(0));
        QStringList failures;
        for (int i = 0; i < strikes; ++i) {
            removals.add(QStringLiteral("Track %1.ogg").arg(i));
            if (const auto failure = removals.write(m_path, [](const QString &location) { return location; }))
                failures.append(*failure);
            ++struck;
        }
        other.join();
        QVERIFY(overlapped > edits / 2);
        // The run's end: the struck entries an editor wrote back go once more.
        removals.add(QStringLiteral("Track 0.ogg"));
        QCOMPARE(removals.write(m_path, [](const QString &location) { return location; }), std::nullopt);
        const Playlist now = Playlist::parse(contents(m_path), QStringLiteral("The Block.m3u8"));
        QSet<QString> locations;
        for (const Playlist::Entry &entry : now.entries())
            locations.insert(entry.location);
        int editsKept = 0;
        for (int i = 0; i < edits; ++i)
            editsKept += locations.contains(QStringLiteral("Edit %1.ogg").arg(i));
        int struckBack = 0;
        for (int i = 0; i < strikes; ++i)
            struckBack += locations.contains(QStringLiteral("Track %1.ogg").arg(i));
        qInfo("%d rewrites gave up on a changing file", int(failures.size()));
        QCOMPARE(editsKept, edits);
        QCOMPARE(struckBack, 0);
        for (int i = strikes; i < strikes + 50; ++i)
            QVERIFY(locations.contains(QStringLiteral("Track %1.ogg").arg(i)));
    }
};

QTEST_GUILESS_MAIN(tst_PlaylistRewrite)
#include "tst_playlistrewrite.moc"
