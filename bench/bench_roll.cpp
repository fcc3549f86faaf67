// Writing a roll of 10,000, 100,000 and 1,000,000 subjects (built, written, synced and published), beside
// the same bytes written with the roll's own protocol: a temporary file, fsync, rename, folder fsync.
#include "DurableWrite.h"

#include "roll/MortuaryRoll.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>

namespace {

// Each size is built once and kept for the life of the process. Callers may hold the reference,
// because a std::map does not move its values when other sizes are added.
const QList<CondemnedTrack> &condemned(int subjectCount)
{
    static std::map<int, QList<CondemnedTrack>> made;
    auto &tracks = made[subjectCount];
    if (tracks.isEmpty()) {
        QList<CondemnedTrack> &list = tracks;
        list.reserve(subjectCount);
        // The remainders vary the rows: subject 0 gets a Cyrillic artist, year 0 and no time,
        // while subject 1 gets Some Artist, 1991 and 3:41. Counting up from 0x1000000 keeps every
        // id distinct and seven hex digits long.
        for (int i = 0; i < subjectCount; ++i)
            list.append(CondemnedTrack{QString::number(0x1000000 + i, 16), QStringLiteral("Song Number %1").arg(i),
                                       i % 3 ? QStringLiteral("Some Artist") : QStringLiteral("Сигур Рос"),
                                       QStringLiteral("The Album · Deluxe"), i % 7 ? 1990 + i % 30 : 0,
                                       i % 5 ? QStringLiteral("3:41") : QString(), {}, {}});
    }
    return tracks;
}

// Seconds from a fixed midnight, so runs do not depend on the clock; -1 is 23:59:59 the evening
// before.
QDateTime moment(qint64 n)
{
    return QDateTime(QDate(2026, 3, 7), QTime(0, 0)).addSecs(n);
}

void BM_RollWrite(benchmark::State &state)
{
    const int subjectCount = int(state.range(0));
    qint64 n = 0;
    for (auto _ : state) {
        const auto roll = MortuaryRoll::write(condemned(subjectCount), moment(-1), moment(n++));
        if (!roll) {
            state.SkipWithError(roll.error().toUtf8().constData());
            break;
        }
        // Removing the roll stays off the clock, and keeps large files from piling up over the
        // iterations.
        state.PauseTiming();
        QFile::remove(roll->fileURL());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * subjectCount);
}

void BM_DurableWriteFloor(benchmark::State &state)
{
    // The same bytes the roll holds, read back from one written roll.
    const auto roll = MortuaryRoll::write(condemned(int(state.range(0))), moment(-1), moment(1'000'000));
    const QByteArray bytes = timeDurableWritesOf(state, roll, MortuaryRoll::folderURL());
    // This case reports bytes and BM_RollWrite reports subjects, so compare their times, not their
    // rates.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

// Real time is used because waiting on fsync takes hardly any CPU time.
BENCHMARK(BM_RollWrite)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DurableWriteFloor)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RollWrite)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DurableWriteFloor)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RollWrite)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_DurableWriteFloor)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

int main(int argc, char **argv)
{
    // Rolls go to a Documents folder of a throwaway home, never the user's.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    // Qt looks up the Documents folder in user-dirs.dirs under this path, so an inherited value
    // could lead back to the user's own folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
