/*
 * Runs ExecutionEngine from the seal to the end of a run and compares the accounts left of it: the
 * states of the engine's rows, the tracks still in the library, the text of the roll and, where a
 * warrant was served, the count the court received. The usual path is prepare() to load a marked
 * roster, atSentence() to plant something that happens mid-run, seal() to start and
 * waitForTheEnd() to let the event loop carry the run through. Hooks have to be planted before the
 * seal. The same executable also serves as the child process that killedInTheMiddle() starts and
 * kills.
 */
#include "engine/CourtHarness.h"
#include "engine/EngineHarness.h"

#include "engine/ExecutionEngine.h"
#include "support/StandInHosts.h"
#include "support/RecordingWorkspace.h"
#include "support/StandInLibrary.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>

using StrikeState = CondemnedTrack::StrikeState;

namespace {

// main() looks at whether this is set, not at its value.
constexpr auto childVariable = "AXWRIGHT_ENGINE_RUN_CHILD";
// Large enough that the run is still going when the parent kills the child at sentence 8; the test
// fails if all 300 are gone.
constexpr int bigBlock = 300;

// Padded to three digits so that no name is contained in another. Unpadded, "Doomed Song 1" would
// be found inside "Doomed Song 10" and a search of the roll could pass for the wrong track; 7
// gives "Doomed Song 007".
QString nameOf(int i)
{
    return QStringLiteral("Doomed Song %1").arg(i, 3, 10, QChar(u'0'));
}

// The child of the crash test: reads a big Block, seals, and tells the parent each sentence begun.
int runAsChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    WarrantOffice office(nullptr);
    ExecutionEngine engine;
    engine.setHost(standInHost());
    engine.setOffice(&office);
    QObject::connect(&engine, &ExecutionEngine::currentSentenceChanged, &engine, [&] {
        std::printf("SENTENCE %d\n", engine.currentSentence());
        // Output to a pipe is held in a buffer. Without the flush the parent would not see the
        // sentence in time, and the kill would lose it.
        std::fflush(stdout);
    });
    QObject::connect(&engine, &ExecutionEngine::phaseChanged, &engine, [&] {
        // Seals as soon as the roster is there. The change to executing comes back to this same
        // handler, where it matches neither branch.
        if (engine.phase() == Phase::roster()) {
            engine.setCeremonyShown(true);
            engine.sealCompleted();
        } else if (engine.phase() != Phase::loading() && engine.phase() != Phase::executing()) {
            // The child has no business in another phase, so it names the phase and leaves. The
            // parent then sees a process that is not running and fails early instead of waiting
            // out its limit.
            std::printf("ENDED %s\n", qPrintable(engine.phaseName()));
            std::fflush(stdout);
            app.exit(2);
        }
    });
    engine.presentCredentials();
    return app.exec();
}

} // namespace

// The sentence run on the real stand-in library, with the roll on disk and the court listening.
class TestRun : public QObject
{
    Q_OBJECT

    TestHome m_home;
    std::unique_ptr<harness::Court> m_court;
    std::unique_ptr<ExecutionEngine> m_engine;
    int m_orders = 0;
    // Written by the CountingHost through a pointer and set to 0 for each test, so a 1 stands for
    // the run of that test alone.
    int m_runsEnded = 0;
    std::unique_ptr<StandInLibrary> m_music;

    ExecutionEngine &engine() { return *m_engine; }
    QString documents() const { return m_home.path() + QStringLiteral("/Documents"); }

