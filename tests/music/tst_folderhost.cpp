#include "music/folder/FolderHost.h"
#include "music/folder/FolderMusic.h"
#include "music/folder/MusicFolder.h"
#include "music/folder/Playlist.h"
#include "music/folder/SampleFolder.h"
#include "support/FileBytes.h"
#include "support/HostAnswers.h"
#include "support/TestHome.h"
#include "support/TrashRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <cstdio>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using Outcome = HostAnswers::Outcome;

Q_DECLARE_METATYPE(Outcome)

namespace {

QString trashFiles()
{
    return QDir::homePath() + QStringLiteral("/.local/share/Trash/files");
}

// The names in the Trash, sorted.
QStringList trashed()
{
    // A Trash that does not exist yet gives an empty list, so cases that expect nothing thrown
    // need no folder there.
    return QDir(trashFiles()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList idsOf(const QList<CondemnedTrack> &tracks)
{
    QStringList ids;
    for (const CondemnedTrack &track : tracks)
        ids.append(track.persistentID);
    return ids;
}

QStringList namesOf(const QList<CondemnedTrack> &tracks)
{
    QStringList names;
    for (const CondemnedTrack &track : tracks)
        names.append(track.name + QStringLiteral(" · ") + track.artist);
    return names;
}

// Root passes every permission check; a folder made read-only binds it only without these
// capabilities, lowered for the scope on this thread (the one that touches the files).
class WithoutOverride
{
public:
    // For an ordinary user nothing is lowered and the permissions bind already. For root, a failed
    // call leaves m_lowered false, which binds() then reports.
    WithoutOverride()
    {
        if (::geteuid() != 0)
            return;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        // Only the effective set is changed in this copy. The permitted set keeps the
        // capabilities, which is what lets the destructor raise them again from m_saved.
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        // Capabilities are bits spread over two 32-bit words: the division picks the word and the
        // remainder the bit. CAP_DAC_OVERRIDE is 1, so it clears bit 1 of word 0.
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[capability / 32].effective &= ~(1u << (capability % 32));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    // Restores only what the constructor managed to lower; otherwise m_saved may never have been
    // filled.
    ~WithoutOverride()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    // Ask this before relying on a read-only folder: false means that root still passes the
    // permission checks, and the case has to be skipped.
    [[nodiscard]] bool binds() const { return ::geteuid() != 0 || m_lowered; }

private:
    // The pid of 0 means the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the capability interface fills two of these structs, so a single one would be
    // overrun.
    __user_cap_data_struct m_saved[2] = {};
    bool m_lowered = false;
};

// Album and year are the same for all songs, and the entry test checks for exactly these values.
// An artist of std::nullopt stands for a track without one.
SampleFolder::Track song(const char *title, std::optional<QString> artist = QStringLiteral("Artist"), int seconds = 1)
{
    return SampleFolder::Track{QString::fromUtf8(title), std::move(artist), QStringLiteral("Album"), 2001, seconds};
}

} // namespace

// The music folder as Music: real files tagged with TagLib, The Block as a playlist file, and
// strikes into the throwaway home's own Trash.
class tst_FolderHost : public QObject
{
    Q_OBJECT

    TestHome m_home;
    // Read anew at each call of file(), block() and bridge(), while a bridge already made keeps
    // the path it was given.
    QString m_music; // the folder of the case at hand
    int m_case = 0;

    QString file(const QString &inside) const { return m_music + QLatin1Char('/') + inside; }
    QString block() const { return file(QStringLiteral("The Block.m3u8")); }

    // A failed check here returns from this helper only; the test is marked as failed but its next
    // lines still run.
    void addTrack(const QString &inside, const SampleFolder::Track &track)
    {
        const auto failure = SampleFolder::writeTrack(file(inside), track);
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    }

    // The folder's answers on this thread, where a case lowers its permissions; the host's own
    // worker is the kill test's.
    std::unique_ptr<DirectAnswers<FolderMusic>> bridge() const
    {
        return std::make_unique<DirectAnswers<FolderMusic>>(m_music);
    }

    // The Block read through a fresh bridge.
    QList<CondemnedTrack> readBack() const
    {
        // A failed read looks like an empty Block here. Cases that care about the error call
        // readBlock themselves, and the others check the size or compare with known IDs.
        auto read = bridge()->readBlock();
        return read ? read.value() : QList<CondemnedTrack>{};
    }

    static QString idOf(const QString &inside) { return MusicFolder::persistentIDOf(inside); }

private Q_SLOTS:
    // init() deletes the Trash below the home folder, so this has to prove first that home is the
    // throwaway one. When initTestCase fails, Qt Test runs none of the cases.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(QDir::homePath().startsWith(m_home.path()));
    }

    // Runs before each data row as well as each plain test, so no row sees the files of an earlier
    // one.
    void init()
    {
        m_music = m_home.filePath(QStringLiteral("Music-%1").arg(++m_case));
        QVERIFY(QDir().mkpath(m_music));
        // The Trash is shared by the cases, unlike the music folder, and trashed() has to show
        // only what the case at hand threw away.
        QDir(QDir::homePath() + QStringLiteral("/.local/share/Trash")).removeRecursively();
    }

    // Every way an entry may name its file is read, and struck into the Trash.
    void entryFormsAreReadAndStruck_data()
    {
        QTest::addColumn<QString>("inside");   // where the file lies in the folder
        QTest::addColumn<QString>("location"); // how the playlist names it; @ the folder's path
        const QString longName = QString(120, QLatin1Char('x'));
        // Eight names of 120 characters with 7 slashes make 967, and the file name brings it to
        // 976. Each name stays under the usual limit of 255 while the whole path is long.
        const QString longPath = QStringList(8, longName).join(QLatin1Char('/')) + QStringLiteral("/Long.wav");
        QTest::addRow("relative") << "Artist/Song.wav" << "Artist/Song.wav";
        QTest::addRow("relative with ./") << "Song.wav" << "./Song.wav";
        QTest::addRow("absolute") << "Artist/Song.wav" << "@/Artist/Song.wav";
        // In a URL the space must be written %20 and the # %23, or the # would begin a fragment
        // and cut the name short.
        QTest::addRow("file URL") << "A B/Song #1.wav" << "file://@/A%20B/Song%20%231.wav";
        QTest::addRow("file URL with localhost") << "Song.wav" << "file://localhost@/Song.wav";
        QTest::addRow("non-ASCII") << "Élodie/Café Lumière – 東京.wav" << "Élodie/Café Lumière – 東京.wav";
        QTest::addRow("non-ASCII URL") << "Åse/Ærø.wav"
                                       << "file://@/%C3%85se/%C3%86r%C3%B8.wav";
        QTest::addRow("very long path") << longPath << longPath;
        QTest::addRow("inside through ..") << "Song.wav" << "Artist/../Song.wav";
    }
    void entryFormsAreReadAndStruck()
    {
        QFETCH(QString, inside);
        QFETCH(QString, location);
        // The entry "Artist/../Song.wav" passes through this folder, so it must exist even in rows
        // that keep no file there.
        QVERIFY(QDir().mkpath(file(QStringLiteral("Artist"))));
        // 125 seconds are 2 times 60 and 5 more, hence the 2:05 expected below.
        addTrack(inside, song("Éclat", QStringLiteral("Ünder"), 125));
        const QByteArray playlist = "#EXTM3U\n#EXTINF:125,Ünder - Éclat\n" + QString(location).replace(QLatin1Char('@'), m_music).toUtf8() + "\n";
        QVERIFY(writeBytes(block(), playlist));

        const auto tracks = readBack();
        QCOMPARE(tracks.size(), 1);
        QCOMPARE(tracks[0].persistentID, idOf(inside));
        QCOMPARE(tracks[0].name, QStringLiteral("Éclat"));
        QCOMPARE(tracks[0].artist, QStringLiteral("Ünder"));
        QCOMPARE(tracks[0].album, QStringLiteral("Album"));
        QCOMPARE(tracks[0].year, 2001);
        QCOMPARE(tracks[0].time, QStringLiteral("2:05"));

        // This bridge has not read The Block itself, so the track must carry what is needed to
        // find its file again.
        auto struck = bridge()->strike(tracks[0]);
        QVERIFY(struck);
        QCOMPARE(struck.value(), Outcome::Struck);
        QVERIFY(!QFile::exists(file(inside)));
        QCOMPARE(trashed(), QStringList{QFileInfo(inside).fileName()});
        // The entry took its #EXTINF line with it, and the header alone remains.
        QCOMPARE(contents(block()), QByteArray("#EXTM3U\n"));
    }

    void persistentIDsAreStable()
    {
        addTrack(QStringLiteral("One.wav"), song("One"));
        addTrack(QStringLiteral("Sub/Two.wav"), song("Two"));
        // Two files in four spellings: the third entry leads back to One.wav through "..", and the
        // fourth names Sub/Two.wav by its absolute path.
        QVERIFY(writeBytes(block(), "One.wav\nSub/Two.wav\nSub/../One.wav\n" + file(QStringLiteral("Sub/Two.wav")).toUtf8() + "\n"));
        const auto first = readBack();
        QCOMPARE(first.size(), 4);
        for (const CondemnedTrack &track : first)
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(track.persistentID).hasMatch(),
                     qPrintable(track.persistentID));
        // The same file under another name in the playlist is the same track; another file is not.
        QCOMPARE(first[2].persistentID, first[0].persistentID);
        QCOMPARE(first[3].persistentID, first[1].persistentID);
        QVERIFY(first[0].persistentID != first[1].persistentID);
        // Across hosts, and with the folder moved: the ID comes from the path inside the folder
        // (the absolute entry now names a file that is gone).
        QCOMPARE(idsOf(readBack()), idsOf(first));
        const QString moved = m_music + QStringLiteral("-moved");
        QVERIFY(QDir().rename(m_music, moved));
        // Without this the next readBack would look for The Block under the old name.
        m_music = moved;
        QCOMPARE(idsOf(readBack()).mid(0, 3), idsOf(first).mid(0, 3));
    }

    void readOutcomes_data()
    {
        QTest::addColumn<QByteArray>("playlist"); // empty: none
        QTest::addColumn<QStringList>("read");    // name|artist|time of each, or the error number
        QTest::addRow("no playlist") << QByteArray() << QStringList{"-1728"};
        QTest::addRow("an empty playlist") << QByteArray("#EXTM3U\n") << QStringList{};
        QTest::addRow("duplicates kept, in order")
            << QByteArray("Two.wav\nOne.wav\nTwo.wav\n") << QStringList{"Two|Artist|0:02", "One||0:01", "Two|Artist|0:02"};
        QTest::addRow("a missing file, from its #EXTINF")
            << QByteArray("#EXTM3U\n#EXTINF:61,Gone Band - Gone Song\nGone/Gone.wav\nOne.wav\n")
            << QStringList{"Gone Song|Gone Band|", "One||0:01"};
        QTest::addRow("a missing file, from its name")
            << QByteArray("#EXTINF:-1,\nGone/Gone Song.flac\n") << QStringList{"Gone Song||"};
        QTest::addRow("a file without tags, from its name") << QByteArray("Noise.wav\n") << QStringList{"Noise||"};
        QTest::addRow("a stream") << QByteArray("#EXTINF:-1,Radio\nhttp://127.0.0.1:9/stream\n") << QStringList{"Radio||"};
    }
    void readOutcomes()
    {
        QFETCH(QByteArray, playlist);
        QFETCH(QStringList, read);
        addTrack(QStringLiteral("One.wav"), song("One", std::nullopt));
        addTrack(QStringLiteral("Two.wav"), song("Two", QStringLiteral("Artist"), 2));
        QVERIFY(writeBytes(file(QStringLiteral("Noise.wav")), "not audio at all"));
        if (!playlist.isEmpty())
            QVERIFY(writeBytes(block(), playlist));
        auto answer = bridge()->readBlock();
        QStringList got;
        if (!answer)
            got.append(QString::number(answer.error().number));
        else
            for (const CondemnedTrack &track : answer.value())
                got.append(QStringList{track.name, track.artist, track.time}.join(QLatin1Char('|')));
        QCOMPARE(got, read);
    }

    // What cannot be read is an error that says what it was; a read that could be made is never guessed.
    // What an #EXTINF says of a length: seconds a count can hold, else nothing known.
    void extinfLengths_data()
    {
        QTest::addColumn<QByteArray>("length");
        QTest::addColumn<qint64>("seconds"); // -1: unknown
        QTest::addRow("whole") << QByteArray("61") << qint64(61);
        QTest::addRow("a fraction") << QByteArray("1.6") << qint64(2);
        QTest::addRow("unknown") << QByteArray("-1") << qint64(-1);
        QTest::addRow("beyond any count") << QByteArray("2E21") << qint64(-1);
        QTest::addRow("infinite") << QByteArray("inf") << qint64(-1);
        QTest::addRow("not a number") << QByteArray("nan") << qint64(-1);
    }
    void extinfLengths()
    {
        QFETCH(QByteArray, length);
        QFETCH(qint64, seconds);
        const Playlist playlist = Playlist::parse("#EXTM3U\n#EXTINF:" + length + ",Band - Song\nSong.wav\n",
                                                  QStringLiteral("The Block.m3u8"));
        QCOMPARE(playlist.entries().size(), 1);
        const Playlist::Info info = playlist.infoOf(playlist.entries().first());
        QCOMPARE(info.seconds.value_or(-1), seconds);
        QCOMPARE(info.title, QStringLiteral("Band - Song"));
    }

    void unreadableFolderOrPlaylist_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addRow("an unreadable folder") << "folder";
        QTest::addRow("an unreadable playlist") << "playlist";
    }
    void unreadableFolderOrPlaylist()
    {
        QFETCH(QString, what);
        addTrack(QStringLiteral("One.wav"), song("One"));
        QVERIFY(writeBytes(block(), "One.wav\n"));
        auto bridgeOnIt = bridge();
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(m_music, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::setPermissions(block(), QFile::ReadOwner | QFile::WriteOwner);
        });
        QString named = m_music;
        if (what == QLatin1String("folder"))
            QVERIFY(QFile::setPermissions(m_music, QFile::WriteOwner));
        else {
            QVERIFY(QFile::setPermissions(block(), QFile::WriteOwner));
            named = block();
        }
        WithoutOverride ordinary;
        if (!ordinary.binds())
            QSKIP("root here keeps every permission and may not lower them");
        const auto answer = bridgeOnIt->readBlock();
        QVERIFY(!answer);
        QCOMPARE(answer.error().number, MusicFault::generalError);
        QVERIFY2(answer.error().message.contains(named), qPrintable(answer.error().message));
        QVERIFY2(answer.error().message.contains(QStringLiteral("cannot be read")), qPrintable(answer.error().message));
    }

    // A folder not made yet holds no Block: the missing-Block screen says what to make, and where.
    void aMissingFolderHoldsNoBlock()
    {
        auto bridgeOnIt = bridge();
        QVERIFY(QDir(m_music).removeRecursively());
        const BlockRead answer = bridgeOnIt->read();
        QCOMPARE(answer.kind, BlockRead::Kind::NoBlock);
        QCOMPARE(answer.fault.number, MusicFault::noSuchObject);
        QVERIFY(!QFileInfo::exists(m_music)); // reading makes nothing
    }

    void strikeOutcomes_data()
    {
        QTest::addColumn<QString>("change");   // what happens between the read and the strike
        QTest::addColumn<QString>("expected"); // the outcome, or the error number
        QTest::addColumn<bool>("moved");       // whether the file went to the Trash
        QTest::addRow("struck") << "" << "struck" << true;
        QTest::addRow("names compared as Music does") << "case" << "struck" << true;
        QTest::addRow("the file removed") << "remove" << "gone" << false;
        QTest::addRow("taken off The Block by another player") << "unlist" << "struck" << true;
        QTest::addRow("another title now") << "retitle" << "mismatch" << false;
        QTest::addRow("another artist now") << "re-artist" << "mismatch" << false;
        QTest::addRow("an ID nobody has") << "unknown" << "gone" << false;
        QTest::addRow("a read-only folder") << "read-only" << "-2700" << false;
        QTest::addRow("a home without its data folder yet") << "no data folder" << "struck" << true;
    }
    void strikeOutcomes()
    {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        QFETCH(bool, moved);
        addTrack(QStringLiteral("Ferry/Lantern.wav"), song("Lanterns Över Vell", QStringLiteral("The Quiet Ferrymen")));
        addTrack(QStringLiteral("Other.wav"), song("Other"));
        const QByteArray playlist = "#EXTM3U\n#EXTINF:1,The Quiet Ferrymen - Lanterns\nFerry/Lantern.wav\nOther.wav\n";
        QVERIFY(writeBytes(block(), playlist));
        auto office = bridge();
        auto read = office->readBlock();
        QVERIFY(read);
        CondemnedTrack subject = read.value().at(0);
        const QString path = file(QStringLiteral("Ferry/Lantern.wav"));
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(file(QStringLiteral("Ferry")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });

        if (change == QLatin1String("case")) {
            subject.name = QStringLiteral("LANTERNS ÖVER VELL");
            subject.artist = QStringLiteral("the quiet ferrymen");
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QLatin1String("unlist")) {
            QVERIFY(writeBytes(block(), "#EXTM3U\nOther.wav\n"));
        } else if (change == QLatin1String("retitle")) {
            QVERIFY(!SampleFolder::retag(path, QStringLiteral("Something Else"), QStringLiteral("The Quiet Ferrymen")));
        } else if (change == QLatin1String("re-artist")) {
            QVERIFY(!SampleFolder::retag(path, QStringLiteral("Lanterns Över Vell"), std::nullopt));
        } else if (change == QLatin1String("unknown")) {
            subject.persistentID = QStringLiteral("0123456789ABCDEF");
        } else if (change == QLatin1String("no data folder")) {
            QVERIFY(QDir(QDir::homePath() + QStringLiteral("/.local/share")).removeRecursively());
        } else if (change == QLatin1String("read-only")) {
            QVERIFY(QFile::setPermissions(file(QStringLiteral("Ferry")), QFile::ReadOwner | QFile::ExeOwner));
        }
        const QByteArray before = contents(block());

        WithoutOverride ordinary;
        if (!ordinary.binds())
            QSKIP("root here keeps every permission and may not lower them");
        const auto outcome = office->strike(subject);
        QString got;
        if (!outcome)
            got = QString::number(outcome.error().number);
        else
            got = outcome.value() == Outcome::Struck ? "struck" : outcome.value() == Outcome::AlreadyGone ? "gone" : "mismatch";
        QCOMPARE(got, expected);
        QCOMPARE(trashed(), moved ? QStringList{"Lantern.wav"} : QStringList{});
        if (change != QLatin1String("remove"))
            QCOMPARE(QFile::exists(path), !moved);
        if (!outcome)
            QVERIFY2(outcome.error().message.contains(path), qPrintable(outcome.error().message));
        // The Block loses the struck file's entry and nothing else; otherwise it is left as it was.
        // A rewrite begun and given up leaves nothing of itself behind.
        QCOMPARE(QDir(m_music).entryList({QStringLiteral("The Block.m3u8?*")}, QDir::Files | QDir::Hidden), QStringList{});
        // A file found gone leaves The Block as a struck one does.
        if ((moved || change == QLatin1String("remove")) && change != QLatin1String("unlist"))
            QCOMPARE(contents(block()), QByteArray("#EXTM3U\nOther.wav\n"));
        else
            QCOMPARE(contents(block()), before);
    }

    // An entry that leads out of the folder is never followed to delete anything.
    void entriesLeavingTheFolderAreRefused_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addRow("..") << "../Outside/Kept.wav";
        QTest::addRow("absolute") << "@/../Outside/Kept.wav";
        QTest::addRow("file URL") << "file://@/../Outside/Kept.wav";
        QTest::addRow("a symlink to a file") << "Link.wav";
        QTest::addRow("through a symlinked folder") << "Linked/Kept.wav";
        QTest::addRow("a symlinked folder then ..") << "Linked/../Outside/Kept.wav";
    }
    void entriesLeavingTheFolderAreRefused()
    {
        QFETCH(QString, location);
        const QString outside = m_music + QStringLiteral("-outside");
        QVERIFY(QDir().mkpath(outside + QStringLiteral("/Outside")));
        const QString kept = outside + QStringLiteral("/Outside/Kept.wav");
        QVERIFY(!SampleFolder::writeTrack(kept, song("Kept")));
        QVERIFY(QFile::link(kept, file(QStringLiteral("Link.wav"))));
        QVERIFY(QFile::link(outside + QStringLiteral("/Outside"), file(QStringLiteral("Linked"))));
        // The folder's neighbour, reached by "..", lies beside it: make the music folder the inner one.
        const QString inner = outside + QStringLiteral("/Inner");
        QVERIFY(QDir().rename(m_music, inner));
        m_music = inner;
        const QByteArray playlist = "#EXTM3U\n" + QString(location).replace(QLatin1Char('@'), m_music).toUtf8() + "\n";
        QVERIFY(writeBytes(block(), playlist));

        auto office = bridge();
        const auto read = office->readBlock();
        QVERIFY(read);
        QCOMPARE(namesOf(read.value()), QStringList{"Kept · Artist"});
        const auto outcome = office->strike(read.value().at(0));
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().number, MusicFault::generalError);
        QVERIFY2(outcome.error().message.contains(QStringLiteral("outside the music folder")), qPrintable(outcome.error().message));
        QVERIFY(QFileInfo(kept).isFile());
        QCOMPARE(trashed(), QStringList{});
        QCOMPARE(contents(block()), playlist);
    }

    // With no Trash to take the file it stays where it is, and nowhere else gets it instead.
    void noTrashLeavesTheFileInPlace()
    {
        addTrack(QStringLiteral("Kept.wav"), song("Kept"));
        const QByteArray playlist = "#EXTM3U\nKept.wav\n";
        QVERIFY(writeBytes(block(), playlist));
        auto office = bridge();
        const auto read = office->readBlock();
        QVERIFY(read);
        // A data folder that is a file: the home's Trash cannot be made there.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const QString blocked = m_home.filePath(QStringLiteral("not-a-folder"));
        QVERIFY(writeBytes(blocked, "a file"));
        qputenv("XDG_DATA_HOME", blocked.toUtf8());
        const QString started = QDir::currentPath();
        const QString elsewhere = m_home.filePath(QStringLiteral("started-here"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir::setCurrent(elsewhere));
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_DATA_HOME", dataHome);
            QDir::setCurrent(started);
        });
        const auto outcome = office->strike(read.value().at(0));
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().number, MusicFault::generalError);
        QVERIFY2(outcome.error().message.contains(QStringLiteral("cannot be moved to the Trash")), qPrintable(outcome.error().message));
        QVERIFY(QFileInfo(file(QStringLiteral("Kept.wav"))).isFile());
        QCOMPARE(contents(block()), playlist);
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }

    // An entry that is no file of this folder is never struck, whether or not something is there.
    void entriesOfNoFileHereAreStayed_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addRow("a stream") << QByteArray("http://127.0.0.1:9/stream.mp3");
        QTest::addRow("another machine's file") << QByteArray("file://elsewhere/Music/Song.wav");
        QTest::addRow("a missing file outside") << QByteArray("../Gone/Song.wav");
    }
    void entriesOfNoFileHereAreStayed()
    {
        QFETCH(QByteArray, entry);
        const QByteArray playlist = "#EXTM3U\n#EXTINF:10,Someone - Song\n" + entry + "\n";
        QVERIFY(writeBytes(block(), playlist));
        auto office = bridge();
        const auto read = office->readBlock();
        QVERIFY(read);
        QCOMPARE(namesOf(read.value()), QStringList{"Song · Someone"});
        const auto outcome = office->strike(read.value().at(0));
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().number, MusicFault::generalError);
        QVERIFY2(outcome.error().message.contains(QStringLiteral("outside the music folder")), qPrintable(outcome.error().message));
        QCOMPARE(contents(block()), playlist);
    }

    // Comments, directives, blank lines, a byte-order mark, line ends of either kind and other
    // entries stay exactly as they were written; only the struck file's entries and their #EXTINF go.
    void otherLinesAreKeptByteForByte()
    {
        addTrack(QStringLiteral("Struck.wav"), song("Struck"));
        addTrack(QStringLiteral("Kept.wav"), song("Kept"));
        const QByteArray head = "\xEF\xBB\xBF#EXTM3U\r\n# a comment, kept\r\n\r\n#PLAYLIST:The Block\n";
        // The #EXTGRP line and the line of blanks follow an entry that stays, and directly before
        // the second struck entry, so they show that a removal takes no more than its own lines.
        const QByteArray kept = "#EXTINF:1,Artist - Kept\r\nKept.wav\r\n#EXTGRP:kept\n   \n";
        const QByteArray tail = "#EXTINF:1,Artist - Kept again\nKept.wav";
        const QByteArray struck1 = "#EXTINF:1,Artist - Struck\r\nStruck.wav\r\n";
        // The same file spelled another way and without an #EXTINF: one strike has to remove both
        // entries, and must not take the line before this one for its #EXTINF.
        const QByteArray struck2 = "./Struck.wav\n";
        QVERIFY(writeBytes(block(), head + struck1 + kept + struck2 + tail));
        auto office = bridge();
        const auto read = office->readBlock();
        QVERIFY(read);
        QCOMPARE(namesOf(read.value()), (QStringList{"Struck · Artist", "Kept · Artist", "Struck · Artist", "Kept · Artist"}));
        const auto outcome = office->strike(read.value().at(0));
        QVERIFY(outcome);
        QCOMPARE(outcome.value(), Outcome::Struck);
        // The tail has no line end, and the rewrite may not add one.
        QCOMPARE(contents(block()), head + kept + tail);
        // The rewritten playlist must still be writable by its owner, or the next strike or
        // another player could not change it.
        QCOMPARE(QFileInfo(block()).permissions() & QFile::WriteOwner, QFile::WriteOwner);
    }

    // A plain .m3u in a legacy encoding is read, and rewritten with its bytes unchanged.
    void legacyPlaylistIsKeptInItsEncoding()
    {
        addTrack(QStringLiteral("Café.wav"), song("Café"));
        addTrack(QStringLiteral("Two.wav"), song("Two"));
        // In Latin-1 the é is the single byte E9, which is not valid UTF-8 before a full stop or a
        // line end, so these bytes cannot be read as UTF-8.
        const QByteArray latin1 = QStringLiteral("#EXTM3U\n#EXTINF:1,Artist - Café\nCafé.wav\n#EXTINF:1,Zoë - Two\nTwo.wav\n").toLatin1();
        // There is no .m3u8 in this case, so the host has to find The Block under the other
        // ending.
        const QString m3u = file(QStringLiteral("The Block.m3u"));
        QVERIFY(writeBytes(m3u, latin1));
        auto office = bridge();
        const auto read = office->readBlock();
        QVERIFY(read);
        QCOMPARE(namesOf(read.value()), (QStringList{"Café · Artist", "Two · Artist"}));
        QVERIFY(office->strike(read.value().at(0)));
        // The ë of the entry that stays must still be one byte; a rewrite in UTF-8 would turn it
        // into two.
        QCOMPARE(contents(m3u), QStringLiteral("#EXTM3U\n#EXTINF:1,Zoë - Two\nTwo.wav\n").toLatin1());
    }

    // Entries as players resolve them: backslashes, the other Unicode composition, another case
    // where exactly one file fits; an entry that fits no file is a subject the library lacks,
    // and its strike finds it gone and takes it off The Block.
    void entrySpellingsAsPlayersResolveThem_data()
    {
        QTest::addColumn<QStringList>("files"); // the files in the folder
        QTest::addColumn<QString>("location");  // how the playlist names the first one
        QTest::addColumn<bool>("found");
        const QString nfc = QStringLiteral("Café Müller.wav");
        const QString nfd = nfc.normalized(QString::NormalizationForm_D);
        QTest::addRow("backslashes") << QStringList{"Compilations/Klavierstücke/00 Release 30.wav"}
                                     << "Compilations\\Klavierstücke\\00 Release 30.wav" << true;
        QTest::addRow("decomposed entry, composed file") << QStringList{nfc} << nfd << true;
        QTest::addRow("composed entry, decomposed file") << QStringList{nfd} << nfc << true;
        QTest::addRow("another case, one file fits") << QStringList{"Artist/Song.wav"} << "ARTIST/song.WAV" << true;
        QTest::addRow("another case, two files fit") << QStringList{"Song.wav", "SONG.wav"} << "song.wav" << false;
        QTest::addRow("no file at all") << QStringList{"Other.wav"} << "Gone/Gone.wav" << false;
    }
    void entrySpellingsAsPlayersResolveThem()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, location);
        QFETCH(bool, found);
        for (const QString &inside : files)
            addTrack(inside, song("Éclat", QStringLiteral("Ünder"), 125));
        QVERIFY(writeBytes(block(), "#EXTM3U\n#EXTINF:125,Listed - As Listed\n" + location.toUtf8() + "\n"));
        auto office = bridge();
        const auto read = office->readBlock();
        QVERIFY(read);
        QCOMPARE(read.value().size(), 1);
        const CondemnedTrack track = read.value().at(0);
        if (found) {
            QCOMPARE(track.persistentID, idOf(files.first()));
            QCOMPARE((QStringList{track.name, track.artist, track.album, track.time}), (QStringList{"Éclat", "Ünder", "Album", "2:05"}));
        } else {
            QCOMPARE((QStringList{track.name, track.artist, track.album, QString::number(track.year), track.time}),
                     (QStringList{"As Listed", "Listed", "", "0", ""}));
        }
        const auto outcome = office->strike(track);
        QVERIFY(outcome);
        QCOMPARE(outcome.value(), found ? Outcome::Struck : Outcome::AlreadyGone);
        QCOMPARE(trashed(), found ? QStringList{QFileInfo(files.first()).fileName()} : QStringList{});
        for (const QString &inside : files.mid(found ? 1 : 0))
            QVERIFY(QFileInfo(file(inside)).isFile());
        office.reset();
        QCOMPARE(contents(block()), QByteArray("#EXTM3U\n"));
    }

    // The folder read is the folder struck: a root that is a link re-pointed after the read
    // stays the strikes, and nothing in either folder is moved.
    void aRootRepointedAfterTheReadStaysTheStrikes()
    {
        const QString first = m_music + QStringLiteral("-first");
        const QString second = m_music + QStringLiteral("-second");
        for (const QString &folder : {first, second}) {
            QVERIFY(!SampleFolder::writeTrack(folder + QStringLiteral("/Song.wav"), song("Song")));
            QVERIFY(writeBytes(folder + QStringLiteral("/The Block.m3u8"), "#EXTM3U\nSong.wav\n"));
        }
        const QString link = m_music + QStringLiteral("-link");
        QVERIFY(QFile::link(first, link));
        auto office = std::make_unique<HostAnswers>(std::make_unique<FolderHost>(link));
        const auto read = office->readBlock();
        QVERIFY(read);
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(second, link));
        const auto outcome = office->strike(read.value().at(0));
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().number, MusicFault::generalError);
        QVERIFY2(outcome.error().message.contains(QStringLiteral("no longer the folder that was read")), qPrintable(outcome.error().message));
        QVERIFY(QFileInfo(first + QStringLiteral("/Song.wav")).isFile());
        QVERIFY(QFileInfo(second + QStringLiteral("/Song.wav")).isFile());
        QCOMPARE(trashed(), QStringList{});
    }

    // A name the Trash cannot record is stayed at once with its reason; the run goes on.
    void aNameTooLongForTheTrashIsStayed()
    {
        const QString longName = QString(245, QLatin1Char('n')) + QStringLiteral(".wav");
        addTrack(longName, song("Long"));
        addTrack(QStringLiteral("Short.wav"), song("Short"));
        const QByteArray playlist = "#EXTM3U\n" + longName.toUtf8() + "\nShort.wav\n";
        QVERIFY(writeBytes(block(), playlist));
        auto office = bridge();
        const auto read = office->readBlock();
        QVERIFY(read);
        const auto outcome = office->strike(read.value().at(0));
        QVERIFY(!outcome);
        QVERIFY2(outcome.error().message.contains(QStringLiteral("249 bytes long")), qPrintable(outcome.error().message));
        QVERIFY(QFileInfo(file(longName)).isFile());
        const auto next = office->strike(read.value().at(1));
        QVERIFY(next);
        QCOMPARE(next.value(), Outcome::Struck);
        office.reset();
        QCOMPARE(contents(block()), "#EXTM3U\n" + longName.toUtf8() + "\n");
        QCOMPARE(QDir(QDir::homePath() + QStringLiteral("/.local/share/Trash/info")).entryList(QDir::Files), QStringList{"Short.wav.trashinfo"});
    }

    // Killed again and again at random moments of runs of strikes, the office leaves each file
    // where it was or in the Trash with a valid record, and The Block's playlist whole: without
    // some struck files' entries, never without a file still in place. The entries of files
    // struck since the last rewrite stay; the next run finds them gone and takes them off.
    void killedMidStrikeLeavesEverythingWhole()
    {
        constexpr int rounds = 30;
        constexpr int count = 25;
        int kills = 0, struckTotal = 0, listedInTrash = 0, strayRecords = 0, takenOffLater = 0;
        const QString trash = QDir::homePath() + QStringLiteral("/.local/share/Trash");
        for (int round = 0; round < rounds; ++round) {
            m_music = m_home.filePath(QStringLiteral("Kill-%1-%2").arg(m_case).arg(round));
            QDir(trash).removeRecursively();
            QByteArray playlist = "#EXTM3U\n";
            QStringList names;
            for (int i = 0; i < count; ++i) {
                const QString name = QStringLiteral("Track %1.wav").arg(i, 3, 10, QLatin1Char('0'));
                addTrack(name, song(qPrintable(name)));
                names.append(name);
                playlist += "#EXTINF:1,Artist - " + name.toUtf8() + "\n" + name.toUtf8() + "\n# between\n";
            }
            // A long playlist, so that a kill may come in the middle of its rewrite.
            for (int i = 0; i < 20000; ++i)
                playlist += "# kept as written\n";
            QVERIFY(writeBytes(block(), playlist));

            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--strike-every"), m_music});
            QVERIFY(child.waitForStarted());
            // Killed once a random number of strikes is reported, a random moment after it.
            const int reported = QRandomGenerator::global()->bounded(0, count);
            QByteArray said;
            while (said.count('\n') < reported && child.state() == QProcess::Running) {
                if (child.waitForReadyRead(30000))
                    said += child.readAllStandardOutput();
            }
            ::usleep(QRandomGenerator::global()->bounded(0, 40000));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(30000));
            kills += child.exitStatus() == QProcess::CrashExit;

            const QStringList inTrash = QDir(trash + QStringLiteral("/files")).entryList(QDir::Files);
            QList<int> trashedPositions;
            for (int i = 0; i < count; ++i) {
                const bool inPlace = QFile::exists(file(names[i]));
                const bool thrown = inTrash.contains(names[i]);
                QVERIFY2(inPlace != thrown, qPrintable(names[i]));
                if (thrown) {
                    const Record record = recordOf(trash, names[i] + QStringLiteral(".trashinfo"));
                    QVERIFY2(record.error.isEmpty(), qPrintable(names[i] + record.error));
                    QCOMPARE(record.path, QFileInfo(file(names[i])).absoluteFilePath());
                    trashedPositions.append(i);
                }
            }
            // A record whose file was never moved (killed between the two) names a file in place.
            for (const QString &info : QDir(trash + QStringLiteral("/info")).entryList(QDir::Files)) {
                if (!inTrash.contains(info.chopped(10))) {
                    ++strayRecords;
                    QVERIFY(QFile::exists(file(info.chopped(10))));
                }
            }
            struckTotal += int(trashedPositions.size());
            // The playlist is the original without some of the struck files' entries.
            const Playlist original = Playlist::parse(playlist, QStringLiteral("The Block.m3u8"));
            const Playlist now = Playlist::parse(contents(block()), QStringLiteral("The Block.m3u8"));
            QList<int> removed;
            for (int i = 0; i < count; ++i) {
                const bool listed = std::any_of(now.entries().begin(), now.entries().end(),
                                                [&](const Playlist::Entry &entry) { return entry.location == names[i]; });
                if (!listed) {
                    QVERIFY2(trashedPositions.contains(i), qPrintable(names[i] + QStringLiteral(" left The Block but not its place")));
                    removed.append(i);
                } else if (trashedPositions.contains(i)) {
                    ++listedInTrash;
                }
            }
            QCOMPARE(contents(block()), original.without(removed));
            // The next run finds the listed ones gone and takes them off.
            {
                auto office = bridge();
                const auto read = office->readBlock();
                QVERIFY(read);
                for (const CondemnedTrack &track : read.value()) {
                    if (!QFile::exists(file(track.name)) && track.time.isEmpty()) {
                        const auto outcome = office->strike(track);
                        QVERIFY(outcome);
                        QCOMPARE(outcome.value(), Outcome::AlreadyGone);
                        ++takenOffLater;
                    }
                }
            }
            const Playlist after = Playlist::parse(contents(block()), QStringLiteral("The Block.m3u8"));
            QCOMPARE(after.entries().size(), qsizetype(count - trashedPositions.size()));
        }
        QCOMPARE(kills, rounds);
        QCOMPARE(takenOffLater, listedInTrash);
        qInfo("%d kills; %d files in the Trash, each with a valid record; %d of them still listed and taken off by the next run; "
              "%d records left by a kill between record and move",
              kills, struckTotal, listedInTrash, strayRecords);
    }
};

// The child of the kill test: strikes every track of The Block in order, saying so after each.
static int strikeEvery(const QString &folder)
{
    auto office = std::make_unique<HostAnswers>(std::make_unique<FolderHost>(folder));
    auto read = office->readBlock();
    if (!read)
        return 2;
    int done = 0;
    for (const CondemnedTrack &track : read.value()) {
        if (!office->strike(track))
            return 3;
        std::printf("struck %d\n", ++done);
        std::fflush(stdout);
        // The office's pause between two strikes.
        ::usleep(30000);
    }
    // Done before the kill came: wait for it, so that the test sees the same end either way.
    while (std::getchar() != EOF) {
    }
    return 0;
}

// The application object comes first because both ways need it: the child to strike, and the tests
// to run and to find this executable's path.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Must be settled before qExec, which would try to read the argument as one of its own
    // options.
    if (argc == 3 && qstrcmp(argv[1], "--strike-every") == 0)
        return strikeEvery(QString::fromLocal8Bit(argv[2]));
    tst_FolderHost test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_folderhost.moc"
