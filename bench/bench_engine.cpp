// The engine's own costs, each beside its floor in the same run:
// - a read's settling (duplicates, arrangement, marks, the roster handed to the screens), the
//   host's answer handed over as the office hands it, beside the keys' computation alone;
// - the first strike of a run on its own, and one strike's bookkeeping on a big roster;
// - the seal up to the first strike, beside the roll's bytes written with the roll's protocol;
// - a whole read of a million-track Block through the host, beside a bare SELECT of the same
//   columns building the same QStrings, with the memory it takes;
// - a run of 200 strikes on a library of 100,000, beside 200 × (the pause + a durable DELETE).
#include "DurableWrite.h"
#include "LargeLibrary.h"

#include "court/TokenStore.h"
#include "court/Warrant.h"
#include "court/WarrantOffice.h"
#include "engine/Arrangement.h"
#include "engine/ExecutionEngine.h"
#include "engine/Pause.h"
#include "engine/RosterModel.h"
#include "music/standin/LibraryTrack.h"
#include "music/standin/MusicLibrary.h"
#include "music/standin/StandInHost.h"
#include "music/standin/StandInMusic.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>
#include <map>

// The engine's own steps, reached as the office reaches them.
struct EngineBench
{
    // What the engine does with a host's tracks once they are in: settled, then taken up.
    static void landRead(ExecutionEngine &engine, QList<CondemnedTrack> tracks)
    {
        engine.applyRead(settleRead(std::move(tracks), engine.m_court ? engine.m_court->standing() : std::nullopt, EarlierChoices{}));
    }
};

using namespace bench;

namespace {

class MemoryTokenStore final : public TokenStore
{
public:
    QCoro::Task<std::optional<QString>> read() override { co_return std::nullopt; }
    QCoro::Task<bool> write(QString) override { co_return true; }
    QCoro::Task<bool> remove() override { co_return true; }
};

// An office with no token and the standing warrant the case gives it.
struct Office
{
    MemoryTokenStore store;
    WarrantOffice office{&store};
};

// A Block of `rows` tracks with one duplicate in fifty, under a warrant of `subjects` subjects
// that name every tenth row while there are rows (nine in ten of them), the rest absent. The
// texts are built afresh for every row, as the host builds them.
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
                                        QStringLiteral("The  Artist %1").arg(track % 997),
                                        QStringLiteral("An Album %1").arg(track % 4001), 2000 + track % 25,
                                        QStringLiteral("3:%1").arg(track % 60, 2, 10, QChar(u'0')), QString(),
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

    // The rows as a host hands them over: a list of its own.
    [[nodiscard]] QList<CondemnedTrack> answer() const
    {
        auto rows = block;
        rows.detach();
        return rows;
    }
};

const Fixture &fixture(int rows, int subjects)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Fixture>> fixtures;
    auto &made = fixtures[{rows, subjects}];
    if (!made)
        made = std::make_unique<Fixture>(rows, subjects);
    return *made;
}

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// The process's resident high-water mark is set back to what it holds now.
void resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double statusMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const auto &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The read under a warrant of range(1) subjects (-1: one of rows / 10), on a fresh engine each time.
void readArrangeAndMark(benchmark::State &state)
{
    const auto &rows = fixture(int(state.range(0)), int(state.range(1)));
    Office office;
    office.office.setStanding(rows.warrant);
    qint64 heldPerRow = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<ExecutionEngine>();
        engine->setOffice(&office.office);
        auto answer = rows.answer();
        const qint64 before = heapInUse() - qint64(rows.block.size()) * qint64(sizeof(CondemnedTrack));
        state.ResumeTiming();
        EngineBench::landRead(*engine, std::move(answer));
        benchmark::DoNotOptimize(engine->reprievedCount());
        state.PauseTiming();
        heldPerRow = (heapInUse() - before) / qMax<qsizetype>(1, engine->rosterCount());
        engine.reset(); // the teardown is not the read's
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["held_bytes_per_row"] = double(heldPerRow);
}

