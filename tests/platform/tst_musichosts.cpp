#include "music/MusicVoice.h"
#include "music/folder/FolderHost.h"
#include "music/folder/SampleFolder.h"
#include "music/standin/MusicLibrary.h"
#include "platform/MusicHosts.h"
#include "support/HostAnswers.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

// The Music of a run is chosen once, at start-up, from the setting of the library.
class tst_MusicHosts : public QObject
{
    Q_OBJECT

    // A library at path whose Block holds one subject of that name.
    static void makeLibrary(const QString &path, const QString &subject)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(MusicLibrary::create(path));
        auto opened = MusicLibrary::open(path, MusicLibrary::Opening::MustExist, 2000);
        QVERIFY(opened);
        auto &library = *opened.value();
        const auto id = library.addTrack(LibraryTrack{{}, subject, QStringLiteral("Artist"), {}, {}, {}});
        QVERIFY(id);
        // A new library has no Block, which the -1728 row relies on, so one is created before the
        // track goes in.
        QVERIFY(library.createBlock());
        QVERIFY(library.addToBlock(id.value()));
    }

    // The one subject the host reads from The Block, or the fault's number.
    static QString readThrough(std::unique_ptr<MusicHost> host)
    {
        HostAnswers answers(std::move(host));
        const auto read = answers.readBlock();
        if (!read)
            return QString::number(read.error().number);
        QStringList names;
        for (const auto &track : read.value())
            names.append(track.name);
        return names.join(u',');
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_home.isValid()); }
    // Runs after each data row. Left set, the variable would decide the host of the rows that need
    // it unset.
    void cleanup() { qunsetenv("AXWRIGHT_MUSIC_LIBRARY"); }

    void theSettingChoosesTheLibrary_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("read");
        QTest::addRow("a library file") << "named/Chosen.sqlite" << "Chosen";
        // Unset, the desktop's Music folder, never the stand-in's library: here it holds no Block.
        QTest::addRow("unset: the Music folder, not the standard library") << QString() << "-1728";
        // Created on first use, so its empty Block is missing (-1728), not a failed host.
        QTest::addRow("a file not there yet") << "new/Library.sqlite" << "-1728";
    }
    void theSettingChoosesTheLibrary()
    {
        QFETCH(QString, setting);
        QFETCH(QString, read);
        const QString standard = MusicLibrary::standardPath();
        QVERIFY(standard.startsWith(m_home.path()));
        QFile::remove(standard);
        makeLibrary(standard, QStringLiteral("Standard"));
        QString path;
        if (!setting.isEmpty()) {
            path = m_home.filePath(setting);
            QFile::remove(path);
            if (read != QStringLiteral("-1728"))
                makeLibrary(path, read);
            qputenv("AXWRIGHT_MUSIC_LIBRARY", path.toUtf8());
        }
        QCOMPARE(MusicHosts::setting(), path);
        QCOMPARE(readThrough(MusicHosts::choose(MusicHosts::setting())), read);
    }

    // A launch with no setting and no Block in the Music folder: the folder host, whose missing-Block
    // screen names the file to make; no stand-in library is made behind the user's back.
    void unsetMakesNoLibrary()
    {
        const QString standard = MusicLibrary::standardPath();
        QFile::remove(standard);
        QDir(m_home.filePath(QStringLiteral("Music"))).removeRecursively();
        auto host = MusicHosts::choose(QString());
        QVERIFY(dynamic_cast<FolderHost *>(host.get()));
        const QString music = m_home.filePath(QStringLiteral("Music"));
        QVERIFY2(host->voice().missingBlock().contains(music + QStringLiteral("/The Block.m3u8")),
                 qPrintable(host->voice().missingBlock()));
        QCOMPARE(readThrough(std::move(host)), QStringLiteral("-1728"));
        QVERIFY(!QFileInfo::exists(standard));
        QVERIFY(!QFileInfo::exists(music));
    }

    // A folder is a music folder, read through its playlist; unset, the desktop's Music folder, with
    // The Block's playlist or without; a setting that is no full path is refused.
    void theSettingChoosesTheFolder_data()
    {
        QTest::addColumn<QString>("setting"); // "@" the test's home
        QTest::addColumn<bool>("musicHasBlock");
        QTest::addColumn<QString>("read");
        QTest::addRow("a folder") << "@/Folder" << false << "In Folder";
        QTest::addRow("a folder from ~/") << "~/Folder" << false << "In Folder";
        QTest::addRow("a file from ~/") << "~/tilde/Chosen.sqlite" << false << "Chosen";
        QTest::addRow("unset, the Music folder with The Block") << "" << true << "In Music";
        QTest::addRow("unset, the Music folder without") << "" << false << "-1728";
        QTest::addRow("a relative path") << "Folder" << true << "-2700";
        QTest::addRow("an SQLite URI") << "file:Library.sqlite?mode=memory" << true << "-2700";
    }
    void theSettingChoosesTheFolder()
    {
        QFETCH(QString, setting);
        QFETCH(bool, musicHasBlock);
        QFETCH(QString, read);
        const QString standard = MusicLibrary::standardPath();
        QFile::remove(standard);
        makeLibrary(standard, QStringLiteral("Standard"));
        const auto makeFolder = [](const QString &folder, const char *name) {
            QDir(folder).removeRecursively();
            QVERIFY(!SampleFolder::writeTrack(folder + QStringLiteral("/Song.wav"),
                                              SampleFolder::Track{QString::fromUtf8(name), QStringLiteral("Artist"), {}, 0, 1}));
            QFile playlist(folder + QStringLiteral("/The Block.m3u8"));
            QVERIFY(playlist.open(QIODevice::WriteOnly));
            playlist.write("#EXTM3U\nSong.wav\n");
        };
        makeFolder(m_home.filePath(QStringLiteral("Folder")), "In Folder");
        makeFolder(m_home.filePath(QStringLiteral("Music")), "In Music");
        if (!musicHasBlock)
            QVERIFY(QFile::remove(m_home.filePath(QStringLiteral("Music/The Block.m3u8"))));
        if (setting.endsWith(QLatin1String(".sqlite")) && !setting.contains(QLatin1Char('?')))
            makeLibrary(m_home.filePath(setting.mid(2)), read);
        if (!setting.isEmpty())
            qputenv("AXWRIGHT_MUSIC_LIBRARY", QString(setting).replace(QLatin1Char('@'), m_home.path()).toUtf8());
        const QString got = readThrough(MusicHosts::choose(MusicHosts::setting()));
        QCOMPARE(got, read);
        if (read == QLatin1String("-2700")) {
            const auto answer = HostAnswers(MusicHosts::choose(MusicHosts::setting())).readBlock();
            QVERIFY(answer.error().message.contains(setting));
            QVERIFY(answer.error().message.contains(QStringLiteral("neither an absolute path nor ~/")));
            // Nothing was made where the office happened to be started.
            QVERIFY(!QFileInfo::exists(setting));
        }
    }

    void chosenOnceAtStartUp()
    {
        const QString first = m_home.filePath(QStringLiteral("once/First.sqlite"));
        const QString second = m_home.filePath(QStringLiteral("once/Second.sqlite"));
        makeLibrary(first, QStringLiteral("First"));
        makeLibrary(second, QStringLiteral("Second"));
        qputenv("AXWRIGHT_MUSIC_LIBRARY", first.toUtf8());
        auto chosen = MusicHosts::choose(MusicHosts::setting());
        qputenv("AXWRIGHT_MUSIC_LIBRARY", second.toUtf8());
        // Every read later is on the host chosen when the office started.
        HostAnswers answers(std::move(chosen));
        QCOMPARE(answers.readBlock().value().value(0).name, QStringLiteral("First"));
        QCOMPARE(answers.readBlock().value().value(0).name, QStringLiteral("First"));
        QCOMPARE(readThrough(MusicHosts::choose(MusicHosts::setting())), QStringLiteral("Second"));
    }

private:
    TestHome m_home;
};

QTEST_GUILESS_MAIN(tst_MusicHosts)
#include "tst_musichosts.moc"
