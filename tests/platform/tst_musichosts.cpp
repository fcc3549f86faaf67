#include "music/MusicScripting.h"
#include "music/standin/MusicLibrary.h"
#include "platform/MusicHosts.h"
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
        QVERIFY(library.createBlock());
        QVERIFY(library.addToBlock(id.value()));
    }

    // The one subject the factory's bridge reads from The Block, or the error number.
    static QString readThrough(const std::function<std::unique_ptr<MusicScripting>()> &factory)
    {
        auto bridge = factory();
        if (!bridge)
            return QStringLiteral("no bridge");
        const auto read = bridge->readBlock();
        if (!read)
            return QString::number(read.error().number);
        QStringList names;
        for (const auto &track : read.value())
            names.append(track.name);
        return names.join(u',');
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_home.isValid()); }
    void cleanup() { qunsetenv("AXWRIGHT_MUSIC_LIBRARY"); }

    void theSettingChoosesTheLibrary_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("read");
        QTest::addRow("a library file") << "named/Chosen.sqlite" << "Chosen";
        QTest::addRow("unset: the standard library") << QString() << "Standard";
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
        QCOMPARE(readThrough(MusicHosts::scriptingFactory()), read);
    }

    void chosenOnceAtStartUp()
    {
        const QString first = m_home.filePath(QStringLiteral("once/First.sqlite"));
        const QString second = m_home.filePath(QStringLiteral("once/Second.sqlite"));
        makeLibrary(first, QStringLiteral("First"));
        makeLibrary(second, QStringLiteral("Second"));
        qputenv("AXWRIGHT_MUSIC_LIBRARY", first.toUtf8());
        const auto factory = MusicHosts::scriptingFactory();
        qputenv("AXWRIGHT_MUSIC_LIBRARY", second.toUtf8());
        // Every bridge the engine makes later is on the host chosen when the office started.
        QCOMPARE(readThrough(factory), QStringLiteral("First"));
        QCOMPARE(readThrough(factory), QStringLiteral("First"));
        QCOMPARE(readThrough(MusicHosts::scriptingFactory()), QStringLiteral("Second"));
    }

private:
    TestHome m_home;
};

QTEST_GUILESS_MAIN(tst_MusicHosts)
#include "tst_musichosts.moc"
