#include "engine/CourtHarness.h"
#include "engine/EngineHarness.h"
#include "engine/ExecutionEngine.h"
#include "music/MusicVoice.h"
#include "music/WorkerThread.h"
#include "support/TestHome.h"

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace std::chrono_literals;
using StrikeState = CondemnedTrack::StrikeState;

namespace {

// A library whose answers wait at a gate the test opens: a read or a strike under way can be seen,
// and the window's thread watched while it lasts. Each records the thread it was worked out on.
class GatedHost final : public MusicHost
{
public:
    explicit GatedHost(int tracks) : m_worker(QStringLiteral("gated library"))
    {
        for (int i = 0; i < tracks; ++i)
            m_tracks.append(CondemnedTrack{QStringLiteral("%1").arg(0xA000 + i, 16, 16, QLatin1Char('0')),
                                           QStringLiteral("Track %1").arg(i), QStringLiteral("A"), {}, 0, {}, {}, {}});
    }
    ~GatedHost() override { open(1000); }

    QCoro::Task<BlockRead> readBlock() override
    {
        return m_worker.run<BlockRead>([this] {
            m_readOn = QThread::currentThread();
            ++m_waiting;
            m_gate.acquire();
            --m_waiting;
            return BlockRead::of(m_tracks);
        });
    }
    QCoro::Task<StrikeAnswer> strike(CondemnedTrack) override
    {
        return m_worker.run<StrikeAnswer>([this] {
            m_struckOn = QThread::currentThread();
            ++m_waiting;
            m_gate.acquire();
            --m_waiting;
            return StrikeAnswer::of(StrikeAnswer::Kind::Struck);
        });
    }
    const MusicVoice &voice() const override { return MusicVoice::office(); }
    LibraryPlace libraryPlace() const override { return {}; }

    // Lets that many answers through.
    void open(int answers) { m_gate.release(answers); }
    // An answer is waiting at the gate.
    [[nodiscard]] bool held() const { return m_waiting > 0; }
    [[nodiscard]] QThread *readOn() const { return m_readOn; }
    [[nodiscard]] QThread *struckOn() const { return m_struckOn; }

private:
    QList<CondemnedTrack> m_tracks;
    QSemaphore m_gate;
    std::atomic<int> m_waiting = 0;
    std::atomic<QThread *> m_readOn = nullptr;
    std::atomic<QThread *> m_struckOn = nullptr;
    WorkerThread m_worker; // last: it goes first, while what its jobs use still stands
};

} // namespace

// The library is worked on off the window's thread: the window goes on while a read or a strike
// is under way, and a strike that hangs is stayed once its time is up, a halt then honoured.
class TestHostThreads : public QObject
{
    Q_OBJECT

    TestHome m_home;
    std::unique_ptr<harness::Court> m_court;
    std::unique_ptr<ExecutionEngine> m_engine;
    GatedHost *m_host = nullptr;

    ExecutionEngine &engine() { return *m_engine; }

    // The window's thread takes a timer's turn while the library is still at work.
    bool windowAnswers()
    {
        bool pinged = false;
        QTimer::singleShot(0, this, [&] { pinged = true; });
        QTest::qWaitFor([&] { return pinged; }, 5000);
        return pinged;
    }

    void readRoster(int tracks)
    {
        m_engine->setHost(std::make_unique<GatedHost>(tracks));
        m_host = static_cast<GatedHost *>(m_engine->host());
        engine().presentCredentials();
        QCOMPARE(engine().phase(), Phase::loading());
        QTRY_VERIFY(m_host->held());
        m_host->open(1);
        QTRY_COMPARE(engine().phase(), Phase::roster());
    }

    void seal()
    {
        engine().setCeremonyShown(true);
        engine().sealCompleted();
        QCOMPARE(engine().phase(), Phase::executing());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        TestHome::closeCourt();
    }
    void init()
    {
        QDir(m_home.documents() + QStringLiteral("/Cantorex")).removeRecursively();
        m_court = std::make_unique<harness::Court>();
        m_engine = std::make_unique<ExecutionEngine>();
        m_engine->setOffice(&m_court->office());
    }
    void cleanup()
    {
        if (m_host)
            m_host->open(100);
        m_engine.reset();
        m_host = nullptr;
        m_court.reset();
    }