    // A Block of the given tracks read into a roster, every row marked.
    QStringList prepare(const QStringList &tracks, std::optional<Warrant> warrant = std::nullopt)
    {
        const auto ids = m_music->add(tracks);
        // The warrant has to be with the court before the credentials are presented, because
        // presenting them starts the read that asks for it.
        if (warrant) {
            m_court->pair();
            m_court->serve(warrant);
        }
        engine().presentCredentials();
        // On a timeout the QTRY macro leaves its function with a bare return, which would not
        // compile in a function that returns a list. The lambda takes that return, so after a
        // timeout the failure is recorded and the ids are still handed back.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(engine().phase() != Phase::loading(), 10000); }();
        return ids;
    }
    // Splits "Alpha|One" into the pair Alpha and One. Warrants are built from these pairs because
    // the library gives out its ids only later, in prepare().
    static QList<std::pair<QString, QString>> subjectsOf(const QStringList &tracks)
    {
        QList<std::pair<QString, QString>> subjects;
        for (const auto &track : tracks)
            subjects.append({track.section(u'|', 0, 0), track.section(u'|', 1, 1)});
        return subjects;
    }
    void seal()
    {
        // The sheet has to be shown first: sealRefused() checks that a seal without it does
        // nothing.
        engine().setCeremonyShown(true);
        engine().sealCompleted();
    }
    void waitForTheEnd()
    {
        // Passes at once when no run was started, since the phase is then not executing either. A
        // test therefore has to check the final phase or the states as well.
        QTRY_VERIFY_WITH_TIMEOUT(engine().phase() != Phase::executing(), 20000);
    }
    // Calls `act` when the run begins the given sentence.
    void atSentence(int sentence, std::function<void()> act) { harness::atSentence(engine(), this, sentence, std::move(act)); }
    QString onlyRoll()
    {
        // With no roll or several, the result is a text such as "2 rolls", so a search for roll
        // text fails and the message can show the count.
        const auto rolls = harness::rollFiles();
        return rolls.size() == 1 ? harness::readText(rolls.first()) : QStringLiteral("%1 rolls").arg(rolls.size());
    }
    // In the order of the roster's rows, whatever the phase.
    QList<StrikeState::Kind> states() const
    {
        QList<StrikeState::Kind> kinds;
        for (const auto &row : m_engine->roster())
            kinds.append(row.strikeState.kind());
        return kinds;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_home.useLibrary();
        TestHome::closeCourt();
        qputenv("AXWRIGHT_MUSIC_TIMEOUT_MS", "300");
    }
    void init()
    {
        // Documents can be a folder or, if aRollThatCannotBeWritten() stopped halfway, a plain
        // file. Each of the two calls deals with one case and does nothing in the other. Rolls
        // left behind would also upset onlyRoll().
        QDir(documents()).removeRecursively();
        QFile::remove(documents());
        m_music = std::make_unique<StandInLibrary>();
        m_court = std::make_unique<harness::Court>();
        m_engine = std::make_unique<ExecutionEngine>();
        m_runsEnded = 0;
        m_engine->setHost(std::make_unique<CountingHost>(standInHost(), m_orders, &m_runsEnded));
        m_engine->setOffice(&m_court->office());
    }
    void cleanup()
    {
        // The engine goes first because it was given a plain pointer to the court's office.
        m_engine.reset();
        m_court.reset();
        m_music.reset();
    }

