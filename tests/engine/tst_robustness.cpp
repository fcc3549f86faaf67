#include "engine/CourtHarness.h"
#include "engine/EngineHarness.h"

#include "engine/ExecutionEngine.h"
#include "music/standin/MusicLibrary.h"
#include "support/StandInHosts.h"
#include "support/StandInLibrary.h"
#include "support/TestHome.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using StrikeState = CondemnedTrack::StrikeState;

namespace {

constexpr int bigBlock = 100'000;
const QString refused = QStringLiteral("MUSIC REFUSED THE ORDER");

// Texts a library really holds: long, astral, combining, right to left, and the roll's own separator.
QString oddName(int i)
{
    switch (i % 8) {
    case 0: return QString(10'000, QChar(u'a' + (i / 8) % 26)) + QString::number(i);
    case 1: return QStringLiteral("\U0001F480 Skull \U0001F3B5 %1").arg(i);
    case 2: return QStringLiteral("Cafe\u0301 %1").arg(i);             // e + combining acute
    case 3: return QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u0639\u0627\u0644\u0645 %1").arg(i);
    case 4: return QStringLiteral("Left \u00B7 Right %1").arg(i);
    case 5: return QStringLiteral("Nul\u200Bl \u202Eevil\u202C %1").arg(i); // zero width, bidi override
    case 6: return QStringLiteral("  Spaced   Out  %1 ").arg(i);
    default: return QStringLiteral("\u00C5ngstr\u00F6m \u1100\u1161 %1").arg(i);
    }
}

// The same subject as the court might spell it: other case, other blanks, the other Unicode form.
QString courtSpelling(const QString &name)
{
    QString spelled = name.toUpper();
    spelled.replace(u' ', QStringLiteral(" \t\u00A0 "));
    return QStringLiteral("  ") + spelled.normalized(QString::NormalizationForm_C) + QStringLiteral("\n");
}

// The roll's row for a track, byte for byte as the roll must hold it.
QByteArray rollRow(int number, const LibraryTrack &track)
{
    const QString year = track.year.value_or(0) >= 1 ? QString::number(*track.year) : QStringLiteral("\u00B7\u00B7\u00B7\u00B7");
    const QString time = track.timeText().value_or(QStringLiteral("\u00B7:\u00B7\u00B7"));
    const QString sep = QStringLiteral(" \u00B7 ");
    return (QStringLiteral("%1  ").arg(number, 3, 10, QChar(u'0')) + track.name.value_or(QString()) + sep
            + track.artist.value_or(QString()) + sep + track.album.value_or(QString()) + sep + year + sep + time)
        .toUtf8();
}

QList<QByteArray> rowsOf(const QByteArray &roll)
{
    QList<QByteArray> rows;
    bool inRows = false;
    for (const auto &line : roll.split('\n')) {
        if (line.startsWith(QStringLiteral("\u2116    SUBJECT").toUtf8())) {
            inRows = true;
            continue;
        }
        if (inRows && line.startsWith(QStringLiteral("\u2500").toUtf8()))
            break;
        if (inRows)
            rows.append(line);
    }
    return rows;
}

// Lowers the largest file this process may write, for as long as it lives; writing past it fails
// with EFBIG instead of killing the process.
class FileSizeBudget
{
public:
    explicit FileSizeBudget(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit lowered = m_before;
        lowered.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeBudget() { setrlimit(RLIMIT_FSIZE, &m_before); }
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    rlimit m_before{};
    bool m_ok = false;
};

} // namespace

// The engine on a real stand-in library and roll folder when things are large, strange or
// failing: it keeps working, shows the right phase, and deletes nothing it did not first record.
class TestRobustness : public QObject
{
    Q_OBJECT

    TestHome m_home;
    std::unique_ptr<harness::Court> m_court;
    std::unique_ptr<ExecutionEngine> m_engine;

    ExecutionEngine &engine() { return *m_engine; }
    QString documents() const { return m_home.documents(); }

    // A fresh library holding the tracks, all on The Block, added in one transaction each.
    static QStringList makeLibrary(const QList<LibraryTrack> &tracks)
    {
        StandInLibrary library;
        const auto ids = library.addTracks(tracks);
        library.toBlock(ids);
        return ids;
    }

    static QHash<QString, LibraryTrack> libraryNow()
    {
        QHash<QString, LibraryTrack> now;
        auto opened = MusicLibrary::open(MusicLibrary::defaultPath(), MusicLibrary::Opening::MustExist, 5000);
        if (!opened)
            return now;
        const auto all = opened.value()->tracks();
        if (all) {
            for (const auto &track : all.value())
                now.insert(track.persistentID, track);
        }
        return now;
    }

    static LibraryTrack plainTrack(int i)
    {
        LibraryTrack track;
        track.name = QStringLiteral("Song %1").arg(i);
        track.artist = QStringLiteral("Artist %1").arg(i % 997);
        track.album = QStringLiteral("Album %1").arg(i % 331);
        track.year = i % 5 == 0 ? std::optional<qint32>() : std::optional<qint32>(1950 + i % 70);
        track.duration = i % 7 == 0 ? std::optional<double>() : std::optional<double>(60 + i % 400);
        return track;
    }

    void read()
    {
        engine().presentCredentials();
        QTRY_VERIFY_WITH_TIMEOUT(engine().phase() != Phase::loading(), 120000);
    }
    void seal()
    {
        engine().setCeremonyShown(true);
        engine().sealCompleted();
    }
    void waitForTheEnd(int limit = 60000)
    {
        QTRY_VERIFY_WITH_TIMEOUT(engine().phase() != Phase::executing(), limit);
    }
    void atSentence(int sentence, std::function<void()> act) { harness::atSentence(engine(), this, sentence, std::move(act)); }
    static QStringList rollNames()
    {
        QStringList names;
        for (const auto &path : QDir(MortuaryRoll::folderURL()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            names.append(path);
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_home.useLibrary();
        TestHome::closeCourt();
        qputenv("AXWRIGHT_MUSIC_TIMEOUT_MS", "250");
    }
    void init()
    {
        QDir(documents()).removeRecursively();
        QDir().mkpath(documents());
        m_court = std::make_unique<harness::Court>();
        m_engine = std::make_unique<ExecutionEngine>();
        m_engine->setHost(standInHost());
        m_engine->setOffice(&m_court->office());
    }
    void cleanup()
    {
        m_engine.reset();
        m_court.reset();
    }

    // 100,000 rows, odd ones among them, under a warrant that spells its subjects its own way.
    void aHugeStrangeBlockUnderAWarrant()
    {
        QList<LibraryTrack> tracks;
        tracks.reserve(bigBlock);
        for (int i = 0; i < bigBlock; ++i)
            tracks.append(plainTrack(i));
        QList<int> doomed; // rows the warrant names, in the warrant's order
        for (int k = 0; k < 16; ++k) {
            const int row = (k * 6247 + 13) % bigBlock;
            tracks[row].name = oddName(k);
            tracks[row].artist = k % 3 == 0 ? oddName(k + 3) : QStringLiteral("Band \u00B7 %1").arg(k);
            doomed.append(row);
        }
        QElapsedTimer clock;
        clock.start();
        const auto ids = makeLibrary(tracks);
        QCOMPARE(ids.size(), bigBlock);
        qInfo("library of %d tracks made in %lld ms", bigBlock, clock.elapsed());

        QList<std::pair<QString, QString>> subjects;
        for (const int row : doomed)
            subjects.append({courtSpelling(*tracks[row].name), courtSpelling(*tracks[row].artist)});
        subjects.append({QStringLiteral("Not In This Library"), QStringLiteral("Nobody")});
        m_court->pair();
        m_court->serve(harness::Court::warrant(1.7e12, subjects));

        clock.restart();
        read();
        qInfo("read and arranged %d rows in %lld ms", bigBlock, clock.elapsed());
        QCOMPARE(engine().phase(), Phase::roster());
        QCOMPARE(engine().roster().size(), bigBlock + 1);
        QCOMPARE(engine().warrantNamedCount(), int(doomed.size()) + 1);
        QCOMPARE(engine().marked().size(), doomed.size());
        for (qsizetype k = 0; k < doomed.size(); ++k) {
            const auto &row = engine().roster().at(k);
            QCOMPARE(row.persistentID, ids[doomed[k]]);
            QCOMPARE(row.name, *tracks[doomed[k]].name); // verbatim, never the court's spelling
            QVERIFY(engine().marked().contains(row.persistentID));
        }
        QVERIFY(engine().roster().at(doomed.size()).isAbsent());

        // Halt while the eleventh sentence waits: ten are carried out, the rest unheard.
        atSentence(11, [&] { engine().requestHalt(false); });
        clock.restart();
        seal();
        QCOMPARE(engine().phase(), Phase::executing());
        waitForTheEnd();
        qInfo("sealed, struck 10 and halted in %lld ms", clock.elapsed());
        QCOMPARE(engine().phase(), Phase::aftermath(true));
        QCOMPARE(engine().struckCount(), 10);
        QCOMPARE(engine().unheardCount(), int(doomed.size()) - 10);

        // The roll names every condemned subject exactly as the library had it.
        const auto rolls = harness::rollFiles();
        QCOMPARE(rolls.size(), 1);
        QFile file(rolls.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto rows = rowsOf(file.readAll());
        QCOMPARE(rows.size(), doomed.size());
        for (qsizetype k = 0; k < doomed.size(); ++k)
            QCOMPARE(rows[k], rollRow(int(k) + 1, tracks[doomed[k]]));

        // The ten struck are gone; every other track is there as it was.
        const auto now = libraryNow();
        QCOMPARE(now.size(), bigBlock - 10);
        for (int i = 0; i < bigBlock; ++i) {
            const int k = int(doomed.indexOf(i));
            const bool struck = k >= 0 && k < 10;
            QCOMPARE(now.contains(ids[i]), !struck);
            if (!struck) {
                const auto &kept = now[ids[i]];
                QCOMPARE(kept.name, tracks[i].name);
                QCOMPARE(kept.artist, tracks[i].artist);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_court->reports(), QList<int>{10}, 10000);
    }

    // Another program holds the library's write lock throughout: every strike is refused in
    // bounded time, the roll says so for each, and nothing is deleted.
    void aLibraryLockedForTheWholeRun()
    {
        QList<LibraryTrack> tracks;
        for (int i = 0; i < 6; ++i)
            tracks.append(plainTrack(i));
        const auto ids = makeLibrary(tracks);
        QCOMPARE(ids.size(), 6);
        read();
        QCOMPARE(engine().marked().size(), 6);

        qint64 took = 0;
        {
            LibraryLock lock(MusicLibrary::defaultPath());
            QElapsedTimer clock;
            clock.start();
            seal();
            waitForTheEnd();
            took = clock.elapsed();
            // Still locked: the ending did not wait for the library.
            QCOMPARE(engine().phase(), Phase::aftermath(false));
        }
        qInfo("six strikes against a locked library took %lld ms (library time-out 250 ms)", took);
        QVERIFY2(took < 6 * (250 + 30) * 4 + 2000, qPrintable(QString::number(took)));

        for (const auto &row : engine().roster())
            QCOMPARE(row.strikeState, StrikeState::failed(refused));
        QCOMPARE(engine().struckCount(), 0);
        QCOMPARE(engine().stayedCount(), 6);
        const auto roll = harness::readText(harness::rollFiles().value(0));
        QVERIFY2(roll.contains(QStringLiteral("\n0 STRUCK \u00B7 6 STAYED\n")), qPrintable(roll));
        for (int i = 1; i <= 6; ++i) {
            QVERIFY(roll.contains(QStringLiteral("STAYED: \u2116 %1 \u00B7 Music refused the order. The subject remains on the Block.\n")
                                      .arg(i, 3, 10, QChar(u'0'))));
        }
        QVERIFY(!roll.contains(QStringLiteral("HALTED")));
        // Once the lock is gone the library is whole and sound.
        QCOMPARE(libraryNow().size(), 6);
        QCOMPARE(harness::integrityOf(MusicLibrary::defaultPath()), QStringLiteral("ok"));
    }

    // The disk fills while the roll is written: no roll, no strike; once there is room the
    // same seal goes on.
    void theDiskFillsWhileTheRollIsWritten()
    {
        QList<LibraryTrack> tracks;
        for (int i = 0; i < 200; ++i)
            tracks.append(plainTrack(i));
        const auto ids = makeLibrary(tracks);
        QCOMPARE(ids.size(), 200);
        read();
        QCOMPARE(engine().marked().size(), 200);

        {
            FileSizeBudget budget(4096); // the roll of 200 rows needs about 11 kB
            QVERIFY(budget.ok());
            seal();
        }
        QVERIFY(engine().rollError().has_value());
        QVERIFY(!engine().rollError()->isEmpty());
        qInfo("the roll error: %s", qPrintable(*engine().rollError()));
        QCOMPARE(engine().phase(), Phase::roster());
        QVERIFY(engine().ceremonyShown());
        QCOMPARE(rollNames(), QStringList()); // not a partial roll, not a temporary file
        QTest::qWait(300);
        QCOMPARE(libraryNow().size(), 200);
        for (const auto &row : engine().roster())
            QCOMPARE(row.strikeState, StrikeState::pending());

        // Room again: the sheet's retry writes the roll whole and the run goes on.
        atSentence(4, [&] { engine().requestHalt(false); });
        engine().sealCompleted();
        QVERIFY(!engine().rollError().has_value());
        QCOMPARE(engine().phase(), Phase::executing());
        waitForTheEnd();
        QCOMPARE(engine().phase(), Phase::aftermath(true));
        QCOMPARE(engine().struckCount(), 3);
        const auto rolls = harness::rollFiles();
        QCOMPARE(rolls.size(), 1);
        QFile file(rolls.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(rowsOf(file.readAll()).size(), 200);
        QCOMPARE(libraryNow().size(), 197);
    }
};

QTEST_GUILESS_MAIN(TestRobustness)
#include "tst_robustness.moc"
