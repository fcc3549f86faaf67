#include "engine/EngineHarness.h"
#include "engine/CourtHarness.h"

#include "engine/ExecutionEngine.h"
#include "engine/RosterModel.h"
#include "music/folder/FolderHost.h"
#include "support/RecordingWorkspace.h"
#include "support/StandInLibrary.h"
#include "support/TestHome.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using StrikeState = CondemnedTrack::StrikeState;

// The engine from opening to a roster on screen: fields and their signals, the list model, the
// read of The Block from a real stand-in library under the court's warrant, and the marks.
class TestEngine : public QObject
{
    Q_OBJECT

    TestHome m_home;
    // Declared before the engine, so that even plain member destruction takes the engine down
    // first.
    std::unique_ptr<harness::Court> m_court;
    std::unique_ptr<ExecutionEngine> m_engine;
    // The harness receives this together with each new engine. Tests compare it with absolute
    // numbers, such as 1 after one presentation and 2 after two, so it has to start every test at
    // zero.
    int m_ordersGiven = 0;

    ExecutionEngine &engine() { return *m_engine; }

    // A row built in memory for tests that seed the engine directly. Only the id and the name
    // vary, so a line such as "Three · Artist" can be predicted from the name alone.
    static CondemnedTrack track(const QString &id, const QString &name = QStringLiteral("Song"))
    {
        return CondemnedTrack{id, name, QStringLiteral("Artist"), QStringLiteral("Album"), 2000,
                              QStringLiteral("3:00"), QString(), StrikeState::pending()};
    }
    // A row for a subject the library lacks. It carries no track id; the model reports absentKey
    // as its identity instead.
    static CondemnedTrack absent(const QString &key)
    {
        CondemnedTrack missing;
        missing.name = QStringLiteral("Missing");
        missing.absentKey = key;
        return missing;
    }

    // Reads The Block and waits for the read's outcome.
    void read()
    {
        engine().readBlock();
        // This relies on readBlock() entering loading before it returns; otherwise the wait would
        // end at once on the old phase. On a timeout the macro leaves this helper only, and the
        // calling test goes on to its own comparisons.
        QTRY_VERIFY_WITH_TIMEOUT(engine().phase() != Phase::loading(), 10000);
    }
    // The same wait as read(), but through the credentials step. With no read to wait for, the
    // phase is already settled and this returns at once.
    void present()
    {
        engine().presentCredentials();
        QTRY_VERIFY_WITH_TIMEOUT(engine().phase() != Phase::loading(), 10000);
    }
    // Keeps roster order, so that comparisons also check how rows are sorted. Absent rows are
    // included under their own key.
    QStringList rosterIDs() const
    {
        QStringList ids;
        for (const auto &row : m_engine->roster())
            ids.append(row.id());
        return ids;
    }
    // Marks have no order, so expected ids are turned into a set before they are compared with
    // marked().
    QSet<QString> set(const QStringList &ids) const { return QSet<QString>(ids.begin(), ids.end()); }

private Q_SLOTS:
    void initTestCase()
    {
        // Checked first because a failure in initTestCase() keeps QtTest from running any test
        // function.
        QVERIFY(m_home.isValid());
        m_home.useLibrary();
        TestHome::closeCourt();
    }

    // QtTest calls this before every test function and every data row, so no phase, mark or
    // warrant carries over from one row of transitions() to the next.
    void init()
    {
        m_court = std::make_unique<harness::Court>();
        m_engine = harness::engineCountingOrders(m_court->office(), m_ordersGiven);
    }
    void cleanup()
    {
        // The engine works with the court's office, so it has to go before the court does.
        m_engine.reset();
        m_court.reset();
    }

    void startsAtTheOpening()
    {
        QCOMPARE(engine().phase(), Phase::credentials());
        QVERIFY(engine().roster().isEmpty());
        QVERIFY(engine().marked().isEmpty());
        QVERIFY(!engine().rosterWarrant());
        QVERIFY(!ExecutionEngine().hasHost()); // a library is given, never found
    }