    // Two struck, one already gone, one renamed since the read, one refused by a locked library.
    void mixedOutcomes()
    {
        const QStringList tracks{"Alpha|One", "Bravo|Two", "Charlie|Three", "Delta|Four", "Echo|Five"};
        const auto ids = prepare(tracks, harness::Court::warrant(1.7e12, subjectsOf(tracks)));
        QCOMPARE(engine().marked().size(), 5);
        // Both changes come after the read, so the roster still lists five tracks under their old
        // names. The run finds out when it reaches the third and the fourth.
        QVERIFY(m_music->remove(ids[2]));
        QVERIFY(m_music->rename(ids[3], QStringLiteral("Delta (Live)")));
        std::unique_ptr<LibraryLock> lock;
        // Sentences count from 1, so this is Echo. A lock taken earlier would also stand in the
        // way of the strikes before it. It is declared outside the hook so that it holds until the
        // run has ended.
        atSentence(5, [&] { lock = std::make_unique<LibraryLock>(MusicLibrary::defaultPath()); });

        seal();
        // Checked with no event loop in between: the phase, the hidden sheet and the roll file are
        // all in place when sealCompleted() returns.
        QCOMPARE(engine().phase(), Phase::executing());
        QVERIFY(!engine().ceremonyShown());
        QCOMPARE(harness::rollFiles().size(), 1); // on disk before the first strike
        waitForTheEnd();
        lock.reset();

        QCOMPARE(engine().phase(), Phase::aftermath(false));
        QCOMPARE(states(), (QList<StrikeState::Kind>{StrikeState::Kind::Struck, StrikeState::Kind::Struck,
                                                     StrikeState::Kind::AlreadyGone, StrikeState::Kind::Failed,
                                                     StrikeState::Kind::Failed}));
        QCOMPARE(engine().roster().at(3).strikeState, StrikeState::failed(QStringLiteral("THE SUBJECT COULD NOT BE VERIFIED")));
        QCOMPARE(engine().roster().at(4).strikeState, StrikeState::failed(QStringLiteral("MUSIC REFUSED THE ORDER")));
        // Tracks already gone count as struck here: 2 struck and 1 gone make 3, and with the 2
        // stayed that is all five. The roll lists the gone apart, as "2 STRUCK" and "1 ALREADY
        // GONE".
        QCOMPARE(engine().struckCount(), 3);
        QCOMPARE(engine().stayedCount(), 2);
        QCOMPARE(engine().stayedLines(), (QStringList{QStringLiteral("Delta \u00B7 Four"), QStringLiteral("Echo \u00B7 Five")}));
        QCOMPARE(engine().unheardCount(), 0);
        QCOMPARE(engine().currentSentence(), 5);
        QCOMPARE(engine().marked().size(), 5); // a run changes no marks
        QCOMPARE(m_music->ids(), (QStringList{ids[3], ids[4]}));

        const auto roll = onlyRoll();
        for (const auto &track : tracks)
            QVERIFY2(roll.contains(track.section(u'|', 0, 0)), qPrintable(roll));
        QVERIFY(roll.contains(QStringLiteral("\n2 STRUCK \u00B7 2 STAYED \u00B7 1 ALREADY GONE\n")));
        // The positions are compared below to show that the stayed are written in sentence order.
        // A missing line gives -1 and fails the first test.
        const auto renamed = roll.indexOf(QStringLiteral("STAYED: \u2116 004 \u00B7 The subject at that key wore another name. "
                                                         "The axe was stayed. The subject remains on the Block.\n"));
        const auto refused = roll.indexOf(QStringLiteral("STAYED: \u2116 005 \u00B7 Music refused the order. The subject remains on the Block.\n"));
        QVERIFY2(renamed > 0 && refused > renamed, qPrintable(roll));
        QVERIFY(!roll.contains(QStringLiteral("HALTED")));

        // The report reaches the court after the run, so it is waited for. Its 3 is the engine's
        // struck count, gone track included.
        QTRY_COMPARE_WITH_TIMEOUT(m_court->reports(), QList<int>{3}, 10000);
        QVERIFY(!m_court->office().standing()); // served, so forgotten
    }

    void everyTrackAlreadyGone()
    {
        const auto ids = prepare({"A|1", "B|2"});
        QVERIFY(m_music->remove(ids[0]));
        QVERIFY(m_music->remove(ids[1]));
        seal();
        waitForTheEnd();
        QCOMPARE(engine().phase(), Phase::aftermath(false));
        // The engine says 2 while the roll says 0 struck and 2 already gone, for the same run.
        QCOMPARE(engine().struckCount(), 2);
        QCOMPARE(engine().stayedCount(), 0);
        QVERIFY(onlyRoll().contains(QStringLiteral("\n0 STRUCK \u00B7 0 STAYED \u00B7 2 ALREADY GONE\n")));
    }

    void consentWithdrawnOnTheThird()
    {
        const QStringList tracks{"A|1", "B|2", "C|3", "D|4", "E|5"};
        const auto ids = prepare(tracks, harness::Court::warrant(42, subjectsOf(tracks)));
        // Consent goes as the third sentence begins, before its strike, so C is still in the
        // library along with D and E.
        atSentence(3, [&] { QVERIFY(m_music->setConsent(false)); });
        seal();
        waitForTheEnd();
        // The host hears of the run's end once, however it ended.
        QCOMPARE(m_runsEnded, 1);
        QCOMPARE(engine().phase(), Phase::consentWithheld(true));
        QCOMPARE(states(), (QList<StrikeState::Kind>{StrikeState::Kind::Struck, StrikeState::Kind::Struck,
                                                     StrikeState::Kind::Pending, StrikeState::Kind::Pending,
                                                     StrikeState::Kind::Pending}));
        QCOMPARE(engine().unheardCount(), 0);
        QCOMPARE(m_music->ids(), ids.mid(2));
        const auto roll = onlyRoll();
        // The roll counts as unheard the two sentences after the interrupted one. The third is in
        // none of its counts, although its row stays Pending like the last two.
        QVERIFY2(roll.contains(QStringLiteral(" \u00B7 HALTED BY THE CROWN\n2 STRUCK \u00B7 0 STAYED \u00B7 2 UNHEARD\n")), qPrintable(roll));
        QTRY_COMPARE_WITH_TIMEOUT(m_court->reports(), QList<int>{2}, 10000);
    }

