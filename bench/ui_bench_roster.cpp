// The roster screen on large rosters: the time from loading the screen to its first rendered
// frame, and the memory the screen takes, at 1,000 and 100,000 rows. The list builds only the
// rows in view, so the first frame at 100,000 rows should cost about what it costs at 1,000.
// The aftermath likewise with 10 and 10,000 stayed subjects. Only the loading and the frame are
// timed: the engine is made and torn down outside the clock.

#include "support/WindowHarness.h"

#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "engine/ExecutionEngine.h"
#include "update/UpdateCheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

class MemoryTokenStore final : public TokenStore
{
public:
    QCoro::Task<std::optional<QString>> read() override { co_return std::nullopt; }
    QCoro::Task<bool> write(QString) override { co_return true; }
    QCoro::Task<bool> remove() override { co_return true; }
};

QList<CondemnedTrack> rosterOf(int count)
{
    QList<CondemnedTrack> roster;
    roster.reserve(count);
    for (int n = 1; n <= count; ++n) {
        CondemnedTrack track;
        track.persistentID = QStringLiteral("PID%1").arg(n, 8, 10, QLatin1Char('0'));
        track.name = QStringLiteral("Subject number %1").arg(n);
        track.artist = QStringLiteral("Artist %1").arg(n % 97);
        track.album = QStringLiteral("Album %1").arg(n % 31);
        roster << track;
    }
    return roster;
}

// Resident memory of the process, in bytes.
double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const auto fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

void firstFrame(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const auto roster = rosterOf(rows);
    QSet<QString> marked;
    for (const auto &track : roster)
        marked.insert(track.persistentID);

    MemoryTokenStore store;
    WarrantOffice office(&store);
    UpdateCheck updates;
    double memory = 0;
    int created = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<ExecutionEngine>();
        engine->setOffice(&office);
        engine->seedState(roster, marked, std::nullopt, 0);
        engine->setPhase(Phase::roster());
        auto harness = std::make_unique<WindowHarness>(engine.get(), &office, &updates);
        const double before = residentBytes();
        state.ResumeTiming();

        harness->load(QStringLiteral("RosterView"), {}, {1000, 760});
        // grabWindow renders the scene there and then: the first frame is on screen after it.
        const QImage frame = harness->grab();
        benchmark::DoNotOptimize(frame.constBits());

        state.PauseTiming();
        memory += residentBytes() - before;
        created = int(harness->items([](QQuickItem *item) { return item->objectName() == QLatin1String("rosterRow"); }, false).size());
        harness.reset();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["screen_MiB"] = benchmark::Counter(memory / double(state.iterations()) / (1024.0 * 1024.0));
    state.counters["rows_built"] = created;
    state.counters["process_MiB"] = benchmark::Counter(residentBytes() / (1024.0 * 1024.0));
}

BENCHMARK(firstFrame)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The aftermath of a run in which range(0) subjects were stayed.
void aftermathFirstFrame(benchmark::State &state)
{
    const int stayed = int(state.range(0));
    const auto roster = rosterOf(stayed);
    QSet<QString> marked;
    for (const auto &track : roster)
        marked.insert(track.persistentID);
    MemoryTokenStore store;
    WarrantOffice office(&store);
    UpdateCheck updates;
    int created = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<ExecutionEngine>();
        engine->setOffice(&office);
        engine->seedState(roster, marked, std::nullopt, 0);
        for (const auto &track : roster)
            engine->setStrikeState(CondemnedTrack::StrikeState::failed(QStringLiteral("MUSIC REFUSED THE ORDER")),
                                   track.persistentID);
        engine->setPhase(Phase::aftermath(false));
        auto harness = std::make_unique<WindowHarness>(engine.get(), &office, &updates);
        state.ResumeTiming();

        harness->load(QStringLiteral("AftermathView"), {{QStringLiteral("halted"), false}}, {1000, 760});
        const QImage frame = harness->grab();
        benchmark::DoNotOptimize(frame.constBits());

        state.PauseTiming();
        created = int(harness->items([](QQuickItem *item) { return item->objectName() == QLatin1String("stayedLine"); }, false).size());
        harness.reset();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["lines_built"] = created;
}

BENCHMARK(aftermathFirstFrame)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // A home of its own, so that nothing the office reads or writes is the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
