// Writing a roll of 100,000 subjects (built, written, synced and published), beside a plain
// write and fsync of the same bytes into a new file.
#include "roll/MortuaryRoll.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int subjectCount = 100'000;

const QList<CondemnedTrack> &condemned()
{
    static const QList<CondemnedTrack> tracks = [] {
        QList<CondemnedTrack> list;
        list.reserve(subjectCount);
        for (int i = 0; i < subjectCount; ++i)
            list.append(CondemnedTrack{QString::number(0x1000000 + i, 16), QStringLiteral("Song Number %1").arg(i),
                                       i % 3 ? QStringLiteral("Some Artist") : QStringLiteral("Сигур Рос"),
                                       QStringLiteral("The Album · Deluxe"), i % 7 ? 1990 + i % 30 : 0,
                                       i % 5 ? QStringLiteral("3:41") : QString(), {}, {}});
        return list;
    }();
    return tracks;
}

QDateTime moment(qint64 n)
{
    return QDateTime(QDate(2026, 3, 7), QTime(0, 0)).addSecs(n);
}

void BM_RollWrite(benchmark::State &state)
{
    qint64 n = 0;
    for (auto _ : state) {
        const auto roll = MortuaryRoll::write(condemned(), moment(-1), moment(n++));
        if (!roll) {
            state.SkipWithError(roll.error().toUtf8().constData());
            break;
        }
        state.PauseTiming();
        QFile::remove(roll->fileURL());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * subjectCount);
}

void BM_PlainWriteFsync(benchmark::State &state)
{
    // The same bytes the roll holds, read back from one written roll.
    const auto roll = MortuaryRoll::write(condemned(), moment(-1), moment(1'000'000));
    if (!roll) {
        state.SkipWithError(roll.error().toUtf8().constData());
        return;
    }
    QFile file(roll->fileURL());
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.close();
    QFile::remove(roll->fileURL());
    const QByteArray path = QFile::encodeName(MortuaryRoll::folderURL() + QStringLiteral("/plain.txt"));

    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        benchmark::DoNotOptimize(::write(fd, bytes.constData(), size_t(bytes.size())));
        ::fsync(fd);
        ::close(fd);
        state.PauseTiming();
        ::unlink(path.constData());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(BM_RollWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // Rolls go to a Documents folder of a throwaway home, never the user's.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