    // Comparable fields signal only when they change; the roster and the warrant on every assignment.
    void signalsOnlyOnChange()
    {
        QSignalSpy phase(m_engine.get(), &ExecutionEngine::phaseChanged);
        QSignalSpy roster(m_engine.get(), &ExecutionEngine::rosterChanged);
        QSignalSpy marked(m_engine.get(), &ExecutionEngine::markedChanged);
        QSignalSpy warrant(m_engine.get(), &ExecutionEngine::rosterWarrantChanged);
        QSignalSpy named(m_engine.get(), &ExecutionEngine::warrantNamedCountChanged);
        QSignalSpy ceremony(m_engine.get(), &ExecutionEngine::ceremonyShownChanged);
        QSignalSpy rollError(m_engine.get(), &ExecutionEngine::rollErrorChanged);
        QSignalSpy sentence(m_engine.get(), &ExecutionEngine::currentSentenceChanged);

        // The engine already stands at credentials, so the first call is silent. Then
        // aftermath(true) signals, its repeat does not, aftermath(false) signals, and the two
        // messages signal once each: four in all. The flag and the message therefore count as part
        // of a phase, and "A" differs from "a".
        engine().setPhase(Phase::credentials());
        engine().setPhase(Phase::aftermath(true));
        engine().setPhase(Phase::aftermath(true));
        engine().setPhase(Phase::aftermath(false));
        engine().setPhase(Phase::readFailed(QStringLiteral("A")));
        engine().setPhase(Phase::readFailed(QStringLiteral("a")));
        QCOMPARE(phase.count(), 4);

        const QList<CondemnedTrack> rows{track("A"), track("B")};
        const Warrant standing{5, {}, 0};
        // Identical state is seeded twice. The roster and the warrant signal both times, while the
        // marks change only from empty to {A} and the named count only from 0 to 2, so those two
        // signal once.
        engine().seedState(rows, {"A"}, standing, 2);
        engine().seedState(rows, {"A"}, standing, 2);
        QCOMPARE(roster.count(), 2);
        QCOMPARE(warrant.count(), 2);
        QCOMPARE(marked.count(), 1);
        QCOMPARE(named.count(), 1);

        // The ceremony starts hidden, so only the first change to true is a change.
        engine().setCeremonyShown(false);
        engine().setCeremonyShown(true);
        engine().setCeremonyShown(true);
        QCOMPARE(ceremony.count(), 1);
        // There is no roll error yet, so clearing it must stay silent.
        engine().clearRollError();
        QCOMPARE(rollError.count(), 0);
        // The sentence starts at 0, which makes this call silent; of the two calls with 3 only the
        // first signals.
        engine().setCurrentSentence(0);
        engine().setCurrentSentence(3);
        engine().setCurrentSentence(3);
        QCOMPARE(sentence.count(), 1);
        QCOMPARE(engine().phaseName(), QStringLiteral("readFailed"));
        QCOMPARE(engine().phaseMessage(), QStringLiteral("a"));
    }

