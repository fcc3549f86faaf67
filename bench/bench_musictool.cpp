// axwright-music importing 10,000 tracks from tab-separated input, the whole program run as a user
// runs it (the goal: under 2 s), beside its floor in the same run: the same 10,000 rows inserted
// into a fresh library by bare SQLite in one transaction, on a connection of the benchmark's own.
#include "music/standin/MusicLibrary.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Sizes the tool's input, the floor's insert loop and the check on the tool's output, so a change
// here keeps the two sides equal.
constexpr int trackCount = 10000;

// Builds one line per track: name, artist, album, year, length. Row 1000 has Artist 23 (1000 -
// 977), Album 1000, year 1975 (1950 + 25) and length 1060. The same formulas stand in
// bareInsertFloor and must change together with these, or the two sides no longer store the same
// rows.
QByteArray importInput()
{
    QByteArray tsv;
    for (int i = 0; i < trackCount; ++i)
        tsv += "Imported track " + QByteArray::number(i) + "\tArtist " + QByteArray::number(i % 977) + "\tAlbum "
            + QByteArray::number(i % 4001) + '\t' + QByteArray::number(1950 + i % 75) + '\t' + QByteArray::number(60 + i % 3900)
            + '\n';
    return tsv;
}

// A fresh, empty library for each iteration, made outside the timing.
QString freshLibrary(QTemporaryDir &dir, int serial)
{
    // The libraries of a benchmark share one temporary directory, so the serial number keeps each
    // iteration off the file the last one filled.
    const QString path = dir.filePath(QStringLiteral("library-%1.sqlite").arg(serial));
    if (!MusicLibrary::create(path))
        qFatal("could not create a library");
    return path;
}

void importThroughTheTool(benchmark::State &state)
{
    // canonicalPath gives the directory of the running benchmark without its file name, so the
    // tool must sit beside this binary, whatever the working directory is.
    const QString tool = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/axwright-music");
    const QByteArray input = importInput();
    QTemporaryDir dir;
    int serial = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshLibrary(dir, ++serial);
        state.ResumeTiming();
        QProcess process;
        process.start(tool, {QStringLiteral("--library"), path, QStringLiteral("import")});
        process.write(input);
        // QProcess buffers what is written and sends it while waitForFinished runs. Closing the
        // channel takes effect after the buffered input has gone out, and gives the tool its end
        // of input.
        process.closeWriteChannel();
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            state.SkipWithError("the import failed");
        // The tool is expected to print one line per imported track, so a partial import that
        // still exits with 0 is caught here.
        if (process.readAllStandardOutput().count('\n') != trackCount)
            state.SkipWithError("not every track was imported");
    }
}

void bareInsertFloor(benchmark::State &state)
{
    QTemporaryDir dir;
    int serial = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshLibrary(dir, ++serial);
        state.ResumeTiming();
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        // With one transaction around the loop the rows share a single commit; without it each
        // insert would commit on its own.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO tracks(persistent_id, name, artist, album, year, duration) VALUES(?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        for (int i = 0; i < trackCount; ++i) {
            // Gives unique IDs of 16 uppercase hex digits: i = 10 becomes 100000000000000A.
            const QByteArray id = QByteArray::number(0x1000000000000000LL + i, 16).toUpper();
            const QByteArray name = "Imported track " + QByteArray::number(i);
            const QByteArray artist = "Artist " + QByteArray::number(i % 977);
            const QByteArray album = "Album " + QByteArray::number(i % 4001);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, as these arrays die at the end of each
            // turn.
            sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, artist.constData(), int(artist.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, album.constData(), int(album.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 5, 1950 + i % 75);
            sqlite3_bind_double(insert, 6, 60 + i % 3900);
            if (sqlite3_step(insert) != SQLITE_DONE)
                state.SkipWithError("an insert failed");
            sqlite3_reset(insert);
        }
        // The statement goes before the connection, since sqlite3_close refuses to close while one
        // is still open.
        sqlite3_finalize(insert);
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("the commit failed");
        sqlite3_close(db);
    }
}

} // namespace

BENCHMARK(importThroughTheTool)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(bareInsertFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