// The floor: the matching keys of the same rows and subjects, and nothing else.
void keysAlone(benchmark::State &state)
{
    const auto &rows = fixture(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        for (const auto &track : rows.block)
            benchmark::DoNotOptimize(Warrant::key(track.name, track.artist));
        for (const auto &subject : rows.warrant.subjects)
            benchmark::DoNotOptimize(Warrant::key(subject.name, subject.artist));
    }
}

// The first strike after a read, on its own: nothing of the roster may be copied for it.
void firstStrike(benchmark::State &state)
{
    const auto &rows = fixture(int(state.range(0)), 0);
    Office office;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<ExecutionEngine>();
        engine->setOffice(&office.office);
        EngineBench::landRead(*engine, rows.answer());
        const QString first = engine->roster().first().persistentID;
        state.ResumeTiming();
        engine->setStrikeState(CondemnedTrack::StrikeState::struck(), first);
        benchmark::DoNotOptimize(engine->struckCount());
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}

// One strike's bookkeeping: the state set, the row updated, the tallies read as the screens do.
void strikeBookkeeping(benchmark::State &state)
{
    const auto &rows = fixture(int(state.range(0)), -1);
    Office office;
    office.office.setStanding(rows.warrant);
    ExecutionEngine engine;
    engine.setOffice(&office.office);
    EngineBench::landRead(engine, rows.answer());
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
        benchmark::DoNotOptimize(engine.rosterModel()->data(engine.rosterModel()->index(int(next)),
                                                            RosterModel::StrikeStateRole));
        next = (next + 1) % roster.size();
    }
}

void waitUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// From the completed seal to the first strike's bookkeeping: the list of the condemned, the roll
// written and synced, the run begun, the first subject struck. The run's pause and the host's
// own strike are left out (they are the pause's and the library's).
void sealToFirstStrike(benchmark::State &state)
{
    const auto &rows = fixture(int(state.range(0)), 0);
    auto &library = largeLibrary(10);
    Office office;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<ExecutionEngine>();
        engine->setOffice(&office.office);
        engine->setHost(std::make_unique<StandInHost>(library.path, 5000));
        EngineBench::landRead(*engine, rows.answer());
        engine->setCeremonyShown(true);
        const QString first = engine->roster().first().persistentID;
        state.ResumeTiming();
        engine->sealCompleted();
        engine->setStrikeState(CondemnedTrack::StrikeState::struck(), first);
        state.PauseTiming();
        if (!engine->roll()) {
            state.SkipWithError("the seal wrote no roll");
            break;
        }
        engine->requestHalt(false);
        waitUntil([&] { return !engine->runUnderWay(); });
        QFile::remove(engine->roll()->fileURL());
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["marked"] = double(state.range(0));
}

// The floor of the seal: the roll's own bytes for the same subjects, written as the roll writes.
void rollWriteFloor(benchmark::State &state)
{
    const auto &rows = fixture(int(state.range(0)), 0);
    auto list = rows.block;
    list.resize(list.size() - list.size() / 50); // as many as the roster marks, duplicates gone
    const auto roll = MortuaryRoll::write(list, std::nullopt, QDateTime(QDate(2026, 3, 7), QTime(0, 0)));
    const QByteArray bytes = timeDurableWritesOf(state, roll, MortuaryRoll::folderURL());
    state.counters["roll_MiB"] = double(bytes.size()) / (1024.0 * 1024.0);
}

// A whole read: the host's readblock on the library, settled by the engine.
void wholeRead(benchmark::State &state)
{
    auto &library = largeLibrary(state.range(0));
    Office office;
    double peak = 0, held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<ExecutionEngine>();
        engine->setOffice(&office.office);
        auto scripting = standInOn(library.path);
        resetPeak();
        const double before = statusMiB("VmRSS:");
        const qint64 heapBefore = heapInUse();
        state.ResumeTiming();
        EngineBench::landRead(*engine, scripting->readBlock().tracks);
        state.PauseTiming();
        if (engine->rosterCount() != library.count) {
            state.SkipWithError("the Block was not read whole");
            break;
        }
        peak = statusMiB("VmHWM:") - before;
        held = double(heapInUse() - heapBefore) / double(library.count);
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peak;
    state.counters["held_bytes_per_row"] = held;
}

