// How long the window's thread goes unanswered while the office works on a library: a ping every
// millisecond on the window's thread, its longest gap the figure (the goal: under 100 ms throughout).
// Each case beside the floor of the same run:
// - the ping alone, on an idle window (its jitter is the least any case can show);
// - reading a 1,000,000-track Block of the stand-in, first and on a return to the window (a re-read
//   over the roster already shown), beside the same read done on the window's thread itself, as
//   the office did before its hosts had threads of their own;
// - reading a 20,000-file music folder's Block;
// - a run whose first strike hangs in the file system until its time is up, a halt asked for meanwhile.
#include "LargeLibrary.h"

#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "engine/Arrangement.h"
#include "engine/ExecutionEngine.h"
#include "music/MusicVoice.h"
#include "music/WorkerThread.h"
#include "music/folder/FolderHost.h"
#include "music/folder/SampleFolder.h"
#include "music/standin/StandInHost.h"
#include "music/standin/StandInMusic.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace bench;
using namespace std::chrono_literals;

namespace {

constexpr qint64 millionTracks = 1'000'000;
constexpr int folderFiles = 20'000;

// The longest the window's thread went between two pings while it watched.
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    [[nodiscard]] double longestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// The window's event loop turning until the state is reached.
template<typename Done>
bool turnUntil(Done done, int limitMs = 600000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

struct Office
{
    TokenStore store{QStringLiteral("AxwrightBench"), QStringLiteral("court-token"), TokenStore::Places::FileOnly};
    WarrantOffice office{&store};
};

void report(benchmark::State &state, double longest)
{
    state.counters["longest_stall_ms"] = longest;
    state.counters["within_100_ms"] = longest < 100 ? 1 : 0;
}

// The floor: the ping on a window with nothing to do, for as long as a short case lasts.
void idleWindow(benchmark::State &state)
{
    double longest = 0;
    for (auto _ : state) {
        StallWatch watch;
        QElapsedTimer clock;
        clock.start();
        turnUntil([&] { return clock.elapsed() >= 500; });
        longest = std::max(longest, watch.longestMs());
    }
    report(state, longest);
}

// A first read and, when asked, a re-read over the roster it left: the engine on the stand-in.
void readOnTheHost(benchmark::State &state, bool reread)
{
    auto &library = largeLibrary(millionTracks);
    Office office;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<ExecutionEngine>();
        engine->setOffice(&office.office);
        engine->setHost(std::make_unique<StandInHost>(library.path, 5000));
        if (reread) {
            engine->presentCredentials();
            if (!turnUntil([&] { return engine->phase() == Phase::roster(); }))
                state.SkipWithError("the Block was not read");
        }
        state.ResumeTiming();
        {
            StallWatch watch;
            engine->readBlock();
            if (!turnUntil([&] { return engine->phase() == Phase::roster(); })) {
                state.SkipWithError("the Block was not read");
                break;
            }
            longest = std::max(longest, watch.longestMs());
        }
        state.PauseTiming();
        if (engine->rosterCount() != library.count)
            state.SkipWithError("the Block was not read whole");
        engine.reset();
        state.ResumeTiming();
    }
    report(state, longest);
}

void readMillionTrackBlock(benchmark::State &state)
{
    readOnTheHost(state, false);
}

void reReadOnReturnToTheWindow(benchmark::State &state)
{
    readOnTheHost(state, true);
}

// The floor of the read cases: the same read done on the window's thread itself, the library's answer settled.
void readMillionTrackBlockOnTheWindowsThread(benchmark::State &state)
{
    auto &library = largeLibrary(millionTracks);
    double longest = 0;
    for (auto _ : state) {
        StallWatch watch;
        QTimer::singleShot(0, [&] {
            StandInMusic music(library.path, 5000);
            auto read = music.readBlock();
            auto settled = settleRead(std::move(read.tracks), std::nullopt, EarlierChoices{});
            benchmark::DoNotOptimize(settled.roster.size());
        });
        QElapsedTimer clock;
        clock.start();
        turnUntil([&] { return clock.elapsed() >= 50 && watch.longestMs() > 0; });
        longest = std::max(longest, watch.longestMs());
    }
    report(state, longest);
}

// A folder of tagged files of one second of silence, every one in The Block in order, made once.
struct LargeFolder
{
    QTemporaryDir dir;
    QString folder;

