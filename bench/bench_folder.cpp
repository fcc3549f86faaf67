// The music folder on a large Block, each case beside its floor in the same run:
// - reading a Block of 10,000 tagged files through the host, beside TagLib alone reading the
//   same files' tags and lengths into the same QStrings (the goal: within 1.3 times the floor);
// - one strike in that folder (the tags checked, the file to the Trash, the playlist rewritten
//   and synced), beside a bare rename of a file into the Trash folder;
// - a run of 200 strikes in a Block of 50,000 entries, the office's 30 ms pause between strikes,
//   the playlist's last rewrite at the run's end included, beside 200 times the same pause and
//   one move into the Trash (its record written and synced, then the rename) of a file of the
//   same folder (the goal: within 1.2 times the floor).
#include "music/folder/FolderMusic.h"
#include "music/folder/FolderRoot.h"
#include "music/folder/FreedesktopTrash.h"
#include "music/folder/VerifiedFile.h"
#include "music/folder/SampleFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

constexpr int blockSize = 10000;

// Laid out as players lay out a library: ten tracks an album, four albums an artist.
QString fileOf(int i)
{
    return QStringLiteral("Artist %1/Album %2/%3 Track %4.wav").arg(i / 40).arg(i / 10).arg(i % 10 + 1, 2, 10, QLatin1Char('0')).arg(i);
}

// The Block of a folder just made, written and, with the files before it, put on disk now, so that
// no case pays for it later.
void writeTheBlock(const QString &folder, const QByteArray &playlist)
{
    QFile file(folder + QStringLiteral("/The Block.m3u8"));
    if (!file.open(QIODevice::WriteOnly) || file.write(playlist) != playlist.size())
        qFatal("could not write The Block");
    file.close();
    ::sync();
}

// A folder of tagged files of one second of silence, every one in The Block in order. Made once
// per run of the benchmarks, in a home of its own so that strikes fill a Trash of its own.
struct LargeFolder
{
    QTemporaryDir dir;
    QString folder;
    QStringList paths;

    LargeFolder()
    {
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/.local/share")).toUtf8());
        folder = dir.filePath(QStringLiteral("Music"));
        QByteArray playlist = "#EXTM3U\n";
        for (int i = 0; i < blockSize; ++i) {
            const QString inside = fileOf(i);
            const QString path = folder + QLatin1Char('/') + inside;
            const SampleFolder::Track track{QStringLiteral("Track %1 of the long Block").arg(i), QStringLiteral("Artist %1").arg(i / 40),
                                            QStringLiteral("Album %1").arg(i / 10), 1990 + i % 30, 1};
            if (auto failure = SampleFolder::writeTrack(path, track))
                qFatal("could not make the folder: %s", qPrintable(*failure));
            paths.append(path);
            playlist += "#EXTINF:1,Artist - Track\n" + inside.toUtf8() + '\n';
        }
        writeTheBlock(folder, playlist);
    }
};

LargeFolder &largeFolder()
{
    static LargeFolder folder;
    return folder;
}

