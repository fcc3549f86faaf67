#include "music/standin/MusicLibrary.h"
#include "music/standin/StandInHost.h"
#include "music/standin/TextPool.h"
#include "support/FileBytes.h"
#include "support/HostAnswers.h"
#include "support/StandInHosts.h"
#include "support/TestHome.h"
#include "support/TrackLines.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <cstdio>

using Outcome = HostAnswers::Outcome;

// strike_data() sends these through QTest's table, whose columns hold metatypes. The optional
// keeps a missing name apart from an empty one, and the rows depend on that difference.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The persistent ID is left empty, and the tests use the IDs that addTrack() and addTracks() hand
// back. An argument left out stays nullopt, which is a missing value and not an empty text or a
// zero.
LibraryTrack track(std::optional<QString> name, std::optional<QString> artist, std::optional<QString> album = std::nullopt,
                   std::optional<qint32> year = std::nullopt, std::optional<double> duration = std::nullopt)
{
    return LibraryTrack{QString(), std::move(name), std::move(artist), std::move(album), year, duration};
}

// Order and repeats are kept, so comparing two of these lists also checks the sequence of a
// playlist and a track that stands in it twice.
QStringList idsOf(const QList<LibraryTrack> &tracks)
{
    QStringList ids;
    for (const LibraryTrack &t : tracks)
        ids.append(t.persistentID);
    return ids;
}

// The view borrows the bytes and owns nothing. A temporary passed in lives until the end of the
// full expression, so the result may be used inside the same call but not stored.
std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// Runs SQL on a plain connection of the test's own, outside the library's code.
void rawSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    // On failure QCOMPARE and QVERIFY2 return from this helper alone: the test is marked failed,
    // but its body runs on after the call.
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char *message = nullptr;
    const int code = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    // The text is copied before sqlite3_free() releases it. SQLite leaves the pointer null when
    // there was no error, hence the empty fallback.
    const QString why = QString::fromUtf8(message ? message : "");
    sqlite3_free(message);
    // Closed before the check below, because a failing QVERIFY2 returns at once and would leave
    // the connection open on the library.
    sqlite3_close(db);
    QVERIFY2(code == SQLITE_OK, qPrintable(why));
}

