#include "engine/CourtHarness.h"
#include "engine/EngineHarness.h"

#include "court/Warrant.h"
#include "demo/AxwrightDemo.h"
#include "demo/Demonstration.h"
#include "demo/DemoFlag.h"
#include "music/MusicVoice.h"
#include "music/folder/FolderHost.h"
#include "engine/ExecutionEngine.h"
#include "engine/RosterModel.h"
#include "support/StandInLibrary.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QRegularExpression>

#include <cstdio>

using StrikeState = CondemnedTrack::StrikeState;

namespace {

// Its presence alone, whatever the value, turns the process into the scene child. main() looks at
// it before courtChildVariable, so a child given both would seed.
constexpr auto childVariable = "AXWRIGHT_DEMO_SCENE_CHILD";
// Makes the process print the court's URL and exit, so courtURLSetting() can read it from the
// child's output.
constexpr auto courtChildVariable = "AXWRIGHT_DEMO_COURT_CHILD";

// The child of the scene tests: launched with the capture arguments, it seeds once and says what it sees.
int seedAsChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    WarrantOffice office(nullptr);
    ExecutionEngine engine;
    engine.setOffice(&office);
    QStringList said;
    Demonstration demonstration;
    // Set before seed() can call it. It notes the size of the roster at that moment, so the parent
    // can tell whether the rows were in place when the capture began: 15 for a seeded scene, 0 for
    // the frontispiece.
    AxwrightDemo::setCaptureStarter([&] { said.append(QStringLiteral("capture after %1 rows").arg(engine.roster().size())); });
    said.append(QStringLiteral("active %1").arg(AxwrightDemo::isActive()));
    // Without the demonstration nothing is seeded and the starter isn't called, so the parent gets
    // two lines instead of three.
    if (AxwrightDemo::isActive())
        demonstration.seed(engine, office);
    // The engine's state after the seed, compared word for word in scenes(). The number after the
    // phase name is its flag, so an engine that was not seeded reads credentials 0.
    said.append(QStringLiteral("%1 %2 · rows %3 · sentence %4 · struck %5 · stayed %6 · reprieved %7 · unheard %8")
                    .arg(engine.phaseName())
                    .arg(engine.phaseFlag())
                    .arg(engine.roster().size())
                    .arg(engine.currentSentence())
                    .arg(engine.struckCount())
                    .arg(engine.stayedCount())
                    .arg(engine.reprievedCount())
                    .arg(engine.unheardCount()));
    std::printf("%s\n", qPrintable(said.join(u'\n')));
    return 0;
}

// Gives an empty array if the file can't be opened. A caller must check that the first digest
// isn't empty, or two failed reads would compare as equal.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// The demonstration: the seed, the pantomime, and the promise that nothing real is touched.
class TestDemo : public QObject
{
    Q_OBJECT

    TestHome m_home;
    // Owns the office whose address the engine holds. It is declared before the engine, so it is
    // also destroyed after it.
    std::unique_ptr<harness::Court> m_court;
    std::unique_ptr<ExecutionEngine> m_engine;
    std::unique_ptr<Demonstration> m_demonstration;
    // Raised by each read or strike that reaches the counting host. engineCountingOrders() sets it
    // back to zero for each test, and cleanup() expects it to be zero still.
    int m_ordersGiven = 0;

    // Follows m_engine at each call, so it must not be used while that pointer is empty, as after
    // the reset in aPantomimeOutlivesItsEngine().
    ExecutionEngine &engine() { return *m_engine; }