void readBlockOnTheLibrary(benchmark::State &state)
{
    LargeFolder &large = largeFolder();
    auto scripting = std::make_unique<FolderMusic>(large.folder);
    for (auto _ : state) {
        auto read = scripting->readBlock();
        if (read.kind != BlockRead::Kind::Tracks || read.tracks.size() != blockSize)
            state.SkipWithError("the Block was not read whole");
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

// The floor: TagLib reading every file's tags and length, the texts made into QStrings.
void tagLibFloor(benchmark::State &state)
{
    LargeFolder &large = largeFolder();
    for (auto _ : state) {
        QList<QString> texts;
        texts.reserve(3 * blockSize);
        qint64 seconds = 0;
        for (const QString &path : large.paths) {
            TagLib::FileRef file(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Fast);
            const TagLib::Tag *tag = file.tag();
            if (!tag)
                state.SkipWithError("a file without tags");
            for (const TagLib::String &text : {tag->title(), tag->artist(), tag->album()}) {
                const std::string utf8 = text.to8Bit(true);
                texts.append(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
            }
            seconds += tag->year() + file.audioProperties()->lengthInMilliseconds();
        }
        benchmark::DoNotOptimize(texts);
        benchmark::DoNotOptimize(seconds);
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

// Each iteration strikes the next track of The Block, read once beforehand.
void strikeOne(benchmark::State &state)
{
    LargeFolder &large = largeFolder();
    auto scripting = std::make_unique<FolderMusic>(large.folder);
    const auto read = scripting->readBlock();
    if (read.kind != BlockRead::Kind::Tracks) {
        state.SkipWithError("The Block could not be read");
        return;
    }
    int next = 0;
    for (auto _ : state) {
        if (next >= read.tracks.size()) {
            state.SkipWithError("no track left to strike");
            break;
        }
        const auto struck = scripting->strike(read.tracks.at(next++));
        if (struck.kind != StrikeAnswer::Kind::Struck)
            state.SkipWithError("a strike failed");
    }
}

// The floor: a file renamed into the Trash folder, nothing more.
void renameIntoTrashFloor(benchmark::State &state)
{
    LargeFolder &large = largeFolder();
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
    QDir().mkpath(trash);
    // Taken from the end of The Block, which the strikes never reach; kept across repetitions.
    static int next = blockSize;
    for (auto _ : state) {
        const QByteArray from = QFile::encodeName(large.paths.at(--next));
        const QByteArray to = QFile::encodeName(trash + QStringLiteral("/floor-%1.wav").arg(next));
        if (std::rename(from.constData(), to.constData()) != 0)
            state.SkipWithError("the rename failed");
    }
}


constexpr int runBlockSize = 50000;
constexpr int runStrikes = 200;
constexpr auto pause = std::chrono::milliseconds(30);

// A Block of 50,000 entries: the struck files and the floor's are files of their own, the rest
// hard links to one tagged file, each under a path of its own.
struct RunFolder
{
    QTemporaryDir dir;
    QString folder;
    QString shared;

    RunFolder()
    {
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/.local/share")).toUtf8());
        folder = dir.filePath(QStringLiteral("Music"));
        const SampleFolder::Track track{QStringLiteral("Shared"), QStringLiteral("Artist"), QStringLiteral("Album"), 2000, 1};
        shared = folder + QStringLiteral("/shared.wav");
        if (auto failure = SampleFolder::writeTrack(shared, track))
            qFatal("could not make the folder: %s", qPrintable(*failure));
        QByteArray playlist = "#EXTM3U\n";
        for (int i = 0; i < runBlockSize; ++i) {
            const QString inside = fileOf(i);
            const QString path = folder + QLatin1Char('/') + inside;
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (i < 2 * runStrikes) {
                if (auto failure = SampleFolder::writeTrack(path, SampleFolder::Track{QStringLiteral("Track %1").arg(i), QStringLiteral("Artist"),
                                                                                      QStringLiteral("Album"), 2000, 1}))
                    qFatal("could not make the folder: %s", qPrintable(*failure));
            } else if (::link(QFile::encodeName(shared).constData(), QFile::encodeName(path).constData()) != 0) {
                qFatal("could not link %s", qPrintable(path));
            }
            // The floor's files (the second 200) are not on The Block.
            if (i < runStrikes || i >= 2 * runStrikes)
                playlist += "#EXTINF:1,Artist - Track\n" + inside.toUtf8() + '\n';
        }
        writeTheBlock(folder, playlist);
    }
};

RunFolder &runFolder()
{
    static RunFolder folder;
    return folder;
}

// The run through the folder's own logic: the Block read beforehand (not timed), then 200 strikes with the
// pause between them and the host's end, which writes the playlist's last rewrite.
void strikeRunInALargeBlock(benchmark::State &state)
{
    RunFolder &run = runFolder();
    for (auto _ : state) {
        state.PauseTiming();
        auto scripting = std::make_unique<FolderMusic>(run.folder);
        const auto read = scripting->readBlock();
        if (read.kind != BlockRead::Kind::Tracks || read.tracks.size() != runBlockSize - runStrikes) {
            state.SkipWithError("The Block could not be read");
            return;
        }
        state.ResumeTiming();
        for (int i = 0; i < runStrikes; ++i) {
            const auto struck = scripting->strike(read.tracks.at(i));
            if (struck.kind != StrikeAnswer::Kind::Struck)
                state.SkipWithError("a strike failed");
            std::this_thread::sleep_for(pause);
        }
        scripting.reset();
    }
}

// The floor: the same pause and one move into the Trash of a file of the same folder, 200 times.
void pauseAndTrashMoveFloor(benchmark::State &state)
{
    RunFolder &run = runFolder();
    const FreedesktopTrash trash;
    for (auto _ : state) {
        const auto root = FolderRoot::open(QFileInfo(run.folder).canonicalFilePath());
        for (int i = runStrikes; i < 2 * runStrikes; ++i) {
            const auto file = root ? VerifiedFile::open(*root, fileOf(i)) : std::nullopt;
            if (!file || !trash.trash(file->subject()))
                state.SkipWithError("a move into the Trash failed");
            std::this_thread::sleep_for(pause);
        }
    }
}

} // namespace

BENCHMARK(readBlockOnTheLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(tagLibFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(strikeOne)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(renameIntoTrashFloor)->Unit(benchmark::kMillisecond)->Iterations(200);
// Each consumes its 200 files: one run each.
BENCHMARK(strikeRunInALargeBlock)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(pauseAndTrashMoveFloor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