// Gives "ok" for a whole database, otherwise the first problem that SQLite reports. The connection
// is read-only, so asking about a path with no file does not create one.
QString integrity(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    // This text stays when no row comes back, for example when the file cannot be opened or is no
    // database, so a comparison with "ok" fails in those cases too.
    QString result = QStringLiteral("<no answer>");
    if (sqlite3_step(statement) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    // The column text belongs to the statement and goes with it, so the result was copied into a
    // QString first.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

} // namespace

// The slots share one home, one folder and one serial number, but no library: each slot or data
// row that needs one calls newLibrary() or makes a folder of its own, so what one leaves behind
// cannot change the answers of the next.
class TestStandIn : public QObject
{
    Q_OBJECT

    TestHome m_home;
    // Holds the libraries of most tests and is removed with its contents when the test object
    // goes.
    QTemporaryDir m_dir;
    // Raised before each use, so no name comes twice. keptLibraryFollowsItsFile() also draws on it
    // to name the files it moves over a library.
    int m_serial = 0;

    // A fresh, empty library in the test's folder.
    QString newLibrary()
    {
        const QString path = m_dir.filePath(QStringLiteral("library-%1.sqlite").arg(++m_serial));
        // The new library has no playlists, not even The Block; a test that wants one calls
        // createBlock(). A failure ends the whole run through qFatal(), since QVERIFY returns
        // without a value and cannot be used in a function that gives one back.
        const auto made = MusicLibrary::create(path);
        if (!made)
            qFatal("could not create a library: %s", qPrintable(made.error().message));
        return path;
    }

    // The caller owns the connection. Tests that need it closed before the next step reset the
    // pointer or let its scope end. MustExist makes a wrong path fail here, where it could
    // otherwise pass for an empty library.
    static std::unique_ptr<MusicLibrary> openLibrary(const QString &path)
    {
        auto opened = MusicLibrary::open(path, MusicLibrary::Opening::MustExist, 2000);
        if (!opened)
            qFatal("could not open the library: %s", qPrintable(opened.error().message));
        return std::move(opened.value());
    }

    // Making the host does not touch the file, so a bad path or a foreign file shows up at the
    // first readBlock() or strike() and not here. Keeping the returned object keeps the same host
    // across several events.
    static std::unique_ptr<HostAnswers> bridge(const QString &path, int timeoutMs = 2000)
    {
        return std::make_unique<HostAnswers>(standInHost(path, timeoutMs));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Never the user's own library: a home and data folder of the test's own.
        QVERIFY(m_home.isValid() && m_dir.isValid());
        // A value set in the shell that starts the tests would otherwise replace the default path
        // and timeout that later tests expect.
        qunsetenv("AXWRIGHT_MUSIC_LIBRARY");
        qunsetenv("AXWRIGHT_MUSIC_TIMEOUT_MS");
    }

    void readsTheBlockInPlaylistOrder()
    {
        const QString path = newLibrary();
        auto library = openLibrary(path);
        // The six tracks cover the edges of the formatting: all values present, all missing, empty
        // texts with a negative year, and lengths below a minute, at exactly an hour and above it.
        const auto ids = library->addTracks({
            track(QStringLiteral("Lanterns"), QStringLiteral("Ferrymen"), QStringLiteral("Harbour"), 2014, 221.0),
            track(std::nullopt, std::nullopt),
            track(QStringLiteral(""), QStringLiteral("X"), QStringLiteral(""), -5, 3725.0),
            track(QStringLiteral("Short"), QStringLiteral("S"), QStringLiteral("A"), 1, 9.0),
            track(QStringLiteral("Hour"), QStringLiteral("H"), QStringLiteral("A"), 2000, 3600.0),
            track(QStringLiteral("Elsewhere"), QStringLiteral("E")),
        });
        QVERIFY(ids);
        const QStringList &id = ids.value();
        // Not the first playlist, and a second one of the same name that is ignored.
        const auto other = library->createPlaylist(QStringLiteral("Other"));
        // id[5] goes into this playlist and into the later twin, but not into The Block, so a line
        // for it in the answer would mean that the wrong playlist was read.
        QVERIFY(other && library->addToPlaylist(other.value(), {id[5], id[0]}));
        const auto block = library->createBlock();
        // id[2] stands here twice and ahead of id[1], so the answer has to follow the playlist
        // with its repeats, not the order in which the tracks were added.
        QVERIFY(block && library->addToPlaylist(block.value(), {id[0], id[2], id[1], id[2], id[3], id[4]}));
        const auto twin = library->createPlaylist(QStringLiteral("THE BLOCK"));
        QVERIFY(twin && library->addToPlaylist(twin.value(), {id[5]}));

        auto scripting = bridge(path);
        QVERIFY(scripting);
        const auto read = scripting->readBlock();
        QVERIFY(read);
        // Each line is ID, name, artist, album, year and length. 221 seconds are 3 minutes 41, and
        // 3725 are 3600 + 120 + 5, so 1:02:05; hours appear only from 3600 on, and 9 seconds are
        // padded to 0:09. A missing name becomes "Untitled subject" while an empty one stays
        // empty; a missing year reads as 0 and a missing length as nothing.
        const QStringList expected = {
            id[0] + "|Lanterns|Ferrymen|Harbour|2014|3:41",
            id[2] + "||X||-5|1:02:05",
            id[1] + "|Untitled subject|||0|",
            id[2] + "||X||-5|1:02:05",
            id[3] + "|Short|S|A|1|0:09",
            id[4] + "|Hour|H|A|2000|1:00:00",
        };
        QCOMPARE(describe(read.value()), expected.join(QLatin1Char('\n')));
    }

    void aThinnedBlockKeepsItsOrder()
    {
        const QString path = newLibrary();
        auto library = openLibrary(path);
        const auto ids = library->addTracks({track(QStringLiteral("a"), QStringLiteral("A")), track(QStringLiteral("b"), QStringLiteral("B")),
                                             track(QStringLiteral("c"), QStringLiteral("C")), track(QStringLiteral("d"), QStringLiteral("D"))});
        QVERIFY(ids && library->createBlock());
        const QStringList &id = ids.value();
        // The Block becomes a, b, c, b, d. Taking out b leaves a, c, d with gaps where it stood,
        // and the b added afterwards must land behind d and not in a gap.
        for (const QString &each : {id[0], id[1], id[2], id[1], id[3]})
            QVERIFY(library->addToBlock(each));
        QCOMPARE(library->removeFromBlock(id[1]).value(), 2); // every item of it
        // Removing a track that has no item left is an error, not a success with a count of 0.
        QCOMPARE(library->removeFromBlock(id[1]).error().kind, LibraryError::Kind::NoSuchObject);
        QVERIFY(library->addToBlock(id[1]));

        const auto read = bridge(path)->readBlock();
        QVERIFY(read);
        QStringList order;
        for (const CondemnedTrack &t : read.value())
            order.append(t.name);
        QCOMPARE(order, (QStringList{"a", "c", "d", "b"}));
    }

    void poolSharesEqualTexts()
    {
        // Enough distinct texts that the table grows several times under the ones already asked for.
        TextPool pool;
        QList<QString> first;
        for (int i = 0; i < 3000; ++i)
            first.append(pool.text(view("Artist " + QByteArray::number(i))));
        // Asked in reverse once all 3000 are in, so each lookup runs against the fully grown table
        // and not against the text that was just added.
        for (int i = 2999; i >= 0; --i) {
            const QString again = pool.text(view("Artist " + QByteArray::number(i)));
            QCOMPARE(again, QStringLiteral("Artist %1").arg(i));
            // Equal text alone would also pass if the pool built a new string each time. Sharing
            // shows that the string handed out first is still the one the pool finds after
            // growing.
            QVERIFY(again.isSharedWith(first.at(i)));
        }
        QCOMPARE(pool.text(""), QString::fromUtf8(""));
        // An empty text must be null or not null exactly as QString::fromUtf8() makes it, so that
        // code which asks isNull() sees no difference between a pooled string and a plain one.
        QCOMPARE(pool.text("").isNull(), QString::fromUtf8("", 0).isNull());
        // The pool takes UTF-8 bytes, so characters of two and three bytes have to come out as
        // single characters.
        QCOMPARE(pool.text("Ä ¬ “x”"), QStringLiteral("Ä ¬ “x”"));
    }

    // Case is ignored, but blanks and extra characters count: "tHe bLoCk" is The Block, while
    // "TheBlock" and a name with a leading blank are not.
    void findsTheBlockAsMusicComparesNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::addRow("The Block") << "The Block" << true;
        QTest::addRow("the block") << "the block" << true;
        QTest::addRow("THE BLOCK") << "THE BLOCK" << true;
        QTest::addRow("tHe bLoCk") << "tHe bLoCk" << true;
        QTest::addRow("The Blocks") << "The Blocks" << false;
        QTest::addRow("TheBlock") << "TheBlock" << false;
        QTest::addRow("leading blank") << " The Block" << false;
        QTest::addRow("The Block 2") << "The Block 2" << false;
    }
    void findsTheBlockAsMusicComparesNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        const QString path = newLibrary();
        auto library = openLibrary(path);
        const auto added = library->addTrack(track(QStringLiteral("N"), QStringLiteral("A")));
        const auto playlist = library->createPlaylist(name);
        // The playlist gets one track, so a found Block reads as one entry and cannot be mistaken
        // for an empty answer.
        QVERIFY(added && playlist && library->addToPlaylist(playlist.value(), {added.value()}));

        const auto read = bridge(path)->readBlock();
        if (found) {
            QVERIFY(read);
            QCOMPARE(read.value().size(), 1);
        } else {
            QVERIFY(!read);
            // No playlist matching the name is a fault, and its message names The Block whatever
            // the playlist in the library is called.
            QCOMPARE(read.error().number, -1728);
            QVERIFY(read.error().message.contains(QStringLiteral("The Block")));
        }
    }

    // A library without The Block answers with a fault, while an empty Block is a success with an
    // empty list. The same host gives both answers, so it must notice the playlist that another
    // connection made in between.
    void emptyAndMissingBlock()
    {
        const QString path = newLibrary();
        auto scripting = bridge(path);
        auto read = scripting->readBlock();
        QVERIFY(!read);
        QCOMPARE(read.error().number, -1728);

        QVERIFY(openLibrary(path)->createBlock());
        read = scripting->readBlock();
        QVERIFY(read);
        QVERIFY(read.value().isEmpty());
    }

    // The first two columns are what the library holds, the next two what the strike expects to
    // find there. The artist and the name must both agree before a track is struck.
    void strike_data()
    {
        QTest::addColumn<std::optional<QString>>("libraryName");
        QTest::addColumn<std::optional<QString>>("libraryArtist");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedArtist");
        QTest::addColumn<Outcome>("outcome");
        // Builds the value from UTF-8, so the accented rows reach the library as proper
        // characters.
        const auto some = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
        const std::optional<QString> none;

        QTest::addRow("exact") << some("Lanterns") << some("Ferrymen") << "Lanterns" << "Ferrymen" << Outcome::Struck;
        QTest::addRow("case ignored") << some("Lanterns") << some("Ferrymen") << "LANTERNS" << "ferrymen" << Outcome::Struck;
        QTest::addRow("accented case ignored") << some("Café Lumière") << some("Élodie") << "CAFÉ LUMIÈRE" << "élodie"
                                               << Outcome::Struck;
        // The library holds é as one character, the subject as e followed by a combining accent.
        // They are the same text written in two ways and must match, whereas "Cafe" and "Café" two
        // rows or so further on are different texts.
        QTest::addRow("accents written apart") << some("Caf\u00e9") << some("A") << "Cafe\u0301" << "A" << Outcome::Struck;
        QTest::addRow("other name") << some("Lanterns") << some("Ferrymen") << "Lantern" << "Ferrymen" << Outcome::Mismatch;
        QTest::addRow("other artist") << some("Lanterns") << some("Ferrymen") << "Lanterns" << "Ferryman" << Outcome::Mismatch;
        QTest::addRow("accent differs") << some("Cafe") << some("A") << "Café" << "A" << Outcome::Mismatch;
        // A missing value counts as empty when compared, so an expected empty artist matches a
        // track that has none, but an expected "Someone" does not.
        QTest::addRow("missing artist as empty") << some("N") << none << "N" << "" << Outcome::Struck;
        QTest::addRow("missing artist, one expected") << some("N") << none << "N" << "Someone" << Outcome::Mismatch;
        QTest::addRow("missing name as empty") << none << some("A") << "" << "A" << Outcome::Struck;
        // The bridge reads a missing name as "Untitled subject", which Music's name never equals.
        QTest::addRow("missing name, untitled expected") << none << some("A") << "Untitled subject" << "A" << Outcome::Mismatch;
    }
    void strike()
    {
        QFETCH(std::optional<QString>, libraryName);
        QFETCH(std::optional<QString>, libraryArtist);
        QFETCH(QString, expectedName);
        QFETCH(QString, expectedArtist);
        QFETCH(Outcome, outcome);

        const QString path = newLibrary();
        auto library = openLibrary(path);
        const auto ids = library->addTracks({track(libraryName, libraryArtist), track(QStringLiteral("Keep"), QStringLiteral("Me"))});
        QVERIFY(ids);
        const QString target = ids.value().at(0);
        const QString bystander = ids.value().at(1);
        const auto block = library->createBlock();
        const auto other = library->createPlaylist(QStringLiteral("Road"));
        // The target stands in The Block twice, with the bystander between, and in a second
        // playlist as well. A strike has to clear all of these places and leave the bystander
        // where it is.
        QVERIFY(block && library->addToPlaylist(block.value(), {target, bystander, target}));
        QVERIFY(other && library->addToPlaylist(other.value(), {target}));

        auto scripting = bridge(path);
        // The fields after the artist hold values that the library does not have. The rows that
        // end in Struck therefore show that ID, name and artist settle the outcome.
        const CondemnedTrack subject{target, expectedName, expectedArtist, QStringLiteral("ignored"), 1,
                                     QStringLiteral("ignored"), QString(), CondemnedTrack::StrikeState::pending()};
        const auto struck = scripting->strike(subject);
        // A mismatch is an answer too, not a fault, so the result holds a value in every row.
        QVERIFY(struck);
        QCOMPARE(struck.value(), outcome);

        // Read over a new connection, so the checks see what was committed to the file.
        library = openLibrary(path);
        if (outcome == Outcome::Struck) {
            QCOMPARE(idsOf(library->tracks().value()), QStringList{bystander});
            QCOMPARE(idsOf(library->playlistTracks(block.value()).value()), QStringList{bystander});
            QVERIFY(library->playlistTracks(other.value()).value().isEmpty());
            QCOMPARE(describe(scripting->readBlock().value()), bystander + "|Keep|Me||0|");
            // Struck once; a second time it is gone already.
            QCOMPARE(scripting->strike(subject).value(), Outcome::AlreadyGone);
        } else {
            // A mismatch changes nothing: the track, both of its items in The Block and the one in
            // the other playlist are all still there, in their order.
            QCOMPARE(idsOf(library->tracks().value()), (QStringList{target, bystander}));
            QCOMPARE(idsOf(library->playlistTracks(block.value()).value()), (QStringList{target, bystander, target}));
            QCOMPARE(idsOf(library->playlistTracks(other.value()).value()), QStringList{target});
        }
        QCOMPARE(integrity(path), QStringLiteral("ok"));
    }

    void strikeOfAnUnknownTrackFindsItGone()
    {
        const QString path = newLibrary();
        auto library = openLibrary(path);
        const auto kept = library->addTrack(track(QStringLiteral("N"), QStringLiteral("A")));
        QVERIFY(kept);
        auto scripting = bridge(path);
        // An unused ID, an empty one, and one made of SQL text that has to be looked up like any
        // other ID. Each subject carries the name and artist of the kept track, so an ID that
        // matched too much would strike that track instead of finding nothing.
        for (const QString &id : {QStringLiteral("0123456789ABCDEF"), QString(), QStringLiteral("' OR 1=1 --")}) {
            const CondemnedTrack subject{id, QStringLiteral("N"), QStringLiteral("A"), {}, 0, {}, {}, {}};
            const auto struck = scripting->strike(subject);
            QVERIFY(struck);
            QCOMPARE(struck.value(), Outcome::AlreadyGone);
        }
        QCOMPARE(idsOf(library->tracks().value()), QStringList{kept.value()});
    }

    void consentWithheld()
    {
        const QString path = newLibrary();
        auto library = openLibrary(path);
        const auto id = library->addTrack(track(QStringLiteral("N"), QStringLiteral("A")));
        // Adding to The Block fails as long as the playlist does not exist; it is not made on the
        // way. The next line creates it and tries again.
        QVERIFY(id && library->addToBlock(id.value()).hasValue() == false);
        QVERIFY(library->createBlock() && library->addToBlock(id.value()));

        auto scripting = bridge(path);
        QVERIFY(scripting->readBlock());
        // The host has already answered once and holds its library open. Consent is withdrawn over
        // the test's connection, so the host has to look it up again at each event.
        QVERIFY(library->setConsentGranted(false));
        QCOMPARE(library->consentGranted().value(), false);

        const auto read = scripting->readBlock();
        QVERIFY(!read);
        QCOMPARE(read.error().number, -1743);
        QCOMPARE(read.error().message, QStringLiteral("Not authorized to send Apple events to Music."));
        const CondemnedTrack subject{id.value(), QStringLiteral("N"), QStringLiteral("A"), {}, 0, {}, {}, {}};
        const auto struck = scripting->strike(subject);
        QVERIFY(!struck);
        QCOMPARE(struck.error().number, -1743);
        // Withheld consent refuses even a strike of a track that does not exist.
        const CondemnedTrack stranger{QStringLiteral("0123456789ABCDEF"), QStringLiteral("N"), QStringLiteral("A"), {}, 0, {}, {}, {}};
        // Without the refusal the answer would be AlreadyGone, so consent must be checked before
        // the track is looked up.
        QCOMPARE(scripting->strike(stranger).error().number, -1743);
        QCOMPARE(library->tracks().value().size(), 1);

        // The same host strikes again as soon as consent is back, so a refusal does not stick to
        // it.
        QVERIFY(library->setConsentGranted(true));
        QCOMPARE(scripting->strike(subject).value(), Outcome::Struck);
    }

    void lockedLibraryTimesOut_data()
    {
        QTest::addColumn<bool>("answeredBefore");
        QTest::addRow("on the first event") << false;
        QTest::addRow("on the connection kept from an earlier event") << true;
    }
    void lockedLibraryTimesOut()
    {
        QFETCH(bool, answeredBefore);
        const QString path = newLibrary();
        auto library = openLibrary(path);
        const auto id = library->addTrack(track(QStringLiteral("N"), QStringLiteral("A")));
        QVERIFY(id && library->createBlock() && library->addToBlock(id.value()));
        // Closes the test's own connection, which leaves the host and the holder below as the two
        // parties to the lock.
        library.reset();
        const CondemnedTrack subject{id.value(), QStringLiteral("N"), QStringLiteral("A"), {}, 0, {}, {}, {}};
        // Milliseconds. The checks below accept a wait from 150 up to 3000, wide enough for a
        // coarse clock or a busy machine, yet enough to tell waiting from failing at once or
        // hanging.
        const int bound = 300;
        auto scripting = bridge(path, bound);
        // Striking an unknown track makes the host open its library without changing anything in
        // it, so the lock then meets a connection that is already in place.
        if (answeredBefore) {
            const CondemnedTrack stranger{QStringLiteral("0123456789ABCDEF"), QStringLiteral("N"), QStringLiteral("A"), {}, 0, {}, {}, {}};
            QCOMPARE(scripting->strike(stranger).value(), Outcome::AlreadyGone);
        }

        // Another writer holds the library.
        sqlite3 *holder = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &holder), SQLITE_OK);
        // BEGIN EXCLUSIVE takes the write lock at once rather than at the first write. The update
        // sets each value to itself, so the library's content is the same during the lock and
        // after the rollback.
        QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE; UPDATE settings SET value = value", nullptr, nullptr, nullptr), SQLITE_OK);

        QElapsedTimer clock;
        clock.start();
        const auto struck = scripting->strike(subject);
        const qint64 waited = clock.elapsed();
        QVERIFY(!struck);
        QCOMPARE(struck.error().number, -1712);
        QCOMPARE(struck.error().message, QStringLiteral("Music got an error: AppleEvent timed out."));
        QVERIFY2(waited >= bound / 2, qPrintable(QString::number(waited)));
        QVERIFY2(waited < 10 * bound, qPrintable(QString::number(waited)));

        // Readers pass a writer: The Block is still read while the lock is held.
        const auto read = scripting->readBlock();
        QVERIFY(read);
        QCOMPARE(read.value().size(), 1);

        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        // The timed-out strike left the track in place and the host usable: once the lock is gone,
        // the same request goes through on the same host.
        QCOMPARE(scripting->strike(subject).value(), Outcome::Struck);
    }

    // 0 is a valid setting and is kept as 0. A negative number or a text that is no number falls
    // back to 5000, the same as no setting at all.
    void timeoutSetting_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("timeout");
        QTest::addRow("unset") << QByteArray() << 5000;
        QTest::addRow("250") << QByteArray("250") << 250;
        QTest::addRow("0") << QByteArray("0") << 0;
        QTest::addRow("negative") << QByteArray("-5") << 5000;
        QTest::addRow("not a number") << QByteArray("soon") << 5000;
    }
    void timeoutSetting()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, timeout);
        // A null byte array stands for a variable that is not set, which is why the "unset" row
        // passes QByteArray() and not an empty text.
        if (value.isNull())
            qunsetenv("AXWRIGHT_MUSIC_TIMEOUT_MS");
        else
            qputenv("AXWRIGHT_MUSIC_TIMEOUT_MS", value);
        QCOMPARE(MusicLibrary::defaultTimeoutMs(), timeout);
        // The variable belongs to the whole process, and createdOnFirstUse() later makes hosts
        // without giving a timeout.
        qunsetenv("AXWRIGHT_MUSIC_TIMEOUT_MS");
    }

    // Five files that a host must refuse without touching them. The last column is a part of the
    // message, which tells a file of another kind from a library that is merely too new.
    void refusesAFileThatIsNoLibrary_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::addRow("garbage bytes") << "garbage" << "is not a Music library";
        QTest::addRow("empty file") << "empty" << "is not a Music library";
        QTest::addRow("SQLite of another schema") << "foreign" << "is not a Music library";
        QTest::addRow("our tables, no mark") << "unmarked" << "is not a Music library";
        QTest::addRow("a newer version") << "newer" << "newer version";
    }
    void refusesAFileThatIsNoLibrary()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Music Library.sqlite"));
        if (kind == QStringLiteral("garbage")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray bytes;
            // The bytes are the same on each run and begin 13, 151. An SQLite file begins with the
            // letter S, which is 83, so this cannot pass for a database.
            for (int i = 0; i < 8192; ++i)
                bytes.append(char((i * 7919 + 13) % 251));
            file.write(bytes);
        } else if (kind == QStringLiteral("empty")) {
            // Opened and closed without a write, which leaves a file of length zero. SQLite itself
            // takes such a file for a new database, so the refusal has to come from the library's
            // own check.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QStringLiteral("foreign")) {
            rawSql(path, "CREATE TABLE songs(title TEXT, artist TEXT); INSERT INTO songs VALUES('a', 'b');");
        } else if (kind == QStringLiteral("unmarked")) {
            // Table names that a library has too, but without the mark that a library carries, so
            // the names alone must not be enough.
            rawSql(path, "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT); CREATE TABLE tracks(id INTEGER PRIMARY KEY);"
                         "CREATE TABLE playlists(id INTEGER PRIMARY KEY, kind TEXT, name TEXT);");
        } else {
            QVERIFY(MusicLibrary::create(path));
            // A proper library in all but its version number. 1 is the version that can be opened,
            // as keptLibraryFollowsItsFile() shows by setting it back.
            rawSql(path, "PRAGMA user_version = 2");
        }
        const QByteArray before = contents(path);
        // Hidden entries are listed as well, so that a journal or any other file left beside the
        // library by the attempt would show in the comparison below.
        const QStringList entries = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        auto scripting = bridge(path);
        QVERIFY(scripting);
        const auto read = scripting->readBlock();
        QVERIFY(!read);
        const CondemnedTrack subject{QStringLiteral("0123456789ABCDEF"), QStringLiteral("N"), QStringLiteral("A"), {}, 0, {}, {}, {}};
        const auto struck = scripting->strike(subject);
        QVERIFY(!struck);
        // Reading and striking must refuse alike, and both messages name the path, so the user can
        // tell which file is meant.
        for (const MusicFault &error : {read.error(), struck.error()}) {
            QCOMPARE(error.number, MusicFault::generalError);
            QVERIFY2(error.message.contains(says), qPrintable(error.message));
            QVERIFY2(error.message.contains(path), qPrintable(error.message));
        }
        QCOMPARE(contents(path), before);
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);

        // The tool refuses it just the same.
        QVERIFY(!MusicLibrary::open(path, MusicLibrary::Opening::MustExist, 100));
        // create() does not write over what stands at the path, not even an empty file or garbage.
        QCOMPARE(MusicLibrary::create(path).error().kind, LibraryError::Kind::AlreadyExists);
        QCOMPARE(contents(path), before);
    }

    void aFolderAtThePathIsRefused()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Music Library.sqlite"));
        // Makes a folder that bears the library's file name. The read must fail on it and leave it
        // a folder.
        QVERIFY(QDir().mkpath(path));
        const auto read = bridge(path)->readBlock();
        QVERIFY(!read);
        QCOMPARE(read.error().number, MusicFault::generalError);
        QVERIFY(QFileInfo(path).isDir());
    }

    void createdOnFirstUse()
    {
        // The configured library, in folders that do not exist yet.
        const QString configured = m_dir.filePath(QStringLiteral("deep/er/Music Library.sqlite"));
        qputenv("AXWRIGHT_MUSIC_LIBRARY", configured.toUtf8());
        // With no path given, the host takes the one from the environment variable set just above.
        auto scripting = std::make_unique<HostAnswers>(standInHost());
        QVERIFY(scripting);
        QVERIFY(!QFile::exists(configured)); // making the host reads nothing
        const auto read = scripting->readBlock();
        QVERIFY(!read);
        // The first read creates the folders and the library, but not The Block, so it still ends
        // in a fault. A new library starts with consent granted.
        QCOMPARE(read.error().number, -1728);
        QVERIFY(QFile::exists(configured));
        QCOMPARE(openLibrary(configured)->consentGranted().value(), true);
        QCOMPARE(integrity(configured), QStringLiteral("ok"));

        // Without the setting: the library in the user's data folder.
        qunsetenv("AXWRIGHT_MUSIC_LIBRARY");
        const QString standard = m_home.filePath(QStringLiteral(".local/share/Cantorex/Axwright/Music Library.sqlite"));
        QCOMPARE(MusicLibrary::defaultPath(), standard);
        // A new host, made after the variable was removed. It has to fall back to the default path
        // and create that library in the same way.
        QCOMPARE(HostAnswers(standInHost()).readBlock().error().number, -1728);
        QVERIFY(QFile::exists(standard));
    }

    void seesEditsMadeBetweenCalls()
    {
        const QString path = newLibrary();
        auto scripting = bridge(path);
        QCOMPARE(scripting->readBlock().error().number, -1728);
        {
            auto library = openLibrary(path);
            const auto id = library->addTrack(track(QStringLiteral("N"), QStringLiteral("A")));
            QVERIFY(id && library->createBlock() && library->addToBlock(id.value()));
        }
        QCOMPARE(scripting->readBlock().value().size(), 1);

        // The file replaced by another library altogether.
        QVERIFY(QFile::remove(path));
        // The host may still hold the removed file open, and on Unix such a file can be read until
        // it is closed. Finding no Block, where the old file had one with a track, shows that the
        // new file was read.
        QVERIFY(MusicLibrary::create(path));
        QCOMPARE(scripting->readBlock().error().number, -1728);
        QCOMPARE(integrity(path), QStringLiteral("ok"));
    }

    // The host keeps its library open between events; a file moved, replaced or changed under it
    // is still seen at the next event, as a host opening it afresh would see it.
    void keptLibraryFollowsItsFile_data()
    {
        // The old library has 2 tracks left when the change is made, so the counts 1 and 4 after a
        // swap cannot come from a stale connection.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("number"); // 0: the read succeeds
        QTest::addColumn<int>("tracks"); // in the Block read, or in the library after a refusal
        QTest::addColumn<QString>("says");
        QTest::addRow("removed") << "removed" << -1728 << 0 << "The Block";
        QTest::addRow("re-created and filled by another program") << "re-created" << 0 << 1 << "";
        QTest::addRow("replaced by another library") << "replaced" << 0 << 4 << "";
        QTest::addRow("replaced by a stranger's file") << "stranger" << int(MusicFault::generalError) << 0
                                                       << "is not a Music library";
        QTest::addRow("marked a newer version") << "newer" << int(MusicFault::generalError) << 2 << "newer version";
    }
    void keptLibraryFollowsItsFile()
    {
        QFETCH(QString, change);
        QFETCH(int, number);
        QFETCH(int, tracks);
        QFETCH(QString, says);
        const QString path = newLibrary();
        QStringList id;
        {
            auto library = openLibrary(path);
            id = library->addTracks({track(QStringLiteral("a"), QStringLiteral("A")), track(QStringLiteral("b"), QStringLiteral("B")),
                                     track(QStringLiteral("c"), QStringLiteral("C"))})
                     .value();
            const auto block = library->createBlock();
            QVERIFY(block && library->addToPlaylist(block.value(), id));
        }
        auto scripting = bridge(path);
        // A strike first, so that the kept connection has a log of its own beside the file.
        QCOMPARE(scripting->strike(CondemnedTrack{id[0], QStringLiteral("a"), QStringLiteral("A"), {}, 0, {}, {}, {}}).value(),
                 Outcome::Struck);
        // Three tracks less the one struck. This read also makes sure that the host has seen the
        // old content before the file changes.
        QCOMPARE(scripting->readBlock().value().size(), 2);

        QByteArray stranger;
        if (change == QStringLiteral("removed")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QStringLiteral("re-created")) {
            // As the tool re-creates it: removed, made anew and filled before the office asks again.
            QVERIFY(QFile::remove(path));
            QVERIFY(MusicLibrary::create(path));
            auto library = openLibrary(path);
            const auto added = library->addTrack(track(QStringLiteral("new"), QStringLiteral("N")));
            QVERIFY(added && library->createBlock() && library->addToBlock(added.value()));
        } else if (change == QStringLiteral("replaced")) {
            const QString other = m_dir.filePath(QStringLiteral("other-%1.sqlite").arg(++m_serial));
            QVERIFY(MusicLibrary::create(other));
            auto library = openLibrary(other);
            const auto added = library->addTracks({track(QStringLiteral("w"), QStringLiteral("W")), track(QStringLiteral("x"), QStringLiteral("X")),
                                                   track(QStringLiteral("y"), QStringLiteral("Y")), track(QStringLiteral("z"), QStringLiteral("Z"))});
            const auto block = library->createBlock();
            QVERIFY(added && block && library->addToPlaylist(block.value(), added.value()));
            // Closed before the move, because rename() takes just the one file along: the last
            // connection to close folds its log into the database.
            library.reset();
            // The new file takes the path in one step, while anything beside it under the old
            // library's name stays there. A log left by the host's connection then lies next to a
            // database it does not belong to.
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        } else if (change == QStringLiteral("stranger")) {
            const QString other = m_dir.filePath(QStringLiteral("stranger-%1").arg(++m_serial));
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int i = 0; i < 8192; ++i)
                stranger.append(char((i * 7919 + 13) % 251));
            file.write(stranger);
            // Closing writes out what QFile still buffers, so the file is complete before it is
            // moved into place.
            file.close();
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        } else {
            // The file stays the same one and just its version number changes, so checking whether
            // the path leads to another file would not notice it.
            rawSql(path, "PRAGMA user_version = 2");
        }

        const auto read = scripting->readBlock();
        if (number == 0) {
            QVERIFY(read);
            QCOMPARE(read.value().size(), tracks);
        } else {
            QVERIFY(!read);
            QCOMPARE(read.error().number, number);
            QVERIFY2(read.error().message.contains(says), qPrintable(read.error().message));
        }
        // Lets the host close its connection before the file is examined, since closing may still
        // write to disk. The checks below then see the final state.
        scripting.reset();
        if (change == QStringLiteral("stranger")) {
            // The stranger's file must be unchanged to the byte. It is no database, so the checks
            // that follow do not apply to it.
            QCOMPARE(contents(path), stranger);
            return;
        }
        // Whatever stands at the path now is whole, and holds what it held, not the old log's pages.
        QCOMPARE(integrity(path), QStringLiteral("ok"));
        if (change == QStringLiteral("newer")) {
            // Set back so that the library opens again; the 2 tracks must have survived the
            // refusal.
            rawSql(path, "PRAGMA user_version = 1");
            QCOMPARE(openLibrary(path)->tracks().value().size(), tracks);
        } else {
            // openLibrary() demands an existing file, so in the "removed" case this also shows
            // that the read made a new, empty library at the path.
            QCOMPARE(openLibrary(path)->tracks().value().size(), change == QStringLiteral("removed") ? 0 : tracks);
        }
    }
};

// Runs the slots in the order they are declared, each once for every row of its _data function,
// under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestStandIn)
#include "tst_standin.moc"