    void theReadIsWorkedOutOffTheWindowsThread()
    {
        m_engine->setHost(std::make_unique<GatedHost>(3));
        m_host = static_cast<GatedHost *>(m_engine->host());
        engine().presentCredentials();
        QTRY_VERIFY(m_host->held());
        // The read waits at the gate, the engine shows it reading, and the window goes on.
        QCOMPARE(engine().phase(), Phase::loading());
        QVERIFY(windowAnswers());
        QVERIFY(m_host->readOn() && m_host->readOn() != QThread::currentThread());
        m_host->open(1);
        QTRY_COMPARE(engine().phase(), Phase::roster());
        QCOMPARE(engine().rosterCount(), 3);
    }

    // Coming back to the window re-reads; the roster stands until the answer is in.
    void aReReadLeavesTheWindowFree()
    {
        readRoster(2);
        engine().readBlock();
        QTRY_VERIFY(m_host->held());
        QCOMPARE(engine().phase(), Phase::loading());
        QVERIFY(windowAnswers());
        QCOMPARE(engine().rosterCount(), 2);
        m_host->open(1);
        QTRY_COMPARE(engine().phase(), Phase::roster());
    }

    void aStrikeIsWorkedOutOffTheWindowsThread()
    {
        readRoster(1);
        seal();
        QTRY_VERIFY(m_host->held());
        QVERIFY(windowAnswers());
        QVERIFY(m_host->struckOn() && m_host->struckOn() != QThread::currentThread());
        m_host->open(1);
        QTRY_COMPARE(engine().phase(), Phase::aftermath(false));
        QCOMPARE(engine().roster().at(0).strikeState, StrikeState::struck());
    }

    // A strike that hangs: the window answers, the halt asked for meanwhile is honoured once the
    // strike's time is up, and that sentence is stayed with the library's fault.
    void aHaltIsHonouredWhileAStrikeHangs()
    {
        readRoster(3);
        // Long enough that the halt is surely asked for while the first strike still hangs.
        engine().setStrikeTimeout(3000ms);
        seal();
        QTRY_VERIFY(m_host->held());
        engine().requestHalt(false);
        QVERIFY(engine().haltRequested());
        QVERIFY(windowAnswers());
        QCOMPARE(engine().phase(), Phase::executing()); // the strike under way is never cut short
        QTRY_COMPARE(engine().phase(), Phase::aftermath(true));
        QCOMPARE(engine().roster().at(0).strikeState, StrikeState::failed(QStringLiteral("MUSIC REFUSED THE ORDER")));
        QCOMPARE(engine().roster().at(1).strikeState, StrikeState::pending());
        QCOMPARE(engine().unheardCount(), 2);
        QVERIFY(m_host->held()); // still hanging, and no one waits for it
        const auto rolls = harness::rollFiles();
        QCOMPARE(rolls.size(), 1);
        QVERIFY(harness::readText(rolls[0]).contains(
            QStringLiteral("STAYED: \u2116 001 \u00B7 Music refused the order. The subject remains on the Block.")));
    }

    // "HALT AND QUIT" while a strike hangs: the quit is let through once the strike's time is up and
    // the run has ended, never before and never not at all.
    void aQuitOutlastsAHangingStrike()
    {
        readRoster(2);
        engine().setStrikeTimeout(1000ms);
        harness::QuitRecorder quits;
        seal();
        QTRY_VERIFY(m_host->held());
        engine().requestHalt(true); // "HALT AND QUIT": answered when the run has ended
        QCOMPARE(quits.proceeded, 0);
        QTRY_COMPARE(engine().phase(), Phase::aftermath(true));
        QCOMPARE(quits.proceeded, 1);
    }

    // A late answer finds the run over: nothing of it lands.
    void aLateAnswerChangesNothing()
    {
        readRoster(2);
        engine().setStrikeTimeout(200ms);
        seal();
        QTRY_VERIFY(m_host->held());
        engine().requestHalt(false);
        QTRY_COMPARE(engine().phase(), Phase::aftermath(true));
        const auto states = engine().roster();
        m_host->open(2);
        QTRY_VERIFY(!m_host->held());
        QVERIFY(windowAnswers());
        QCOMPARE(engine().roster().at(0).strikeState, states.at(0).strikeState);
        QCOMPARE(engine().phase(), Phase::aftermath(true));
    }
};

QTEST_GUILESS_MAIN(TestHostThreads)
#include "tst_hostthreads.moc"