    void haltBeforeTheFirstPause()
    {
        const auto ids = prepare({"A|1", "B|2", "C|3"});
        seal();
        // seal() returns before the first strike, which needs the event loop, so a halt on the
        // very next line leaves all three tracks unheard.
        engine().requestHalt(false);
        waitForTheEnd();
        // The host hears of the run's end once, however it ended.
        QCOMPARE(m_runsEnded, 1);
        QCOMPARE(engine().phase(), Phase::aftermath(true));
        QCOMPARE(engine().unheardCount(), 3);
        QCOMPARE(engine().struckCount(), 0);
        QCOMPARE(m_music->ids(), ids);
        const auto roll = onlyRoll();
        QVERIFY2(roll.contains(QStringLiteral(" \u00B7 HALTED BY THE CROWN\n0 STRUCK \u00B7 0 STAYED \u00B7 3 UNHEARD\n")), qPrintable(roll));
        QVERIFY(roll.contains(QStringLiteral("UNHEARD: the final 3 sentences of this roll went unexecuted.")));
    }

    void haltBeforeTheLastTrack()
    {
        const auto ids = prepare({"A|1", "B|2", "C|3", "D|4"});
        // The halt comes when D's sentence has begun but its strike has not, so D counts as
        // unheard: 3 struck and 1 unheard out of 4.
        atSentence(4, [&] { engine().requestHalt(false); });
        seal();
        waitForTheEnd();
        // The host hears of the run's end once, however it ended.
        QCOMPARE(m_runsEnded, 1);
        QCOMPARE(engine().phase(), Phase::aftermath(true));
        QCOMPARE(engine().unheardCount(), 1);
        QCOMPARE(engine().struckCount(), 3);
        QCOMPARE(m_music->ids(), QStringList{ids[3]});
        // Holds the singular form of the sentence; haltBeforeTheFirstPause() holds the plural.
        QVERIFY(onlyRoll().contains(QStringLiteral("UNHEARD: the final 1 sentence of this roll went unexecuted.")));
        // No warrant was standing at the seal: the court hears nothing.
        QTest::qWait(200);
        QVERIFY(m_court->reports().isEmpty());
        QVERIFY(m_court->requests().isEmpty());
    }