// Its floor: the same columns straight from SQLite, opened as the host opens the library, each
// row turned into the roster's record with the same texts the host gives.
void selectFloor(benchmark::State &state)
{
    auto &library = largeLibrary(state.range(0));
    for (auto _ : state) {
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
        sqlite3_finalize(query);
        sqlite3_close(db);
        if (tracks.size() != library.count) {
            state.SkipWithError("the Block was not read whole");
            break;
        }
        benchmark::DoNotOptimize(tracks.constData());
        state.PauseTiming();
        tracks = {};
        state.ResumeTiming();
    }
}

constexpr qint64 strikeLibrary = 100000;
constexpr int runLength = 200;

// A run of 200 strikes through the engine and the host: seal, roll, pauses, strikes, disposition.
void strikeRun(benchmark::State &state)
{
    auto &library = largeLibrary(strikeLibrary);
    Office office;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<ExecutionEngine>();
        engine->setOffice(&office.office);
        engine->setHost(std::make_unique<StandInHost>(library.path, 5000));
        const auto subjects = library.nextSubjects(runLength);
        QSet<QString> marked;
        for (const auto &track : subjects)
            marked.insert(track.persistentID);
        engine->seedState(subjects, marked, std::nullopt, 0);
        engine->setPhase(Phase::roster());
        engine->setCeremonyShown(true);
        state.ResumeTiming();
        engine->sealCompleted();
        waitUntil([&] { return !engine->runUnderWay(); });
        state.PauseTiming();
        if (engine->struckCount() != runLength) {
            state.SkipWithError("the run did not strike every subject");
            break;
        }
        QFile::remove(engine->roll()->fileURL());
        engine.reset();
        state.ResumeTiming();
    }
}

// Its floor: the same pause, then one durable DELETE of the next track, on a connection kept open.
QCoro::Task<> deleteRun(sqlite3 *db, sqlite3_stmt *remove, QList<CondemnedTrack> subjects, bool &ok)
{
    for (const auto &subject : subjects) {
        co_await Pause(std::chrono::milliseconds(30));
        const QByteArray id = subject.persistentID.toUtf8();
        sqlite3_bind_text(remove, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        const int code = sqlite3_step(remove);
        sqlite3_reset(remove);
        ok = ok && code == SQLITE_DONE && sqlite3_changes(db) == 1;
    }
}

void strikeRunFloor(benchmark::State &state)
{
    auto &library = largeLibrary(strikeLibrary);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(library.path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    exec(db, "PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON");
    sqlite3_stmt *remove = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM tracks WHERE persistent_id = ?", -1, &remove, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        const auto subjects = library.nextSubjects(runLength);
        bool ok = true;
        state.ResumeTiming();
        auto task = deleteRun(db, remove, subjects, ok);
        waitUntil([&] { return task.isReady(); });
        if (!ok || subjects.size() != runLength) {
            state.SkipWithError("the deletes did not land");
            break;
        }
    }
    sqlite3_finalize(remove);
    sqlite3_close(db);
}

} // namespace

BENCHMARK(readArrangeAndMark)
    ->ArgNames({"rows", "subjects"})
    ->Args({1000, 10000})
    ->Args({10000, -1})
    ->Args({10000, 10000})
    ->Args({100000, 10000})
    ->Args({1000000, 10000})
    ->Args({100000, -1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(keysAlone)
    ->ArgNames({"rows", "subjects"})
    ->Args({1000, 10000})
    ->Args({10000, -1})
    ->Args({10000, 10000})
    ->Args({100000, 10000})
    ->Args({1000000, 10000})
    ->Args({100000, -1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(firstStrike)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK(strikeBookkeeping)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(sealToFirstStrike)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(rollWriteFloor)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(sealToFirstStrike)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(rollWriteFloor)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(sealToFirstStrike)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(rollWriteFloor)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(wholeRead)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(selectFloor)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(strikeRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(strikeRunFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    // Rolls go to a Documents folder of a throwaway home, never the user's.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    qputenv("AXWRIGHT_COURT_URL", "http://127.0.0.1:9");
    QCoreApplication app(argc, argv);
    QDir().mkpath(MortuaryRoll::folderURL());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
