// The Music bridge on a large library: reading a Block of 100,000 tracks through the bridge
// beside a bare SELECT of the same six columns, and one strike in a library of 100,000.
#include "music/MusicScripting.h"
#include "music/standin/MusicLibrary.h"
#include "music/standin/StandInHost.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int trackCount = 100000;

// One library for the whole run, built once: every track in the library stands in The Block.
struct LargeLibrary
{
    QTemporaryDir dir;
    QString path;
    QStringList ids;
    int nextStrike = 0;

    LargeLibrary()
    {
        path = dir.filePath(QStringLiteral("Music Library.sqlite"));
        if (!MusicLibrary::create(path))
            qFatal("could not create the library");
        auto opened = MusicLibrary::open(path, MusicLibrary::Opening::MustExist, 5000);
        auto &library = *opened.value();
        QList<LibraryTrack> tracks;
        tracks.reserve(trackCount);
        for (int i = 0; i < trackCount; ++i) {
            LibraryTrack track;
            track.name = QStringLiteral("Track %1 of the long Block").arg(i);
            track.artist = QStringLiteral("Artist %1").arg(i % 977);
            if (i % 10 != 0)
                track.album = QStringLiteral("Album %1").arg(i % 4001);
            if (i % 7 != 0)
                track.year = 1950 + i % 75;
            track.duration = 60.0 + i % 3900;
            tracks.append(track);
        }
        ids = library.addTracks(tracks).value();
        const qint64 block = library.createBlock().value();
        if (!library.addToPlaylist(block, ids))
            qFatal("could not fill the Block");
    }
};

LargeLibrary &largeLibrary()
{
    static LargeLibrary library;
    return library;
}

void readBlockThroughBridge(benchmark::State &state)
{
    auto &library = largeLibrary();
    auto scripting = MusicScripting::create(std::make_unique<StandInHost>(library.path, 5000));
    for (auto _ : state) {
        auto read = scripting->readBlock();
        if (!read || read.value().size() != trackCount) {
            state.SkipWithError("the Block was not read whole");
            break;
        }
        benchmark::DoNotOptimize(read.value().constData());
    }
    state.SetItemsProcessed(state.iterations() * trackCount);
}

// The floor: the same six columns of the same rows, straight from SQLite.
void bareSelect(benchmark::State &state)
{
    auto &library = largeLibrary();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(library.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT t.persistent_id, t.name, t.artist, t.album, t.year, t.duration "
                       "FROM playlist_items i JOIN tracks t ON t.id = i.track_id "
                       "WHERE i.playlist_id = (SELECT id FROM playlists WHERE kind = 'user' ORDER BY id LIMIT 1) "
                       "ORDER BY i.position",
                       -1, &query, nullptr);
    for (auto _ : state) {
        qint64 bytes = 0;
        int rows = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            for (int column = 0; column < 4; ++column) {
                benchmark::DoNotOptimize(sqlite3_column_text(query, column));
                bytes += sqlite3_column_bytes(query, column);
            }
            bytes += sqlite3_column_int(query, 4);
            benchmark::DoNotOptimize(sqlite3_column_double(query, 5));
            ++rows;
        }
        sqlite3_reset(query);
        if (rows != trackCount) {
            state.SkipWithError("the Block was not read whole");
            break;
        }
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * trackCount);
}

// One verified deletion, the library's own durable transaction included.
void strikeOne(benchmark::State &state)
{
    auto &library = largeLibrary();
    auto scripting = MusicScripting::create(std::make_unique<StandInHost>(library.path, 5000));
    for (auto _ : state) {
        if (library.nextStrike >= library.ids.size()) {
            state.SkipWithError("no tracks left to strike");
            break;
        }
        const int i = library.nextStrike++;
        const CondemnedTrack track{library.ids.at(i), QStringLiteral("Track %1 of the long Block").arg(i),
                                   QStringLiteral("Artist %1").arg(i % 977), {}, 0, {}, {}, {}};
        const auto struck = scripting->strike(track);
        if (!struck || struck.value() != MusicScripting::StrikeOutcome::Struck) {
            state.SkipWithError("the strike did not land");
            break;
        }
    }
}

} // namespace

BENCHMARK(readBlockThroughBridge)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(bareSelect)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(strikeOne)->Unit(benchmark::kMillisecond)->Iterations(300);

BENCHMARK_MAIN();
