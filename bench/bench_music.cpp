// The stand-in Music on large libraries, each case beside its floor in the same run:
// - reading The Block (100,000 and 1,000,000 tracks) through the host, beside a bare SELECT of
//   the same rows on a connection opened as the host opens it, building the same QStrings;
// - one strike in a library of 100,000, beside one durable DELETE of a track on a kept connection;
// - a run of 200 strikes, beside 200 durable DELETEs.
#include "LargeLibrary.h"
#include "music/standin/LibraryTrack.h"
#include "music/standin/MusicLibrary.h"
#include "music/standin/StandInMusic.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>
#include <map>

namespace {

using namespace bench;

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

void readBlockOnTheLibrary(benchmark::State &state)
{
    auto &library = largeLibrary(state.range(0));
    auto scripting = standInOn(library.path);
    qint64 heldPerRow = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        auto read = scripting->readBlock();
        if (read.kind != BlockRead::Kind::Tracks || read.tracks.size() != library.count) {
            state.SkipWithError("the Block was not read whole");
            break;
        }
        heldPerRow = (heapInUse() - before) / library.count;
        benchmark::DoNotOptimize(read.tracks.constData());
    }
    state.counters["held_bytes_per_row"] = double(heldPerRow);
    state.SetItemsProcessed(state.iterations() * library.count);
}

// The floor: the same rows straight from SQLite on a connection opened once, as the host keeps
// its own, each turned into the roster's record with the same texts the host gives.
void selectFloor(benchmark::State &state)
{
    auto &library = largeLibrary(state.range(0));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(library.path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    exec(db, "PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON");
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT t.persistent_id, t.name, t.artist, t.album, t.year, t.duration "
                       "FROM playlist_items i JOIN tracks t ON t.id = i.track_id "
                       "WHERE i.playlist_id = (SELECT id FROM playlists WHERE kind = 'user' ORDER BY id LIMIT 1) "
                       "ORDER BY i.position",
                       -1, &query, nullptr);
    const auto text = [query](int column) {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(query, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(query, column));
    };
    for (auto _ : state) {
        QList<CondemnedTrack> tracks;
        tracks.reserve(library.count);
        while (sqlite3_step(query) == SQLITE_ROW) {
            CondemnedTrack &track = tracks.emplaceBack();
            track.persistentID = text(0);
            track.name = text(1);
            track.artist = text(2);
            track.album = text(3);
            track.year = sqlite3_column_int(query, 4);
            if (sqlite3_column_type(query, 5) != SQLITE_NULL)
                track.time = LibraryTrack::timeText(sqlite3_column_double(query, 5));
        }
        sqlite3_reset(query);
        if (tracks.size() != library.count) {
            state.SkipWithError("the Block was not read whole");
            break;
        }
        benchmark::DoNotOptimize(tracks.constData());
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * library.count);
}

bool strikeNext(StandInMusic &scripting, LargeLibrary &library, benchmark::State &state)
{
    const auto subject = library.nextSubject();
    if (!subject) {
        state.SkipWithError("no tracks left to strike");
        return false;
    }
    const auto struck = scripting.strike(*subject);
    if (struck.kind != StrikeAnswer::Kind::Struck) {
        state.SkipWithError("the strike did not land");
        return false;
    }
    return true;
}

// A host that has answered once already, as the engine's has by the time it strikes.
std::unique_ptr<StandInMusic> warmStandInOn(const QString &path)
{
    auto scripting = standInOn(path);
    const CondemnedTrack stranger{QStringLiteral("0123456789ABCDEF"), QStringLiteral("N"), QStringLiteral("A"), {}, 0, {}, {}, {}};
    if (scripting->strike(stranger).kind != StrikeAnswer::Kind::AlreadyGone)
        qFatal("the host did not answer");
    return scripting;
}

// The floor of a strike: one durable commit deleting the track (and, by the cascade, its items).
struct DurableDelete
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *remove = nullptr;

    explicit DurableDelete(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        exec(db, "PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON");
        sqlite3_prepare_v2(db, "DELETE FROM tracks WHERE persistent_id = ?", -1, &remove, nullptr);
    }
    ~DurableDelete()
    {
        sqlite3_finalize(remove);
        sqlite3_close(db);
    }

    bool next(LargeLibrary &library, benchmark::State &state)
    {
        const auto subject = library.nextSubject();
        if (!subject) {
            state.SkipWithError("no tracks left to delete");
            return false;
        }
        const QByteArray id = subject->persistentID.toUtf8();
        sqlite3_bind_text(remove, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        const int code = sqlite3_step(remove);
        sqlite3_reset(remove);
        if (code != SQLITE_DONE || sqlite3_changes(db) != 1) {
            state.SkipWithError("the delete did not land");
            return false;
        }
        return true;
    }
};

constexpr qint64 strikeLibrary = 100000;
constexpr int runLength = 200;

// One verified deletion through the host, the library's own durable transaction included.
void strikeOne(benchmark::State &state)
{
    auto &library = largeLibrary(strikeLibrary);
    auto scripting = warmStandInOn(library.path);
    for (auto _ : state) {
        if (!strikeNext(*scripting, library, state))
            break;
    }
}

void durableDeleteFloor(benchmark::State &state)
{
    auto &library = largeLibrary(strikeLibrary);
    DurableDelete floor(library.path);
    for (auto _ : state) {
        if (!floor.next(library, state))
            break;
    }
}

// The strikes of a run, back to back (the engine's pause between them is the engine's).
void strikeRun(benchmark::State &state)
{
    auto &library = largeLibrary(strikeLibrary);
    auto scripting = warmStandInOn(library.path);
    for (auto _ : state) {
        for (int i = 0; i < runLength; ++i) {
            if (!strikeNext(*scripting, library, state))
                return;
        }
    }
}

void durableDeleteRunFloor(benchmark::State &state)
{
    auto &library = largeLibrary(strikeLibrary);
    DurableDelete floor(library.path);
    for (auto _ : state) {
        for (int i = 0; i < runLength; ++i) {
            if (!floor.next(library, state))
                return;
        }
    }
}

} // namespace

BENCHMARK(readBlockOnTheLibrary)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(selectFloor)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(readBlockOnTheLibrary)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(selectFloor)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(strikeOne)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(durableDeleteFloor)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(strikeRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(durableDeleteRunFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