    // The list model: a reset per roster, one row per toggle or strike, never the whole list.
    void rosterModel()
    {
        auto *model = engine().rosterModel();
        // Watches the model for as long as the test runs and turns any breach of the item model
        // contract, such as a row signal outside the valid range, into a test failure.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        QSignalSpy tallies(m_engine.get(), &ExecutionEngine::talliesChanged);

        // Four rows, of which the first three form the warrant section: A and B marked, then the
        // absent subject at index 2. C at index 3 is unmarked but not named.
        engine().seedState({track("A", "One"), track("B", "Two"), absent(QStringLiteral("absent\u00B71\u00B7k")), track("C", "Three")},
                           {"A", "B"}, Warrant{1, {}, 0}, 3);
        // Toggling works in the roster phase only, and seeding rows is not enough to allow it.
        engine().setPhase(Phase::roster());
        QCOMPARE(model->rowCount(), 4);
        QVERIFY(resets.count() >= 1);
        QVERIFY(tallies.count() >= 1);
        QCOMPARE(model->data(model->index(2), RosterModel::AbsentRole).toBool(), true);
        QCOMPARE(model->data(model->index(2), RosterModel::TrackIdRole).toString(), QStringLiteral("absent\u00B71\u00B7k"));
        QCOMPARE(model->data(model->index(0), RosterModel::MarkedRole).toBool(), true);
        QCOMPARE(model->data(model->index(3), RosterModel::MarkedRole).toBool(), false);
        QCOMPARE(engine().reprievedCount(), 0); // C lies below the warrant section

        // Seeding has already filled the spies; from here on each count belongs to the calls
        // below.
        resets.clear();
        changes.clear();
        tallies.clear();
        // Unmarks B. The change covers row 1 alone and lists the marked role alone, so a view
        // needn't redraw anything else. B is named by the warrant and now unmarked, so reprieved
        // goes from 0 to 1 and marked tracks from 2 to 1.
        engine().toggleRow(1);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(changes.at(0).at(1).toModelIndex().row(), 1);
        QCOMPARE(changes.at(0).at(2).value<QList<int>>(), QList<int>{RosterModel::MarkedRole});
        QCOMPARE(model->data(model->index(1), RosterModel::MarkedRole).toBool(), false);
        QCOMPARE(tallies.count(), 1);
        QCOMPARE(engine().reprievedCount(), 1);
        QCOMPARE(engine().markedTrackCount(), 1);

        changes.clear();
        tallies.clear();
        // C at row 3 and A at row 0 each give one change and one tally signal, in the order of the
        // calls. "nobody" matches no row and gives neither. The failed strike shows up in
        // stayedLines() as name and artist, the successful one in struckCount().
        engine().setStrikeState(StrikeState::failed(QStringLiteral("MUSIC REFUSED THE ORDER")), "C");
        engine().setStrikeState(StrikeState::struck(), "A");
        engine().setStrikeState(StrikeState::struck(), "nobody");
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.at(0).at(0).toModelIndex().row(), 3);
        QCOMPARE(changes.at(0).at(1).toModelIndex().row(), 3);
        QCOMPARE(changes.at(1).at(0).toModelIndex().row(), 0);
        QCOMPARE(model->data(model->index(3), RosterModel::StrikeStateRole).value<Strike::Kind>(), Strike::Kind::Failed);
        QCOMPARE(model->data(model->index(0), RosterModel::StrikeStateRole).value<Strike::Kind>(), Strike::Kind::Struck);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(tallies.count(), 2);
        QCOMPARE(engine().struckCount(), 1);
        QCOMPARE(engine().stayedLines(), QStringList{QStringLiteral("Three \u00B7 Artist")});