    // A roster put in place under a run (shorter, or other tracks in the same rows) changes none of
    // the run's subjects: every sealed track is struck, in the sealed order, and the roll says so.
    void aRosterReplacedDuringARun_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("empty roster") << true;
        QTest::newRow("other tracks") << false;
    }
    void aRosterReplacedDuringARun()
    {
        QFETCH(bool, empty);
        const auto ids = prepare({"A|1", "B|2", "C|3", "D|4"});
        QList<CondemnedTrack> others;
        // Four rows, as many as were sealed, under ids that the library does not have. A run that
        // looked up its subjects by row would go for these instead.
        if (!empty) {
            for (int i = 0; i < 4; ++i)
                others.append(CondemnedTrack{QStringLiteral("OTHER%1").arg(i), QStringLiteral("Other %1").arg(i),
                                             QStringLiteral("Nobody"), {}, 0, {}, {}, {}});
        }
        // The swap happens inside the signal for the second sentence, so most of the run still
        // lies ahead when the sealed rows disappear.
        connect(m_engine.get(), &ExecutionEngine::currentSentenceChanged, this, [&] {
            if (engine().currentSentence() == 2)
                engine().seedState(others, {}, std::nullopt, 0);
        });
        seal();
        waitForTheEnd();
        QCOMPARE(engine().phase(), Phase::aftermath(false));
        QVERIFY(m_music->ids().isEmpty());
        QVERIFY(onlyRoll().contains(QStringLiteral("\n4 STRUCK \u00B7 0 STAYED\n")));
        // The new roster must also come through untouched. With the empty one there are no rows to
        // write outcomes to, and with the other tracks a state written by row number would show up
        // as something other than Pending.
        QCOMPARE(engine().rosterCount(), others.size());
        for (const auto &row : engine().roster())
            QCOMPARE(row.strikeState.kind(), StrikeState::Kind::Pending);
    }

    // The deferred quit is let through once, and only after the aftermath was entered.
    void haltAndQuit()
    {
        harness::QuitRecorder quits;
        prepare({"A|1", "B|2", "C|3", "D|4"});
        // Stays -1 if the aftermath is never entered, which the later comparison with 0 tells
        // apart from a quit that was properly held back.
        int quitsAtAftermath = -1;
        connect(m_engine.get(), &ExecutionEngine::phaseChanged, this, [&] {
            if (engine().phase().kind() == Phase::Kind::Aftermath)
                quitsAtAftermath = quits.proceeded;
        });
        atSentence(2, [&] {
            engine().requestHalt(true);
            // The quit has been asked for but is still held, as the run has not ended.
            QCOMPARE(quits.proceeded, 0);
        });
        seal();
        waitForTheEnd();
        QCOMPARE(engine().phase(), Phase::aftermath(true));
        QCOMPARE(quitsAtAftermath, 0);
        QCOMPARE(quits.proceeded, 1);
        QCOMPARE(engine().unheardCount(), 3);
        QVERIFY(onlyRoll().contains(QStringLiteral("HALTED BY THE CROWN")));

        // The count goes from 1 to 2 with no waiting, so the earlier deferred quit was used up and
        // did not linger.
        engine().requestHalt(true); // outside a run: at once
        QCOMPARE(quits.proceeded, 2);
    }

    // A plain halt after "HALT AND QUIT", or "HALT AND QUIT" after a halt: the quit is answered once,
    // when the run has ended.
    void haltAndQuitIsKept_data()
    {
        QTest::addColumn<QList<bool>>("quitAfter");
        QTest::addRow("a halt after halt and quit") << QList<bool>{true, false};
        QTest::addRow("halt and quit after a halt") << QList<bool>{false, true};
        QTest::addRow("halt and quit twice, then a halt") << QList<bool>{true, true, false};
    }
    void haltAndQuitIsKept()
    {
        QFETCH(QList<bool>, quitAfter);
        harness::QuitRecorder quits;
        prepare({"A|1", "B|2", "C|3"});
        int quitsAtAftermath = -1;
        connect(m_engine.get(), &ExecutionEngine::phaseChanged, this, [&] {
            if (engine().phase().kind() == Phase::Kind::Aftermath)
                quitsAtAftermath = quits.proceeded;
        });
        // The requests are all made in one hook, before the run can act on the first. For true,
        // true, false the quit must survive the plain halt and still be let through once, not
        // twice.
        atSentence(2, [&] {
            for (const bool quit : quitAfter)
                engine().requestHalt(quit);
        });
        seal();
        waitForTheEnd();
        QCOMPARE(engine().phase(), Phase::aftermath(true));
        QCOMPARE(quitsAtAftermath, 0);
        QCOMPARE(quits.proceeded, 1);
    }

    // A read that was waiting on a slow court when the seal came lands mid-run: the run keeps its
    // phase, its roster and its roll, a second seal starts nothing, and the court hears of one run.
    void aStaleReadDuringARun()
    {
        const QStringList tracks{"A|1", "B|2", "C|3"};
        const auto standing = harness::Court::warrant(1.7e12, subjectsOf(tracks));
        prepare(tracks, standing);
        auto later = standing;
        // The extra subject is a marker: this warrant has four subjects where the first had three,
        // so a standing warrant of four shows that the delayed answer has arrived.
        later.subjects.append(WarrantSubject{QStringLiteral("cat-Ghost"), QStringLiteral("Ghost"), QStringLiteral("G")});
        m_court->serveNext(later, std::chrono::milliseconds(2500));
        const int asked = m_court->warrantRequests();
        engine().readBlock();
        // The older read's request must have reached the court before the second read starts, or
        // the second could take the delayed answer in its place.
        QTRY_COMPARE_WITH_TIMEOUT(m_court->warrantRequests(), asked + 1, 10000);
        // Takes the place of the read that is still waiting and brings the roster back without the
        // delay, so the seal can come first.
        engine().readBlock();
        QTRY_COMPARE_WITH_TIMEOUT(engine().phase(), Phase::roster(), 10000);
        const int rows = int(engine().roster().size());

        // A failed check inside the hook returns from the hook only. This flag stays false then,
        // and also when the hook never ran.
        bool heldThrough = false;
        atSentence(2, [&] {
            // The run waits here until the older read's answer has come and been dealt with.
            QTRY_VERIFY_WITH_TIMEOUT(m_court->office().standing() && m_court->office().standing()->subjects.size() == 4,
                                     10000);
            QCOMPARE(engine().phase(), Phase::executing());
            QCOMPARE(int(engine().roster().size()), rows);
            // The sheet is shown again so that the running phase is what has to turn the second
            // seal away, not a hidden sheet.
            engine().setCeremonyShown(true);
            engine().sealCompleted();
            QCOMPARE(engine().phase(), Phase::executing());
            QCOMPARE(harness::rollFiles().size(), 1);
            engine().setCeremonyShown(false);
            heldThrough = true;
        });
        seal();
        waitForTheEnd();
        QVERIFY(heldThrough);
        QCOMPARE(engine().phase(), Phase::aftermath(false));
        QCOMPARE(states(), (QList<StrikeState::Kind>{StrikeState::Kind::Struck, StrikeState::Kind::Struck,
                                                     StrikeState::Kind::Struck}));
        QVERIFY(m_music->ids().isEmpty());
        const auto roll = onlyRoll();
        QVERIFY2(roll.contains(QStringLiteral("\n3 STRUCK \u00B7 0 STAYED\n")), qPrintable(roll));
        // This text stands in the closing tally, so a single occurrence means that the run was
        // closed once.
        QCOMPARE(roll.count(QStringLiteral(" STRUCK \u00B7 ")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_court->reports(), QList<int>{3}, 10000);
    }

    // A retry marks only the stayed, writes a second roll and counts the earlier strikes too.
    void retryTheStayed()
    {
        const auto ids = prepare({"A|1", "B|2", "C|3"});
        // Another name at B's key makes its strike stay, which gives the retry something to do.
        // The old name is put back below so that the retry can go through.
        QVERIFY(m_music->rename(ids[1], QStringLiteral("B (Demo)")));
        const auto firstSealed = QDateTime::currentSecsSinceEpoch();
        seal();
        waitForTheEnd();
        QCOMPARE(engine().stayedCount(), 1);
        QCOMPARE(engine().struckCount(), 2);

        QVERIFY(m_music->rename(ids[1], QStringLiteral("B")));
        engine().retryTheStayed();
        QCOMPARE(engine().phase(), Phase::roster());
        QVERIFY(engine().ceremonyShown());
        QCOMPARE(engine().marked(), QSet<QString>{ids[1]});
        // Only the stayed row goes back to Pending; the struck rows keep their state and are not
        // marked.
        QCOMPARE(states(), (QList<StrikeState::Kind>{StrikeState::Kind::Struck, StrikeState::Kind::Pending,
                                                     StrikeState::Kind::Struck}));
        const auto firstRoll = harness::rollFiles();
        // Rolls are named to the second; a real ceremony takes longer than that.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > firstSealed, 3000);
        // Called directly rather than through seal(), because retryTheStayed() has already shown
        // the sheet.
        engine().sealCompleted();
        QVERIFY2(!engine().rollError(), qPrintable(engine().rollErrorText()));
        waitForTheEnd();
        QCOMPARE(engine().phase(), Phase::aftermath(false));
        const auto rolls = harness::rollFiles();
        QCOMPARE(rolls.size(), 2);
        QVERIFY(rolls.contains(firstRoll.first()));
        // The engine adds up both runs, 2 and 1, while the second roll tells of its own single
        // strike.
        QCOMPARE(engine().struckCount(), 3);
        QCOMPARE(engine().stayedCount(), 0);
        // The retry left the first run's struck subjects unmarked; they were struck, not spared.
        QCOMPARE(engine().reprievedCount(), 0);
        QVERIFY(m_music->ids().isEmpty());
        // Of two files the other one is at 1 minus the index of the first: 0 gives 1 and 1 gives
        // 0, so the order of the listing does not matter.
        const auto second = harness::readText(rolls.at(1 - rolls.indexOf(firstRoll.first())));
        QVERIFY(second.contains(QStringLiteral("\n1 STRUCK \u00B7 0 STAYED\n")));
        QVERIFY(!second.contains(QStringLiteral("A \u00B7 1")));
    }

    // Documents is a file: no roll, so nothing is struck; once it can be written the seal goes on.
    void aRollThatCannotBeWritten()
    {
        const auto ids = prepare({"A|1", "B|2"});
        QDir(documents()).removeRecursively();
        {
            // A plain file now has the name of the folder that the rolls need. The inner scope
            // closes it before the seal.
            QFile blocker(documents());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.write("not a folder");
        }
        QSignalSpy rollErrors(m_engine.get(), &ExecutionEngine::rollErrorChanged);
        seal();
        QCOMPARE(rollErrors.count(), 1);
        QVERIFY(engine().rollError());
        QVERIFY(!engine().rollError()->isEmpty());
        // The phase and the sheet stay as they were, which is why a further sealCompleted() alone
        // is enough to try again.
        QCOMPARE(engine().phase(), Phase::roster());
        QVERIFY(engine().ceremonyShown());
        QVERIFY(!engine().roll());
        QTest::qWait(200);
        // Compared after a short wait, so that a run started by mistake would have had time to
        // strike something.
        QCOMPARE(states(), (QList<StrikeState::Kind>{StrikeState::Kind::Pending, StrikeState::Kind::Pending}));
        QCOMPARE(m_music->ids(), ids);
        QCOMPARE(harness::integrityOf(MusicLibrary::defaultPath()), QStringLiteral("ok"));

        engine().sealCompleted(); // tried again while the obstacle stands
        QVERIFY(engine().rollError());
        QCOMPARE(engine().phase(), Phase::roster());

        QVERIFY(QFile::remove(documents()));
        engine().sealCompleted(); // the sheet's "try again"
        QVERIFY2(!engine().rollError(), qPrintable(engine().rollErrorText()));
        waitForTheEnd();
        QCOMPARE(engine().phase(), Phase::aftermath(false));
        QVERIFY(m_music->ids().isEmpty());
    }

    void sealRefused_data()
    {
        QTest::addColumn<bool>("ceremony");
        QTest::addColumn<bool>("marks");
        QTest::addColumn<QString>("phase");
        // Each row breaks one condition and keeps the other two, so a refusal can be put down to
        // that one.
        QTest::addRow("sheet not shown") << false << true << "roster";
        QTest::addRow("no marks") << true << false << "roster";
        QTest::addRow("not on the roster") << true << true << "aftermath";
    }
    void sealRefused()
    {
        QFETCH(bool, ceremony);
        QFETCH(bool, marks);
        QFETCH(QString, phase);
        const auto ids = prepare({"A|1", "B|2"});
        if (!marks) {
            // prepare() leaves every row marked, so one toggle on each of the two rows clears the
            // marks.
            engine().toggleRow(0);
            engine().toggleRow(1);
        }
        if (phase == "aftermath")
            engine().setPhase(Phase::aftermath(false));
        engine().setCeremonyShown(ceremony);
        engine().sealCompleted();
        QCOMPARE(engine().phaseName(), phase);
        QTest::qWait(150);
        QVERIFY(harness::rollFiles().isEmpty());
        QCOMPARE(m_music->ids(), ids);
    }

    // A seal on a roster that never came from a library: the roll is written, nothing is heard.
    void sealWithoutALibrary()
    {
        engine().setHost(nullptr);
        harness::QuitRecorder quits;
        engine().seedState({CondemnedTrack{"X1", "Lone", "Wolf", "", 0, "", "", StrikeState::pending()}}, {"X1"},
                           std::nullopt, 0);
        engine().setPhase(Phase::roster());
        engine().requestHalt(true); // answered at once: no run is going
        QCOMPARE(quits.proceeded, 1);
        seal();
        // There is nothing to wait for: without a host the seal goes straight through to a halted
        // aftermath, and the one marked track counts as unheard.
        QCOMPARE(engine().phase(), Phase::aftermath(true));
        QCOMPARE(engine().unheardCount(), 1);
        QVERIFY(onlyRoll().contains(QStringLiteral("0 STRUCK \u00B7 0 STAYED \u00B7 1 UNHEARD")));
    }

    // A destroyed engine is left alone by the run it started; what was struck is in the roll.
    void aRunOutlivesItsEngine()
    {
        const auto ids = prepare({"A|1", "B|2", "C|3"});
        // The hook runs inside a signal of the engine, and destroying a sender there would pull it
        // away under its own call. The timer puts that off to the next turn of the event loop.
        atSentence(2, [&] { QTimer::singleShot(0, this, [&] { m_engine.reset(); }); });
        seal();
        QTRY_VERIFY_WITH_TIMEOUT(!m_engine, 5000);
        QTest::qWait(300);
        // A was struck before the engine went. B's sentence had begun, but B is still in the
        // library with C.
        QCOMPARE(m_music->ids(), ids.mid(1));
        QCOMPARE(harness::rollFiles().size(), 1);
    }

    void viewingRolls()
    {
        RecordingWorkspace workspace;
        engine().viewRoll(); // no roll yet
        QVERIFY(workspace.calls().isEmpty());

        QVERIFY(ExecutionEngine::viewRollsFolder());
        // init() removed Documents and no roll has been written yet, so the folder has to be made
        // along the way.
        QVERIFY(QFileInfo(MortuaryRoll::folderURL()).isDir());
        QCOMPARE(workspace.lines(), QStringList{"openFolder " + MortuaryRoll::folderURL()});
        workspace.clear();
        workspace.opensFolders = false;
        QVERIFY(ExecutionEngine::viewRollsFolder());
        // Showing the folder in its parent is the second choice, tried when opening it fails. The
        // call gives false only once both have failed.
        QCOMPARE(workspace.lines(), (QStringList{"openFolder " + MortuaryRoll::folderURL(), "revealFile " + MortuaryRoll::folderURL()}));
        // Nothing here shows folders at all: said, so that the window can say it.
        workspace.revealsFiles = false;
        QVERIFY(!ExecutionEngine::viewRollsFolder());
        workspace.revealsFiles = true;

        prepare({"A|1"});
        seal();
        waitForTheEnd();
        workspace.clear();
        engine().viewRoll();
        const auto path = engine().roll()->fileURL();
        // For a roll the two steps are not alternatives: the file is revealed and then opened,
        // even though the reveal worked.
        QCOMPARE(workspace.lines(), (QStringList{"revealFile " + path, "openFile " + path}));
    }

    // Killed in the middle of a run: the roll names every track that is gone, the library is sound.
    void killedInTheMiddle()
    {
        QStringList tracks;
        for (int i = 0; i < bigBlock; ++i)
            tracks.append(nameOf(i) + QStringLiteral("|The Condemned"));
        const auto ids = m_music->add(tracks);
        m_music.reset(); // the child is the only user of the library

        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // Starts this same executable again. The variable in its environment sends main() to
        // runAsChild().
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(10000));
        QByteArray said;
        // Each poll adds what has arrived to `said`, because a line can come in pieces. A child
        // that has stopped ends the wait as well, and the check after the kill tells the two cases
        // apart.
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("SENTENCE 8\n")
                                     || child.state() == QProcess::NotRunning,
                                 30000);
        child.kill(); // SIGKILL: no chance to finish anything
        QVERIFY(child.waitForFinished(10000));
        QVERIFY2(said.contains("SENTENCE 8\n"), said.constData());

        QCOMPARE(harness::integrityOf(MusicLibrary::defaultPath()), QStringLiteral("ok"));
        // Opens the library as the child left it, so that the ids added above can be looked up
        // again.
        m_music = std::make_unique<StandInLibrary>(StandInLibrary::Existing{});
        const auto left = m_music->ids();
        QStringList deleted;
        // The index ties an id to its name, as the tracks were added in the order of nameOf().
        for (int i = 0; i < ids.size(); ++i) {
            if (!left.contains(ids[i]))
                deleted.append(nameOf(i));
        }
        // Sentence 8 had begun, which puts seven strikes behind it; asking for 6 leaves one to
        // spare. Fewer than 300 shows that the kill did land mid-run.
        QVERIFY2(deleted.size() >= 6 && deleted.size() < bigBlock, qPrintable(deleted.join(u',')));
        const auto roll = onlyRoll();
        for (const auto &name : deleted)
            QVERIFY2(roll.contains(name), qPrintable(name));
        QVERIFY(roll.contains(nameOf(bigBlock - 1))); // the whole sentence, not just what was done
    }
};

int main(int argc, char **argv)
{
    // Decided before the application object is made, since a process can have only one and
    // runAsChild() makes its own.
    if (qEnvironmentVariableIsSet(childVariable))
        return runAsChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestRun test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_run.moc"
