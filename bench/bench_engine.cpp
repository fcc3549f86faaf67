// The engine's own costs: a read's settling (duplicates, arrangement, marks, the roster handed to
// the screens) against the keys' computation alone, and one strike's bookkeeping on a big roster.
#include "court/Warrant.h"
#include "engine/Arrangement.h"
#include "engine/ExecutionEngine.h"
#include "engine/RosterModel.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

// The engine's own half of a read: what happens once Music has answered.
struct EngineBench
{
    static void applyRead(ExecutionEngine &engine, ReadOutcome outcome) { engine.applyRead(std::move(outcome)); }
};

namespace {

// A Block of `rows` tracks with one duplicate in fifty, under a warrant of `subjects` subjects
// that name every tenth row while there are rows (nine in ten of them), the rest absent.
struct Fixture
{
    QList<CondemnedTrack> block;
    Warrant warrant;

    explicit Fixture(int rows, int subjects = -1)
    {
        if (subjects < 0)
            subjects = rows / 10;
        block.reserve(rows);
        for (int i = 0; i < rows; ++i) {
            const int track = i % 50 == 49 ? i - 1 : i;
            block.append(CondemnedTrack{QStringLiteral("PID%1").arg(track, 16, 16, QChar(u'0')),
                                        QStringLiteral("Song Number %1").arg(track),
                                        QStringLiteral("The  Artist %1").arg(track % 997), QStringLiteral("An Album"),
                                        2000 + track % 25, QStringLiteral("3:41"), QString(),
                                        CondemnedTrack::StrikeState::pending()});
        }
        warrant.issuedAt = 1.7e12;
        for (int s = 0; s < subjects; ++s) {
            const int track = s * 10 + 3;
            if (s % 10 == 9 || track >= rows)
                warrant.subjects.append({QStringLiteral("c"), QStringLiteral("Missing %1").arg(s), QStringLiteral("Nobody")});
            else
                warrant.subjects.append({QStringLiteral("c"), QStringLiteral("SONG number %1").arg(track),
                                         QStringLiteral("the artist %1").arg(track % 997)});
        }
    }
};

// The read under the warrant of 10,000 subjects (range 1) or one of rows / 10 (range 1 = -1).
void readArrangeAndMark(benchmark::State &state)
{
    const Fixture fixture(int(state.range(0)), int(state.range(1)));
    ExecutionEngine engine;
    EarlierChoices earlier;
    for (auto _ : state) {
        // The rows as the bridge hands them over: a list of its own.
        state.PauseTiming();
        auto block = fixture.block;
        block.detach();
        state.ResumeTiming();
        EngineBench::applyRead(engine, settleRead(std::move(block), fixture.warrant, earlier));
        benchmark::DoNotOptimize(engine.reprievedCount());
    }
    state.SetComplexityN(state.range(0));
    state.counters["rows/s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void keysAlone(benchmark::State &state)
{
    const Fixture fixture(int(state.range(0)));
    for (auto _ : state) {
        for (const auto &track : fixture.block)
            benchmark::DoNotOptimize(Warrant::key(track.name, track.artist));
        for (const auto &subject : fixture.warrant.subjects)
            benchmark::DoNotOptimize(Warrant::key(subject.name, subject.artist));
    }
    state.SetComplexityN(state.range(0));
}

// One strike's bookkeeping: the state set, the row updated, the tallies read as the screens do.
void strikeBookkeeping(benchmark::State &state)
{
    const Fixture fixture(int(state.range(0)));
    ExecutionEngine engine;
    auto outcome = settleRead(fixture.block, fixture.warrant, {});
    engine.seedState(outcome.roster, outcome.marked, outcome.rosterWarrant, outcome.warrantNamedCount);
    const auto &roster = engine.roster();
    // In roster order, as a run goes; one in three stayed, far more than any real run.
    qsizetype next = 0;
    qint64 strikes = 0;
    for (auto _ : state) {
        const auto &track = roster.at(next);
        const auto verdict = strikes++ % 3 == 0 ? CondemnedTrack::StrikeState::failed(QStringLiteral("MUSIC REFUSED THE ORDER"))
                                            : CondemnedTrack::StrikeState::struck();
        engine.setStrikeState(verdict, track.persistentID);
        benchmark::DoNotOptimize(engine.struckCount());
        benchmark::DoNotOptimize(engine.stayedCount());
        benchmark::DoNotOptimize(engine.reprievedCount());
        benchmark::DoNotOptimize(engine.stayedLines());
        benchmark::DoNotOptimize(engine.rosterModel()->data(engine.rosterModel()->index(int(next)),
                                                            RosterModel::StrikeStateRole));
        next = (next + 1) % roster.size();
    }
}

} // namespace

BENCHMARK(readArrangeAndMark)
    ->ArgNames({"rows", "subjects"})
    ->Args({1000, 10000})
    ->Args({10000, 10000})
    ->Args({100000, 10000})
    ->Unit(benchmark::kMillisecond);
// The stricter test of linear growth: the warrant grows with the Block.
BENCHMARK(readArrangeAndMark)
    ->ArgNames({"rows", "subjects"})
    ->Args({1000, -1})
    ->Args({10000, -1})
    ->Args({100000, -1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(keysAlone)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(strikeBookkeeping)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