    LargeFolder()
    {
        folder = dir.filePath(QStringLiteral("Music"));
        QByteArray playlist = "#EXTM3U\n";
        for (int i = 0; i < folderFiles; ++i) {
            const QString inside = QStringLiteral("Artist %1/Album %2/%3.wav").arg(i / 40).arg(i / 10).arg(i);
            const SampleFolder::Track track{QStringLiteral("Track %1").arg(i), QStringLiteral("Artist %1").arg(i / 40),
                                            QStringLiteral("Album %1").arg(i / 10), 1990 + i % 30, 1};
            if (auto failure = SampleFolder::writeTrack(folder + QLatin1Char('/') + inside, track))
                qFatal("could not make the folder: %s", qPrintable(*failure));
            playlist += inside.toUtf8() + '\n';
        }
        QFile file(folder + QStringLiteral("/The Block.m3u8"));
        if (!file.open(QIODevice::WriteOnly) || file.write(playlist) != playlist.size())
            qFatal("could not write The Block");
        file.close();
        ::sync();
    }
};

void readFolderBlock(benchmark::State &state)
{
    static LargeFolder large;
    Office office;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<ExecutionEngine>();
        engine->setOffice(&office.office);
        engine->setHost(std::make_unique<FolderHost>(large.folder));
        state.ResumeTiming();
        {
            StallWatch watch;
            engine->presentCredentials();
            if (!turnUntil([&] { return engine->phase() == Phase::roster(); })) {
                state.SkipWithError("the Block was not read");
                break;
            }
            longest = std::max(longest, watch.longestMs());
        }
        if (engine->rosterCount() != folderFiles)
            state.SkipWithError("the Block was not read whole");
    }
    report(state, longest);
}

// A library whose strikes hang until it goes, as a file system can.
class HangingHost final : public MusicHost
{
public:
    HangingHost() : m_worker(QStringLiteral("hanging library")) {}
    ~HangingHost() override { m_gate.release(1000); }
    QCoro::Task<BlockRead> readBlock() override { co_return BlockRead::of({}); }
    QCoro::Task<StrikeAnswer> strike(CondemnedTrack) override
    {
        return m_worker.run<StrikeAnswer>([this] {
            m_gate.acquire();
            return StrikeAnswer::of(StrikeAnswer::Kind::Struck);
        });
    }
    const MusicVoice &voice() const override { return MusicVoice::office(); }
    LibraryPlace libraryPlace() const override { return {}; }

private:
    QSemaphore m_gate;
    WorkerThread m_worker;
};

void haltWhileAStrikeHangs(benchmark::State &state)
{
    Office office;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<ExecutionEngine>();
        engine->setOffice(&office.office);
        engine->setHost(std::make_unique<HangingHost>());
        engine->setStrikeTimeout(1000ms);
        QList<CondemnedTrack> roster;
        for (int i = 0; i < 3; ++i)
            roster.append(CondemnedTrack{QStringLiteral("%1").arg(0xC000 + i, 16, 16, QLatin1Char('0')),
                                         QStringLiteral("Hung %1").arg(i), QStringLiteral("A"), {}, 0, {}, {}, {}});
        engine->seedState(roster, {roster[0].persistentID, roster[1].persistentID, roster[2].persistentID},
                          std::nullopt, 0);
        engine->setPhase(Phase::roster());
        engine->setCeremonyShown(true);
        state.ResumeTiming();
        {
            StallWatch watch;
            engine->sealCompleted();
            QTimer::singleShot(100, [&] { engine->requestHalt(false); });
            if (!turnUntil([&] { return engine->phase().kind() == Phase::Kind::Aftermath; }, 30000)) {
                state.SkipWithError("the halt was not honoured");
                break;
            }
            longest = std::max(longest, watch.longestMs());
        }
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    report(state, longest);
}

} // namespace

BENCHMARK(idleWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(readMillionTrackBlock)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(reReadOnReturnToTheWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(readMillionTrackBlockOnTheWindowsThread)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(readFolderBlock)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(haltWhileAStrikeHangs)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // A home of its own: the rolls and the token's file never land in the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/.local/state")).toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