    void enter()
    {
        AxwrightDemo::setActive(true);
        m_demonstration->seed(engine(), m_court->office());
    }
    // Leaves the first `keep` marked tracks marked, in roster order.
    void keepMarked(int keep)
    {
        // The list is held here because each toggle changes what markedTracks() returns. With 8
        // marked and keep at 5, the entries at 5, 6 and 7 are unmarked.
        const auto marked = engine().markedTracks();
        for (int i = keep; i < marked.size(); ++i)
            engine().toggle(marked.at(i));
        // A failed check returns from this helper only; the test that called it goes on, already
        // counted as failed.
        QCOMPARE(engine().markedTracks().size(), keep);
    }
    // Puts up the ceremony and completes its seal at once, in place of the user. The run has begun
    // when this returns, but the rest of it needs the event loop.
    void seal()
    {
        engine().setCeremonyShown(true);
        engine().sealCompleted();
        QCOMPARE(engine().phase(), Phase::executing());
    }
    // Must be set up before seal(), because it answers a change of the current sentence, not a
    // sentence already reached. The callback runs inside the engine's signal.
    void atSentence(int sentence, std::function<void()> act) { harness::atSentence(engine(), this, sentence, std::move(act)); }
    // Turns the event loop until the phase leaves executing, for at most 15 seconds. It returns at
    // once if the phase is already another, so it can't follow a run whose phase a test has
    // changed by hand.
    void waitForTheEnd()
    {
        QTRY_VERIFY_WITH_TIMEOUT(engine().phase() != Phase::executing(), 15000);
    }

private Q_SLOTS:
    // Runs once, before the tests. A check that fails here keeps Qt Test from running any of them,
    // so none starts without a valid home.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_home.useLibrary();
        TestHome::closeCourt();
    }
    void init()
    {
        AxwrightDemo::setActive(false);
        m_court = std::make_unique<harness::Court>();
        // The engine keeps the office's address, so the court has to exist first and stay until
        // the engine is gone.
        m_engine = harness::engineCountingOrders(m_court->office(), m_ordersGiven);
        m_demonstration = std::make_unique<Demonstration>();
    }
    void cleanup()
    {
        AxwrightDemo::setActive(false);
        // The engine goes before the court that owns its office. The order count is read last, so
        // an order given while the engine is taken down still counts.
        m_engine.reset();
        m_demonstration.reset();
        m_court.reset();
        QCOMPARE(m_ordersGiven, 0);
    }

    // The invented library states the facts of the one this desktop's user has: on a music folder,
    // this computer and its Trash, never the other platform's.
    void theDemonstrationSpeaksOfThisDesktop()
    {
        const QString folder = m_home.filePath(QStringLiteral("Demonstration Music"));
        QVERIFY(QDir().mkpath(folder));
        // setHost() hands back the host it replaces, kept here so that the counting one can return
        // at the end. While the folder host is in place, orders don't reach m_ordersGiven.
        auto counting = engine().setHost(std::make_shared<FolderHost>(folder));
        const MusicVoice *library = engine().voice();
        enter();
        // Compared by address: the seed, and leave() after it, must keep the very voice the folder
        // host brought.
        QCOMPARE(engine().voice(), library);
        QVERIFY(engine().voice()->aftermathDemonstrationProse().contains(QStringLiteral("this computer")));
        QVERIFY(!engine().voice()->aftermathDemonstrationProse().contains(QStringLiteral("Mac")));
        m_demonstration->leave(engine(), m_court->office());
        QCOMPARE(engine().voice(), library);
        engine().setHost(std::move(counting));
    }

    void subjects()
    {
        // These two lists give 14 of the 15 rows in theSeed(); the absent subject makes the
        // fifteenth.
        QCOMPARE(AxwrightDemo::named().size(), 9);
        QCOMPARE(AxwrightDemo::standing().size(), 5);
        const auto &first = AxwrightDemo::named().first();
        QCOMPARE(first.name, QStringLiteral("Parking Lot Sermon"));
        QCOMPARE(first.artist, QStringLiteral("Fourth of Never"));
        QCOMPARE(first.album, QStringLiteral("Asphalt Hymnal"));
        QCOMPARE(first.year, 2019);
        QCOMPARE(first.time, QStringLiteral("3:41"));
        QCOMPARE(AxwrightDemo::named().at(7).name, QStringLiteral("Hotel Lobby Jazz"));
        QCOMPARE(AxwrightDemo::named().at(5).album, QStringLiteral("Algorithm & Blues"));
        QCOMPARE(AxwrightDemo::standing().last().artist, QStringLiteral("The Security Deposit"));
        for (const auto &list : {AxwrightDemo::named(), AxwrightDemo::standing()}) {
            // Minutes of any length, then exactly two digits of seconds: 3:41 and 17:02 pass, 3:4
            // would not.
            for (const auto &subject : list)
                QVERIFY2(QRegularExpression(QStringLiteral("^\\d+:\\d\\d$")).match(subject.time).hasMatch(), qPrintable(subject.time));
        }
    }

    // The store page is a setting read once per process, so each value gets a process of its own.
    void courtURLSetting_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("expected");
        const QString builtIn = QStringLiteral("https://apps.cantorex.app/court");
        // A usable address comes back whole, with its path and query.
        QTest::addRow("an absolute address") << "https://example.org/app/court?x=1" << "https://example.org/app/court?x=1";
        QTest::addRow("empty") << "" << builtIn;
        QTest::addRow("relative") << "apps/court" << builtIn;
        // This has a scheme but names no host, so a check for the scheme alone would let it
        // through.
        QTest::addRow("no host") << "https:" << builtIn;
        // The blank inside the host makes the URL invalid.
        QTest::addRow("not a URL") << "http://exa mple.org/" << builtIn;
    }
    void courtURLSetting()
    {
        QFETCH(QString, configured);
        QFETCH(QString, expected);
        QProcess child;
        // Starts from the parent's environment, so the child still finds what it needs to run, and
        // adds the two values below.
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(courtChildVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("AXWRIGHT_STORE_URL"), configured);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), expected);
    }

    void theSeed()
    {
        enter();
        const auto &roster = engine().roster();
        QCOMPARE(roster.size(), 15);
        QStringList ids;
        for (const auto &row : roster)
            ids.append(row.persistentID);
        // Nine named subjects, then the absent one, which has no persistent ID, then five the
        // warrant doesn't name.
        QCOMPARE(ids, (QStringList{"demo-0", "demo-1", "demo-2", "demo-3", "demo-4", "demo-5", "demo-6", "demo-7", "demo-8", "",
                                   "standing-0", "standing-1", "standing-2", "standing-3", "standing-4"}));
        const auto &absent = roster.at(9);
        QCOMPARE(absent.name, QStringLiteral("Hold Music"));
        QCOMPARE(absent.artist, QStringLiteral("The Call Center Choir"));
        // The absent key is the word, the number of the absent subject and Warrant::key(), joined
        // by middle dots. It identifies a row whose persistent ID is empty.
        QCOMPARE(absent.absentKey, QStringLiteral("absent\u00B71\u00B7") + Warrant::key("Hold Music", "The Call Center Choir"));
        QVERIFY(absent.album.isEmpty() && absent.time.isEmpty() && absent.year == 0);
        QCOMPARE(roster.at(14).name, QStringLiteral("Beige Apartment"));
        QCOMPARE(roster.at(3).time, QStringLiteral("17:02"));

        // Nine named rows less demo-7, which starts reprieved, make 8 marks. The absent row is one
        // of the 10 the warrant names but is not among the marks.
        QCOMPARE(engine().marked().size(), 8);
        QVERIFY(!engine().marked().contains("demo-7"));
        QCOMPARE(engine().markedTracks().size(), 8);
        QCOMPARE(engine().warrantNamedCount(), 10);
        QCOMPARE(engine().phase(), Phase::roster());
        QCOMPARE(engine().reprievedCount(), 1);

        QVERIFY(engine().rosterWarrant());
        // issuedAt is in milliseconds, hence the division. The warrant must look 22 minutes old,
        // which is 1320 seconds; the margin of 2 below and 5 above allows for rounding and a slow
        // machine.
        const auto ageSeconds = QDateTime::currentSecsSinceEpoch() - engine().rosterWarrant()->issuedAt / 1000;
        QVERIFY2(ageSeconds >= 1320 - 2 && ageSeconds <= 1320 + 5, qPrintable(QString::number(ageSeconds)));
        QCOMPARE(engine().rosterWarrant()->subjects.size(), 10);
        QCOMPARE(engine().rosterWarrant()->subjects.last().name, QStringLiteral("Hold Music"));
        QCOMPARE(engine().rosterWarrant()->subjects.first().catalogID, QStringLiteral("demo"));
        const auto standing = m_court->office().standing();
        QVERIFY(standing);
        QCOMPARE(standing->issuedAt, engine().rosterWarrant()->issuedAt);
        QCOMPARE(standing->subjects.size(), 10);
        // A missing token becomes an empty string, which fails the pattern, so this checks both
        // that there is a token and that it is four capital letters.
        const auto token = m_court->office().token().value_or(QString());
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z]{4}$")).match(token).hasMatch());
    }

    // A fresh seed replaces whatever an earlier demonstration left.
    void seedingAfresh()
    {
        enter();
        // Spoils the first seed without starting a run: fewer marks, an open ceremony, a struck
        // row and a requested halt. The second seed comes with no leave() between and must clear
        // them all.
        keepMarked(3);
        engine().setCeremonyShown(true);
        engine().setStrikeState(StrikeState::struck(), "demo-0");
        engine().requestHalt(false);
        m_demonstration->seed(engine(), m_court->office());
        QCOMPARE(engine().marked().size(), 8);
        QCOMPARE(engine().struckCount(), 0);
        QVERIFY(!engine().ceremonyShown());
        QVERIFY(!engine().haltRequested());
        QCOMPARE(engine().currentSentence(), 0);
    }

    // The scenes of the capture, seeded in a child launched with the capture's arguments.
    void scenes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");
        const auto seeded = QStringLiteral("capture after 15 rows");
        // The scene stands inside the fifth sentence: four rows are struck and the fifth is
        // current but not struck yet.
        QTest::addRow("executing") << QStringList{"-AxwrightDemo", "-AxwrightShotScene", "executing"}
                                   << QStringList{"active 1", seeded,
                                                  "executing 0 · rows 15 · sentence 5 · struck 4 · stayed 0 · reprieved 1 · unheard 0"};
        // The switches come in the other order here, which must not matter. All 8 marked rows are
        // struck, yet the sentence is 0, unlike after a played run, which keeps its last number.
        QTest::addRow("aftermath") << QStringList{"-AxwrightShotScene", "aftermath", "-AxwrightDemo"}
                                   << QStringList{"active 1", seeded,
                                                  "aftermath 0 · rows 15 · sentence 0 · struck 8 · stayed 0 · reprieved 1 · unheard 0"};
        QTest::addRow("roster by default") << QStringList{"-AxwrightDemo"}
                                           << QStringList{"active 1", seeded,
                                                          "roster 0 · rows 15 · sentence 0 · struck 0 · stayed 0 · reprieved 1 · unheard 0"};
        // The switch has no value after it and must fall back to the roster.
        QTest::addRow("scene name last") << QStringList{"-AxwrightDemo", "-AxwrightShotScene"}
                                         << QStringList{"active 1", seeded,
                                                        "roster 0 · rows 15 · sentence 0 · struck 0 · stayed 0 · reprieved 1 · unheard 0"};
        // Scene names are matched by case, so this one is unknown and gives the roster.
        QTest::addRow("another name") << QStringList{"-AxwrightDemo", "-AxwrightShotScene", "Executing"}
                                      << QStringList{"active 1", seeded,
                                                     "roster 0 · rows 15 · sentence 0 · struck 0 · stayed 0 · reprieved 1 · unheard 0"};
        QTest::addRow("frontispiece") << QStringList{"-AxwrightDemo", "-AxwrightShotScene", "frontispiece"}
                                      << QStringList{"active 1", "capture after 0 rows",
                                                     "credentials 0 · rows 0 · sentence 0 · struck 0 · stayed 0 · reprieved 0 · unheard 0"};
        QTest::addRow("shot without the demonstration")
            << QStringList{"-AxwrightShot", "/tmp/x.png", "-AxwrightShotScene", "aftermath"}
            << QStringList{"active 0", "credentials 0 · rows 0 · sentence 0 · struck 0 · stayed 0 · reprieved 0 · unheard 0"};
    }
    void scenes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // The capture arguments can be passed as they are, because main() branches to
        // seedAsChild() before Qt Test would parse them.
        child.start(QCoreApplication::applicationFilePath(), arguments);
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u'\n'), expected);
    }

    void pantomimeRunsToTheEnd()
    {
        enter();
        keepMarked(5);
        QElapsedTimer clock;
        clock.start();
        seal();
        QCOMPARE(engine().unheardCount(), 0);
        waitForTheEnd();
        const auto took = clock.elapsed();
        QCOMPARE(engine().phase(), Phase::aftermath(false));
        // The clock started before seal(), so this covers the whole run. The lower bound catches a
        // pantomime that rushes its pauses, the upper one a pantomime that drags.
        QVERIFY2(took >= 1700 && took < 5000, qPrintable(QString::number(took)));
        QCOMPARE(engine().struckCount(), 5);
        QCOMPARE(engine().unheardCount(), 0);
        QCOMPARE(engine().currentSentence(), 5);
        QCOMPARE(engine().stayedCount(), 0);
    }

    void haltDuringTheThirdPause()
    {
        enter();
        keepMarked(5);
        // The halt comes 100 ms after sentence 3 begins, during its pause. Sentences 1 and 2 are
        // struck, so 5 less 2 leaves 3 unheard, and the third row, at index 2, stays pending.
        atSentence(3, [&] { QTimer::singleShot(100, this, [&] { engine().requestHalt(false); }); });
        seal();
        waitForTheEnd();
        QCOMPARE(engine().phase(), Phase::aftermath(true));
        QCOMPARE(engine().struckCount(), 2);
        QCOMPARE(engine().unheardCount(), 3);
        QCOMPARE(engine().roster().at(2).strikeState, StrikeState::pending());
    }

    void haltAndQuitDuringAPantomime()
    {
        harness::QuitRecorder quits;
        enter();
        // Stays -1 unless the aftermath is announced, so the 0 expected below shows both that the
        // signal came and that no quit had gone through by then.
        int quitsAtAftermath = -1;
        connect(m_engine.get(), &ExecutionEngine::phaseChanged, this, [&] {
            if (engine().phase().kind() == Phase::Kind::Aftermath)
                quitsAtAftermath = quits.proceeded;
        });
        atSentence(2, [&] { engine().requestHalt(true); });
        seal();
        QTRY_COMPARE_WITH_TIMEOUT(engine().currentSentence(), 2, 5000);
        // The halt has been requested by now, but the quit is held back until the run has ended.
        QCOMPARE(quits.proceeded, 0);
        waitForTheEnd();
        QCOMPARE(engine().phase(), Phase::aftermath(true));
        QCOMPARE(quitsAtAftermath, 0);
        QCOMPARE(quits.proceeded, 1);
        QCOMPARE(engine().struckCount(), 1);
    }

    // Leaving after "HALT AND QUIT" answers the quit, once, as the pantomime's own end would have.
    void leavingDuringAPantomime()
    {
        harness::QuitRecorder quits;
        enter();
        int quitsWhenLeft = -1;
        // It all happens in one callback, so quitsWhenLeft shows that leave() lets the quit
        // through before it returns, not on a later turn of the event loop.
        atSentence(2, [&] {
            engine().requestHalt(true);
            AxwrightDemo::setActive(false);
            m_demonstration->leave(engine(), m_court->office());
            quitsWhenLeft = quits.proceeded;
        });
        seal();
        QTRY_COMPARE_WITH_TIMEOUT(engine().phase(), Phase::credentials(), 5000);
        QCOMPARE(quitsWhenLeft, 1);
        // The spies start once the phase is back at credentials. For 1200 ms nothing left over
        // from the abandoned pantomime may change a phase, a row or the unheard count.
        QSignalSpy phases(m_engine.get(), &ExecutionEngine::phaseChanged);
        QSignalSpy rows(engine().rosterModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy unheard(m_engine.get(), &ExecutionEngine::unheardCountChanged);
        QTest::qWait(1200);
        QCOMPARE(phases.count(), 0);
        QCOMPARE(rows.count(), 0);
        QCOMPARE(unheard.count(), 0);
        QCOMPARE(quits.proceeded, 1);
        QVERIFY(engine().roster().isEmpty());
        QVERIFY(engine().marked().isEmpty());
        QVERIFY(!engine().rosterWarrant());
        QCOMPARE(engine().warrantNamedCount(), 0);
        QCOMPARE(engine().currentSentence(), 0);
        QVERIFY(!engine().haltRequested());

        // The quit was answered, not left armed: the next run ends without quitting.
        enter();
        // atSentence() let go after its one call, so this run passes sentence 2 undisturbed.
        seal();
        waitForTheEnd();
        QCOMPARE(engine().phase(), Phase::aftermath(false));
        QCOMPARE(quits.proceeded, 1);
    }

    // A seal while a pantomime is under way, even over a roster phase, starts no second one: the
    // first goes on and alone strikes and ends the run.
    void aSecondSealDuringAPantomimeIsRefused()
    {
        enter();
        QSignalSpy strikes(engine().rosterModel(), &QAbstractItemModel::dataChanged);
        // The phase is set back to roster by hand, so a look at the phase alone would allow the
        // second seal; the refusal has to rest on the run being under way.
        atSentence(2, [&] {
            engine().setPhase(Phase::roster());
            engine().setCeremonyShown(true);
            engine().sealCompleted();
            QVERIFY(engine().runUnderWay());
            QCOMPARE(engine().currentSentence(), 2);
        });
        seal();
        QSignalSpy aftermaths(m_engine.get(), &ExecutionEngine::phaseChanged);
        // waitForTheEnd() would not do here: the callback has moved the phase from executing to
        // roster, so it could return in the middle of the run.
        QTRY_COMPARE_WITH_TIMEOUT(engine().phase().kind(), Phase::Kind::Aftermath, 10000);
        QTest::qWait(800); // room for a second pantomime to show itself
        QCOMPARE(engine().phase(), Phase::aftermath(false));
        QVERIFY(!engine().runUnderWay());
        QCOMPARE(strikes.count(), 8); // each subject once, by the one pantomime
        QCOMPARE(engine().struckCount(), 8);
        QCOMPARE(engine().unheardCount(), 0);
        QCOMPARE(engine().currentSentence(), 8);
    }

    void aPantomimeOutlivesItsEngine()
    {
        enter();
        // The zero timer puts off the reset until the signal has returned, so the engine isn't
        // destroyed while its own code is still running.
        atSentence(2, [&] { QTimer::singleShot(0, this, [&] { m_engine.reset(); }); });
        seal();
        QTRY_VERIFY_WITH_TIMEOUT(!m_engine, 5000);
        // Time for steps of the pantomime that are still pending to come due without an engine.
        // There is nothing to compare afterwards; the process has to survive.
        QTest::qWait(800);
        m_engine = std::make_unique<ExecutionEngine>(); // for cleanup()
    }

    // A whole demonstration, from the seed to a fresh one after "ADJOURN", touches nothing real.
    void touchesNothing()
    {
        {
            StandInLibrary music;
            music.add({"Real|Track", "Other|Track"});
        }
        const auto library = digestOf(MusicLibrary::defaultPath());
        QVERIFY(!library.isEmpty());
        // The court is paired and has a warrant ready, so a request would be answered; the empty
        // list of requests below then means that none was made.
        m_court->pair();
        m_court->serve(harness::Court::warrant(99, {{"Real", "Track"}}));
        // The store may have been read during the set-up, so the later count is compared with this
        // one and not with zero.
        const auto reads = m_court->store().reads;

        enter();
        // Marks demo-7, the one named row the seed leaves unmarked, so 9 rows are struck instead
        // of 8.
        engine().toggleRow(7);
        seal();
        waitForTheEnd();
        QCOMPARE(engine().phase(), Phase::aftermath(false));
        QCOMPARE(engine().struckCount(), 9);
        m_demonstration->seed(engine(), m_court->office()); // "ADJOURN"
        QCOMPARE(engine().phase(), Phase::roster());
        QCOMPARE(engine().roster().size(), 15);
        QCOMPARE(engine().marked().size(), 8);
        QCOMPARE(engine().struckCount(), 0);
        engine().presentCredentials(); // a read of the invented library
        QTRY_COMPARE(engine().phase(), Phase::roster());
        engine().viewRoll();
        seal();
        // The halt follows the seal at once, so the checks below also cover a demonstration cut
        // short.
        engine().requestHalt(false);
        waitForTheEnd();
        QTest::qWait(300);

        QCOMPARE(m_ordersGiven, 0);
        QVERIFY(!engine().roll());
        QVERIFY(!QFileInfo::exists(MortuaryRoll::folderURL()));
        QCOMPARE(digestOf(MusicLibrary::defaultPath()), library);
        QVERIFY(m_court->requests().isEmpty());
        QCOMPARE(m_court->store().reads, reads);
        QCOMPARE(m_court->store().removals, 0);
        // The seed gives the office a four-letter token; the store must still hold the one from
        // pair().
        QCOMPARE(m_court->store().token, std::optional<QString>(QStringLiteral("secret-test-token")));
    }
};

// Written out because the same program also serves as both children, and these must return before
// a test starts.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return seedAsChild(argc, argv);
    if (qEnvironmentVariableIsSet(courtChildVariable)) {
        std::printf("%s\n", qPrintable(AxwrightDemo::courtURL().toString()));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestDemo test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_demo.moc"