        // Toggles only in the roster phase, only for tracks of the roster.
        changes.clear();
        // Row 2 is the absent subject, Z is not on the roster, and -1 and 4 lie just outside the
        // valid rows 0 to 3. Row 0 would be valid, but by then the phase is executing. A alone
        // stays marked throughout.
        engine().toggleRow(2);
        engine().toggle(track("Z"));
        engine().toggleRow(-1);
        engine().toggleRow(4);
        engine().setPhase(Phase::executing());
        engine().toggleRow(0);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(engine().marked(), QSet<QString>{"A"});
    }

    // Every road out of "PRESENT CREDENTIALS", on the real stand-in library.
    void transitions_data()
    {
        // The library column picks the set-up in transitions(), the others hold what is expected.
        // The row count serves for the marks too, because without a warrant every row starts
        // marked.
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("rows");
        QTest::addRow("tracks on the Block") << "tracks" << "roster" << false << 3;
        QTest::addRow("empty Block") << "empty" << "emptyBlock" << false << 0;
        QTest::addRow("no Block") << "no block" << "noBlock" << false << 0;
        QTest::addRow("consent withheld") << "no consent" << "consentWithheld" << false << 0;
        QTest::addRow("unreadable library") << "broken" << "readFailed" << false << 0;
    }
    void transitions()
    {
        QFETCH(QString, library);
        QFETCH(QString, phase);
        QFETCH(bool, flag);
        QFETCH(int, rows);
        {
            StandInLibrary music;
            if (library == "tracks")
                music.add({"One|A", "Two|B", "Three|C"});
            else if (library == "no block")
                QVERIFY(music.deleteBlock());
            else if (library == "no consent")
                QVERIFY(music.setConsent(false));
        }
        if (library == "broken") {
            // Truncating replaces the whole library with plain text, so the read has to end as a
            // failure with a message rather than as an empty Block. The file is closed at the end
            // of this branch, before the read starts.
            QFile file(MusicLibrary::defaultPath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("this is not a library at all, only words in a file that claims to be one");
        } else if (library == "missing") {
            QVERIFY(QFile::remove(MusicLibrary::defaultPath()));
        }

        // Collects phase names as they pass, because loading is already over when present()
        // returns. value(0) gives an empty string if nothing was recorded, which fails the
        // comparison instead of stopping the program.
        QStringList seen;
        connect(m_engine.get(), &ExecutionEngine::phaseChanged, this, [&] { seen.append(engine().phaseName()); });
        present();
        QCOMPARE(seen.value(0), QStringLiteral("loading"));
        QCOMPARE(engine().phaseName(), phase);
        QCOMPARE(engine().phaseFlag(), flag);
        QCOMPARE(engine().roster().size(), rows);
        QCOMPARE(engine().marked().size(), rows);
        if (phase == "readFailed")
            QVERIFY(!engine().phaseMessage().isEmpty());
        // One order per presentation, whether the read succeeds or fails. No court is paired here,
        // so no subject is named.
        QCOMPARE(m_ordersGiven, 1);
        QCOMPARE(engine().warrantNamedCount(), 0);
    }

    void noLibraryWithholdsConsent()
    {
        engine().setHost(nullptr);
        QSignalSpy phases(m_engine.get(), &ExecutionEngine::phaseChanged);
        engine().presentCredentials();
        QCOMPARE(engine().phase(), Phase::consentWithheld(false));
        QCOMPARE(phases.count(), 1); // straight there, never loading
        // Both calls end in the phase the engine already has, so the signal count stays at 1, and
        // no order is given without a library to give it to.
        engine().presentCredentials();
        engine().readBlock(); // without a library a read presents credentials first
        QCOMPARE(engine().phase(), Phase::consentWithheld(false));
        QCOMPARE(phases.count(), 1);
        QCOMPARE(m_ordersGiven, 0);
        QVERIFY(!engine().hasHost());
    }

    void oneReadForEveryPresentation()
    {
        StandInLibrary music;
        music.add({"One|A"});
        QSignalSpy phases(m_engine.get(), &ExecutionEngine::phaseChanged);
        // The second presentation starts over: it goes through loading again and gives a second
        // order, even though nothing in the library has changed.
        present();
        present();
        QCOMPARE(m_ordersGiven, 2);
        QCOMPARE(phases.count(), 4); // loading, roster, loading, roster
        QVERIFY(engine().hasHost());
    }

    void duplicatesKeepTheFirst()
    {
        StandInLibrary music;
        const auto ids = music.add({"One|A", "Two|B", "Three|C"});
        // One and Three go onto the Block a second time. The roster still has three rows, in the
        // order of their first appearance, so each id identifies one row.
        music.toBlock({ids[0], ids[2]});
        present();
        QCOMPARE(rosterIDs(), ids);
        QCOMPARE(engine().marked(), set(ids));
    }

    // Without a warrant both times the user's choices survive a re-read, even one that failed between.
    void marksWithoutAWarrant()
    {
        StandInLibrary music;
        const auto ids = music.add({"One|A", "Two|B", "Three|C", "Four|D", "Five|E"});
        present();
        QCOMPARE(engine().marked().size(), 5);
        QCOMPARE(engine().warrantNamedCount(), 0);

        engine().toggle(engine().roster().at(1)); // unmark Two
        music.removeFromBlock(ids[4]);            // Five leaves the Block
        const auto six = music.add({"Six|F"});    // Six arrives
        // Consent is withdrawn after the Block has changed, so the next read fails and must not
        // show any of the changes: still five rows, with Two unmarked.
        QVERIFY(music.setConsent(false));
        read();
        QCOMPARE(engine().phase(), Phase::consentWithheld(false));
        QCOMPARE(engine().roster().size(), 5); // a failed read leaves everything in place
        QCOMPARE(engine().marked().size(), 4);

        QVERIFY(music.setConsent(true));
        present();
        QCOMPARE(engine().phase(), Phase::roster());
        QCOMPARE(rosterIDs(), (QStringList{ids[0], ids[1], ids[2], ids[3], six[0]}));
        // The marks are merged by id. Two keeps its missing mark, Five has gone with its row, and
        // Six is new and gets the default, which is marked when there is no warrant. Two is then
        // the one reprieved row.
        QCOMPARE(engine().marked(), set({ids[0], ids[2], ids[3], six[0]}));
        QCOMPARE(engine().reprievedCount(), 1);
    }

    // Under the same warrant choices survive; a new warrant brings back the defaults.
    void marksUnderAWarrant()
    {
        StandInLibrary music;
        const auto ids = music.add({"One|A", "Two|B", "Three|C", "Four|D", "Five|E"});
        m_court->pair();
        // The cases differ on purpose: "two" by "b" must still find Two by B. Named subjects lead
        // the roster, so it reads Two, Four, the absent one, then One, Three and Five in Block
        // order. Only named tracks that were found start marked.
        m_court->serve(harness::Court::warrant(1000, {{"two", "b"}, {"FOUR", "D"}, {"Absent", "Nobody"}}));
        present();
        QCOMPARE(engine().phase(), Phase::roster());
        QCOMPARE(rosterIDs().mid(0, 2), (QStringList{ids[1], ids[3]}));
        QVERIFY(rosterIDs().at(2).startsWith(QStringLiteral("absent\u00B71\u00B7")));
        QCOMPARE(rosterIDs().mid(3), (QStringList{ids[0], ids[2], ids[4]}));
        QCOMPARE(engine().warrantNamedCount(), 3);
        QCOMPARE(engine().marked(), set({ids[1], ids[3]}));
        QVERIFY(engine().rosterWarrant());
        QCOMPARE(engine().rosterWarrant()->issuedAt, 1000.0);
        QCOMPARE(engine().reprievedCount(), 0);

        // Row 1 is Four and row 3 is One in the order above. Only Four counts as reprieved, since
        // One was never named.
        engine().toggle(engine().roster().at(1)); // unmark Four, named
        engine().toggle(engine().roster().at(3)); // mark One, not named
        QCOMPARE(engine().reprievedCount(), 1);
        const auto six = music.add({"Six|F"});
        const auto seven = music.add({"Seven|G"});
        // The issue time is still 1000, so this counts as the same warrant although it names one
        // subject more. Two and One keep their marks and Four stays unmarked. Of the new tracks,
        // Six is named and gets marked, while Seven is not.
        m_court->serve(harness::Court::warrant(1000, {{"two", "b"}, {"FOUR", "D"}, {"Absent", "Nobody"}, {"Six", "F"}}));
        read();
        QCOMPARE(engine().marked(), set({ids[1], ids[0], six[0]}));
        QVERIFY(!engine().marked().contains(seven[0]));

        // A different issue time discards the choices: Four is marked again, One and Six lose
        // their marks.
        m_court->serve(harness::Court::warrant(2000, {{"two", "b"}, {"FOUR", "D"}}));
        read();
        QCOMPARE(engine().marked(), set({ids[1], ids[3]}));
        QCOMPARE(engine().warrantNamedCount(), 2);
        QCOMPARE(engine().rosterWarrant()->issuedAt, 2000.0);
    }

    // The court's warrant names subjects the library lacks: an empty Block is still a roster.
    void emptyBlockUnderAWarrant()
    {
        StandInLibrary music;
        m_court->pair();
        // Neither subject has a track, so both become absent rows, which can't be marked. The
        // phase would be emptyBlock without the warrant.
        m_court->serve(harness::Court::warrant(3000, {{"Lost", "L"}, {"Missing", "M"}}));
        present();
        QCOMPARE(engine().phase(), Phase::roster());
        QCOMPARE(engine().roster().size(), 2);
        QCOMPARE(engine().warrantNamedCount(), 2);
        QVERIFY(engine().marked().isEmpty());
        QCOMPARE(engine().absentCount(), 2);
        QCOMPARE(engine().reprievedCount(), 0); // absent subjects are never reprieved
    }

    // A warrant that disappears brings back the plain Block, every row marked.
    void warrantWithdrawn()
    {
        StandInLibrary music;
        const auto ids = music.add({"One|A", "Two|B"});
        m_court->pair();
        m_court->serve(harness::Court::warrant(4000, {{"Two", "B"}}));
        present();
        QCOMPARE(engine().marked(), set({ids[1]}));
        // The court now answers without a warrant. One was unmarked under the old warrant, but
        // that is not carried over as a choice, so it comes back marked.
        m_court->serve(std::nullopt);
        read();
        QVERIFY(!engine().rosterWarrant());
        QCOMPARE(rosterIDs(), ids);
        QCOMPARE(engine().marked(), set(ids));
        QCOMPARE(engine().warrantNamedCount(), 0);
    }

    // Two reads overlap on a slow court: the older one lands last and is dropped, whatever it found,
    // so an unmark made after the newer one stays as the user left it.
    void aStaleReadAfterAnUnmark_data()
    {
        QTest::addColumn<bool>("consentWithdrawn");
        QTest::addRow("the library unchanged") << false;
        QTest::addRow("consent withdrawn meanwhile") << true;
    }
    void aStaleReadAfterAnUnmark()
    {
        QFETCH(bool, consentWithdrawn);
        StandInLibrary music;
        const auto ids = music.add({"One|A", "Two|B", "Three|C"});
        m_court->pair();
        const auto standing = harness::Court::warrant(1000, {{"One", "A"}, {"Two", "B"}, {"Three", "C"}});
        m_court->serve(standing);
        present();
        QCOMPARE(engine().marked(), set(ids));

        // The older read waits on the court, and its answer names one more subject; the newer is answered at once.
        auto later = standing;
        // The fourth subject makes this answer recognisable: once the office holds four subjects,
        // the delayed answer has arrived.
        later.subjects.append(WarrantSubject{QStringLiteral("cat-Ghost"), QStringLiteral("Ghost"), QStringLiteral("G")});
        // Delays one answer only. The request after it gets the warrant served before, without
        // delay.
        m_court->serveNext(later, std::chrono::milliseconds(2500));
        const int asked = m_court->warrantRequests();
        engine().readBlock();
        // The older request must have reached the court before the newer read starts, or the newer
        // one could take the delayed answer.
        QTRY_COMPARE_WITH_TIMEOUT(m_court->warrantRequests(), asked + 1, 10000);
        read();
        QCOMPARE(engine().phase(), Phase::roster());
        engine().toggle(engine().roster().at(1)); // unmark Two
        // With consent gone, the older read could end in consentWithheld instead of a roster. That
        // outcome has to be dropped just the same.
        if (consentWithdrawn)
            QVERIFY(music.setConsent(false));
        const auto roster = rosterIDs();
        // The spies are created after the unmark, so anything they count comes from the older
        // read, and each must stay at zero.
        QSignalSpy phases(m_engine.get(), &ExecutionEngine::phaseChanged);
        QSignalSpy marks(m_engine.get(), &ExecutionEngine::markedChanged);
        QSignalSpy rosters(m_engine.get(), &ExecutionEngine::rosterChanged);

        // The older answer has landed once the office holds its warrant.
        const auto landed = [&] { return m_court->office().standing() && m_court->office().standing()->subjects.size() == 4; };
        // The office takes in the late warrant even though the engine drops the read that fetched
        // it, which is why the office and not the engine is watched here.
        QTRY_VERIFY_WITH_TIMEOUT(landed(), 10000);
        QCOMPARE(engine().phase(), Phase::roster());
        QCOMPARE(engine().marked(), set({ids[0], ids[2]}));
        QCOMPARE(rosterIDs(), roster);
        QCOMPARE(phases.count(), 0);
        QCOMPARE(marks.count(), 0);
        QCOMPARE(rosters.count(), 0);
    }

    // Two reads overlap the other way round: the older one's court answers first, while the newer is
    // still waiting on its own. Only the newer lands, under the warrant it fetched.
    void theOlderReadAnsweredFirstIsDropped()
    {
        StandInLibrary music;
        const auto ids = music.add({"One|A", "Two|B", "Three|C"});
        m_court->pair();
        m_court->serve(harness::Court::warrant(1000, {{"Three", "C"}}));
        present();
        QCOMPARE(engine().marked(), set({ids[2]}));

        // Each warrant names a different track, so the marks alone tell which one landed: Three
        // for the first read, One for the older, Two for the newer.
        const auto older = harness::Court::warrant(2000, {{"One", "A"}});
        const auto newer = harness::Court::warrant(3000, {{"Two", "B"}});
        // Answers are handed out in the order they are queued, so the older read gets the one
        // after 800 ms and the newer the one after 2500 ms.
        m_court->serveNext(older, std::chrono::milliseconds(800));
        m_court->serveNext(newer, std::chrono::milliseconds(2500));
        const int asked = m_court->warrantRequests();
        engine().readBlock();
        // Waiting for each request before starting the next read ties each answer to its read.
        QTRY_COMPARE_WITH_TIMEOUT(m_court->warrantRequests(), asked + 1, 10000);
        engine().readBlock();
        QTRY_COMPARE_WITH_TIMEOUT(m_court->warrantRequests(), asked + 2, 10000);
        QCOMPARE(engine().phase(), Phase::loading());

        // The older answer must not end loading. The first roster to appear has to carry issue
        // time 3000 and a mark on Two.
        QTRY_COMPARE_WITH_TIMEOUT(engine().phase(), Phase::roster(), 20000);
        QVERIFY(engine().rosterWarrant());
        QCOMPARE(engine().rosterWarrant()->issuedAt, newer.issuedAt);
        QCOMPARE(engine().marked(), set({ids[1]}));
        QCOMPARE(engine().warrantNamedCount(), 1);
    }

    // No read starts under an open writ or during a run, and a change of marks tears the writ up.
    void theWritHoldsTheMarks()
    {
        StandInLibrary music;
        const auto ids = music.add({"One|A", "Two|B"});
        present();
        engine().setCeremonyShown(true);
        const auto revision = engine().marksRevision();
        // Gives a refused read something to find: if one got through, Three would appear in the
        // roster, which is compared with the original two ids at the end.
        music.add({"Three|C"});
        engine().readBlock();
        engine().presentCredentials();
        QCOMPARE(engine().phase(), Phase::roster());
        QVERIFY(engine().ceremonyShown());
        QCOMPARE(engine().marksRevision(), revision);

        QSignalSpy closed(m_engine.get(), &ExecutionEngine::ceremonyShownChanged);
        // Changing a mark closes the ceremony with a single signal and moves the revision on, so a
        // writ drawn up for the earlier marks no longer fits.
        engine().toggleRow(0);
        QVERIFY(!engine().ceremonyShown());
        QCOMPARE(closed.count(), 1);
        QVERIFY(engine().marksRevision() != revision);
        // With the writ already closed, a seal that completes late must not start a run.
        engine().sealCompleted();
        QCOMPARE(engine().phase(), Phase::roster());

        engine().setPhase(Phase::executing()); // as during a run
        engine().readBlock();
        QCOMPARE(engine().phase(), Phase::executing());
        QCOMPARE(rosterIDs(), ids);
    }

    // "OPEN MUSIC" shows the host's library: its folder, with its Block (or the stand-in's file)
    // selected through the file manager where one answers, else the folder itself.
    void openMusic_data()
    {
        // The last column lists the requests expected, in order. Without a file there is no
        // attempt to reveal it; with a file but no file manager the reveal is tried first and the
        // folder is opened after it.
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<bool>("fileManager");
        QTest::addColumn<QStringList>("asked"); // "@" the host's folder
        QTest::addRow("folder, Block selected") << "folder" << true << true << QStringList{"revealFile @/The Block.m3u8"};
        QTest::addRow("folder, no file manager") << "folder" << true << false
                                                 << QStringList{"revealFile @/The Block.m3u8", "openFolder @"};
        QTest::addRow("folder without its Block") << "folder" << false << true << QStringList{"openFolder @"};
        QTest::addRow("stand-in, its file selected") << "stand-in" << true << true
                                                     << QStringList{"revealFile @/Library.sqlite"};
        QTest::addRow("stand-in not made yet") << "stand-in" << false << true << QStringList{"openFolder @"};
        QTest::addRow("no host") << "none" << false << true << QStringList{};
    }
    void openMusic()
    {
        QFETCH(QString, host);
        QFETCH(bool, fileThere);
        QFETCH(bool, fileManager);
        QFETCH(QStringList, asked);
        QTemporaryDir folder;
        // Resolves symbolic links in the temporary path, so that the expected lines and the host
        // spell the folder the same way.
        const QString path = QFileInfo(folder.path()).canonicalFilePath();
        if (host == QLatin1String("folder")) {
            QFile block(path + QStringLiteral("/The Block.m3u8"));
            // Opening for writing creates an empty file, and its existence is all that matters
            // here. When it is not opened, it doesn't exist.
            if (fileThere)
                QVERIFY(block.open(QIODevice::WriteOnly));
            engine().setHost(std::make_unique<FolderHost>(path));
        } else if (host == QLatin1String("stand-in")) {
            if (fileThere)
                QVERIFY(MusicLibrary::create(path + QStringLiteral("/Library.sqlite")));
            engine().setHost(standInHost(path + QStringLiteral("/Library.sqlite")));
        } else {
            engine().setHost(nullptr);
        }
        RecordingWorkspace workspace;
        // Decides whether a reveal request succeeds, and with it whether the engine falls back to
        // opening the folder.
        workspace.revealsFiles = fileManager;
        engine().openMusic();
        // Puts the real folder in place of "@" in each expected line. With no host the list is
        // empty, so no request may be made.
        QCOMPARE(workspace.lines(), asked.replaceInStrings(QStringLiteral("@"), path));
    }

    // A destroyed engine is left alone by the read it started.
    void aReadOutlivesItsEngine()
    {
        StandInLibrary music;
        music.add({"One|A"});
        // Called directly rather than through present(), which would wait for the read to finish.
        // The check for loading confirms that the read is still under way when the engine is
        // destroyed.
        engine().presentCredentials();
        QCOMPARE(engine().phase(), Phase::loading());
        m_engine.reset();
        // Runs the event loop so that a late result can be delivered while the library and the
        // court still exist. The test passes by getting through this wait.
        QTest::qWait(300);
    }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
