/*
 * Keeps a music library in one SQLite file holding tracks, playlists and a consent setting, and
 * turns SQLite's result codes into typed errors with readable messages. A library is built whole
 * by create, or checked and connected by open; the object then owns its connection until it is
 * destroyed. Operations that read and then write do both inside one write transaction, and an
 * early return leaves that transaction uncommitted, so a refused change is not stored. Helpers
 * such as insertTracks and appendItems open no transaction of their own, which lets callers
 * combine them with other steps. Frequently repeated statements are prepared once and shared
 * through kept, so each use has to reset them.
 */
#include "music/standin/MusicLibrary.h"

#include "music/MusicText.h"
#include "music/standin/SampleLibrary.h"
#include "music/standin/SqliteStatement.h"
#include "music/standin/SqliteTransaction.h"
#include "music/standin/TextPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

// The Block has no stored row ID: createBlock writes this name and findBlock searches for it each
// time, comparing with MusicText::sameText instead of exact equality.
const QString MusicLibrary::blockName = QStringLiteral("The Block");

namespace {

// Marks the file as ours in the SQLite header ('AxwM'), with the version of its schema.
constexpr qint64 applicationID = 0x4178774D;
// checkOurs accepts versions from 1 up to this one. Raising it also means changing user_version in
// the schema text below.
constexpr qint64 schemaVersion = 1;

constexpr char schema[] = R"sql(
CREATE TABLE settings(
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
) WITHOUT ROWID;
CREATE TABLE tracks(
    id INTEGER PRIMARY KEY,
    persistent_id TEXT NOT NULL UNIQUE COLLATE NOCASE CHECK(length(persistent_id) = 16),
    name TEXT,
    artist TEXT,
    album TEXT,
    year INTEGER,
    duration REAL CHECK(duration IS NULL OR duration >= 0)
);
CREATE TABLE playlists(
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL CHECK(kind IN ('library', 'user')),
    name TEXT NOT NULL
);
CREATE TABLE playlist_items(
    playlist_id INTEGER NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    track_id INTEGER NOT NULL REFERENCES tracks(id) ON DELETE CASCADE,
    PRIMARY KEY(playlist_id, position)
) WITHOUT ROWID;
CREATE INDEX playlist_items_by_track ON playlist_items(track_id);
INSERT INTO playlists(id, kind, name) VALUES(1, 'library', 'Library');
INSERT INTO settings(key, value) VALUES('automation consent', 'granted');
PRAGMA application_id = 1098413901;
PRAGMA user_version = 1;
)sql";
static_assert(applicationID == 1098413901 && schemaVersion == 1, "keep the schema's pragmas in step");

// readTrack reads these columns by index, 0 to 5, so the order here and there must agree. The
// query has to name the tracks table t.
constexpr char trackColumns[] = "t.persistent_id, t.name, t.artist, t.album, t.year, t.duration";

LibraryError libraryError(LibraryError::Kind kind, const QString &message)
{
    return LibraryError{kind, message};
}

// Writes 64 random bits as 16 upper-case hex digits, padded with zeros: 0x2AF becomes
// 00000000000002AF. Without the padding a small number would fail the schema's length check.
QString newPersistentID()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')).toUpper();
}

// A null column stays an absent value on both paths and never reaches the pool. With a pool, the
// UTF-8 bytes are handed over as they are, and the pool supplies the string.
std::optional<QString> pooledText(const SqliteStatement &row, int column, TextPool *pool)
{
    if (!pool)
        return row.optionalText(column);
    const auto bytes = row.utf8(column);
    if (!bytes)
        return std::nullopt;
    return pool->text(*bytes);
}

// A row of trackColumns; artists and albums shared through the pool when one is given.
LibraryTrack readTrack(const SqliteStatement &row, TextPool *pool = nullptr)
{
    LibraryTrack track;
    track.persistentID = row.text(0);
    track.name = row.optionalText(1);
    track.artist = pooledText(row, 2, pool);
    track.album = pooledText(row, 3, pool);
    // SQLite integers have 64 bits. A year outside the range of qint32 is read as absent, since a
    // plain cast would wrap it: 4294969320 would turn into 2024.
    if (!row.isNull(4)) {
        const qint64 year = row.int64(4);
        if (year >= std::numeric_limits<qint32>::min() && year <= std::numeric_limits<qint32>::max())
            track.year = qint32(year);
    }
    track.duration = row.optionalReal(5);
    return track;
}

// These are the names SQLite gives its write-ahead log, shared memory and rollback journal, each
// the database path plus a suffix. Usually some are absent, so the results are ignored.
void removeSideFiles(const QString &path)
{
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

void removeDatabaseFiles(const QString &path)
{
    QFile::remove(path);
    removeSideFiles(path);
}

// Makes a new directory entry durable.
void syncFolder(const QString &folder)
{
    // Syncing the folder covers the name, not the file's contents. This is best effort: by now the
    // library is linked in place, so a failure here does not undo create or change its result.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// A variable that is set but empty counts as unset and gives the standard path.
QString MusicLibrary::defaultPath()
{
    const QString configured = qEnvironmentVariable("AXWRIGHT_MUSIC_LIBRARY");
    if (!configured.isEmpty())
        return configured;
    return standardPath();
}

QString MusicLibrary::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Cantorex/Axwright/Music Library.sqlite");
}

// Text that is no number, or a negative number, falls back to defaultTimeout: "250" gives 250,
// while "-5" and "fast" give the default. Zero is accepted and means that a locked library is
// reported at once, without waiting.
int MusicLibrary::defaultTimeoutMs()
{
    bool ok = false;
    const int configured = qEnvironmentVariableIntValue("AXWRIGHT_MUSIC_TIMEOUT_MS", &ok);
    return ok && configured >= 0 ? configured : defaultTimeout;
}

// Takes ownership of db, which the destructor closes. It may be a handle whose opening failed,
// because SQLite wants those closed too.
MusicLibrary::MusicLibrary(QString path, sqlite3 *db, int timeoutMs)
    : m_path(std::move(path)), m_db(db), m_timeoutMs(timeoutMs)
{
}

MusicLibrary::~MusicLibrary()
{
    // The kept statements belong to this connection, so they go before it is closed.
    // sqlite3_close_v2 puts off the real close while statements are still unfinalized, and a null
    // handle is harmless to it.
    m_kept.clear();
    sqlite3_close_v2(m_db);
}

// Prepares the statement on first use and returns the same one afterwards. Because it is shared,
// callers put a SqliteReset beside it; a SELECT left on a row would keep its read open. They also
// test isValid and use prepareCode as the result if it is false. Each statement has its own heap
// object, so earlier references stay good when more are added.
SqliteStatement &MusicLibrary::kept(const char *sql)
{
    auto &slot = m_kept[sql];
    // One that failed to prepare (the schema locked, say) is tried again on the next use.
    if (!slot || !slot->isValid())
        slot = std::make_unique<SqliteStatement>(m_db, sql);
    return *slot;
}

// Builds the library as a hidden draft, closes it, and then gives it its real name with a hard
// link. The draft lies in the target folder because a hard link cannot cross file systems. Until
// the link succeeds, a failure removes the draft and leaves the path as it was, though a folder
// made on the way remains.
MusicLibrary::Result<MusicLibrary::Done> MusicLibrary::create(const QString &path, bool withSample)
{
    const QFileInfo target(path);
    const QString absolute = target.absoluteFilePath();
    // exists() follows links and reports false for one that points nowhere, so the link itself is
    // tested too.
    if (target.exists() || target.isSymLink())
        return libraryError(LibraryError::Kind::AlreadyExists, QStringLiteral("A file already exists at %1.").arg(absolute));
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder))
        return libraryError(LibraryError::Kind::Failed, QStringLiteral("Could not create the folder %1.").arg(folder));

    // Built aside and linked into place whole, so the path never holds half a library and an
    // existing file is never replaced.
    const QString draft = folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".new-")
        + QString::number(QRandomGenerator::system()->generate64(), 16);
    sqlite3 *db = nullptr;
    const int opened = sqlite3_open_v2(draft.toUtf8().constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (opened != SQLITE_OK) {
        // The text comes from the code, since the handle may be null here. A failed open can still
        // leave a handle, which has to be closed.
        const QString why = QString::fromUtf8(sqlite3_errstr(opened));
        sqlite3_close_v2(db);
        removeDatabaseFiles(draft);
        return libraryError(LibraryError::Kind::Failed, QStringLiteral("Could not create a library in %1: %2.").arg(folder, why));
    }
    auto library = std::unique_ptr<MusicLibrary>(new MusicLibrary(draft, db, defaultTimeout));
    auto made = library->execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON", QStringLiteral("prepare the library"));
    // Each later step runs only if made still holds success, so the first error skips the rest and
    // is the one returned after the cleanup.
    if (made)
        made = library->execute("BEGIN", QStringLiteral("create the library"));
    if (made)
        made = library->execute(schema, QStringLiteral("create the library"));
    if (made)
        made = library->execute("COMMIT", QStringLiteral("create the library"));
    // The sample goes in after the schema is committed, but still into the draft: if filling
    // fails, the whole draft is discarded.
    if (made && withSample)
        made = SampleLibrary::fill(*library);
    // Closing the last connection moves the contents of the write-ahead log into the main file.
    // This must come before the link, which carries over the main file alone.
    library.reset();
    if (!made) {
        removeDatabaseFiles(draft);
        return made.error();
    }
    // Side files at the path can only be left by a library that is gone (removed while open, or
    // killed): SQLite would take their pages for the new library's.
    if (!QFileInfo::exists(absolute) && !QFileInfo(absolute).isSymLink())
        removeSideFiles(absolute);
    // link fails with EEXIST if the name is taken, where a rename would replace the file. This
    // settles the case of another program creating the path after the check at the top.
    const bool linked = ::link(QFile::encodeName(draft).constData(), QFile::encodeName(absolute).constData()) == 0;
    // Saved at once, because the file removals that follow may overwrite errno.
    const int linkError = errno;
    // After a successful link the data has two names, so removing the draft's name leaves the
    // library intact. After a failure this is the cleanup.
    removeDatabaseFiles(draft);
    if (!linked) {
        if (linkError == EEXIST)
            return libraryError(LibraryError::Kind::AlreadyExists, QStringLiteral("A file already exists at %1.").arg(absolute));
        return libraryError(LibraryError::Kind::Failed,
                     QStringLiteral("Could not create the library at %1: %2.").arg(absolute, QString::fromLocal8Bit(strerror(linkError))));
    }
    syncFolder(folder);
    return Done{};
}

// Goes from cheap checks to the connection: the path must exist or be created, must be a regular
// file, must open in SQLite and must carry the library's marks. The settings that belong to a
// connection are applied last.
MusicLibrary::Result<std::unique_ptr<MusicLibrary>> MusicLibrary::open(const QString &path, Opening opening, int timeoutMs)
{
    // Absolute, so that no path is ever taken for an SQLite URI with options of its own.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo::exists(absolute)) {
        if (opening == Opening::MustExist)
            return libraryError(LibraryError::Kind::NoLibrary, QStringLiteral("There is no library at %1.").arg(absolute));
        auto made = create(absolute);
        // AlreadyExists counts as success here: another program created the library between the
        // two checks, and the checks below judge what it left. A link that points nowhere also
        // comes this way and is then refused by the isFile test.
        if (!made && made.error().kind != LibraryError::Kind::AlreadyExists)
            return made.error();
    }
    // A folder is a music folder, which the office reads as it stands; only a library file is edited here.
    if (QFileInfo(absolute).isDir())
        return libraryError(LibraryError::Kind::NotALibrary,
                            QStringLiteral("%1 is a folder, not a library file. A music folder is read as it is, with "
                                           "The Block as its playlist file \"The Block.m3u8\"; this tool edits only "
                                           "a stand-in library.")
                                .arg(absolute));
    const QString notOurs = QStringLiteral("The file at %1 is not a Music library.").arg(absolute);
    if (!QFileInfo(absolute).isFile())
        return libraryError(LibraryError::Kind::NotALibrary, notOurs);

    // SQLITE_OPEN_CREATE is left out, so a file that vanishes after the checks gives an error
    // instead of a new, empty database.
    sqlite3 *db = nullptr;
    // A connection serves one caller at a time, so SQLite's own per-call mutex is spared.
    const int opened = sqlite3_open_v2(absolute.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Wrapped before the result is checked, so the handle is closed on each way out and failure
    // can read its message.
    auto library = std::unique_ptr<MusicLibrary>(new MusicLibrary(absolute, db, timeoutMs));
    if (opened != SQLITE_OK)
        return library->failure(opened, QStringLiteral("open the library"));
    // Set before checkOurs, whose first read may already meet another program's lock.
    sqlite3_busy_timeout(db, timeoutMs);
    // With extended codes the low byte still holds the primary code, which is why results are
    // masked with 0xff before they are compared with codes such as SQLITE_BUSY.
    sqlite3_extended_result_codes(db, 1);

    // Only reads until the file is known to be ours: a stranger's file is left as it was.
    auto ours = library->checkOurs();
    if (!ours)
        return ours.error();
    // SQLite does not store these two settings in the file, so each new connection has to set them
    // again. Without foreign_keys the schema's references would go unchecked.
    auto ready = library->execute("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON", QStringLiteral("open the library"));
    if (!ready)
        return ready.error();
    return library;
}

// Reads the two numbers that the schema puts in the file header, and writes nothing. A file that
// is not a database shows itself as SQLITE_NOTADB on this first real access, since sqlite3_open_v2
// does not read the contents.
MusicLibrary::Result<MusicLibrary::Done> MusicLibrary::checkOurs()
{
    const QString notOurs = QStringLiteral("The file at %1 is not a Music library.").arg(m_path);
    qint64 header[2] = {0, 0};
    const char *pragmas[2] = {"PRAGMA application_id", "PRAGMA user_version"};
    for (int i = 0; i < 2; ++i) {
        SqliteStatement &pragma = kept(pragmas[i]);
        const SqliteReset done(pragma);
        // A statement that could not be prepared has no step to run, so its prepare code takes the
        // place of the result.
        const int code = pragma.isValid() ? pragma.step() : pragma.prepareCode();
        if (code != SQLITE_ROW) {
            if ((code & 0xff) == SQLITE_NOTADB)
                return libraryError(LibraryError::Kind::NotALibrary, notOurs);
            return failure(code, QStringLiteral("read the library"));
        }
        header[i] = pragma.int64(0);
    }
    // An ordinary SQLite database has 0 in both fields unless its program set them, and is refused
    // here. With schemaVersion at 1, version 0 is no library, 1 passes, and 2 gets the separate
    // message below.
    if (header[0] != applicationID || header[1] < 1)
        return libraryError(LibraryError::Kind::NotALibrary, notOurs);
    if (header[1] > schemaVersion)
        return libraryError(LibraryError::Kind::NotALibrary,
                     QStringLiteral("The library at %1 was made by a newer version of the stand-in Music.").arg(m_path));
    return Done{};
}

// Closes nothing itself; it changes what the destructor's close will do. The write-ahead log then
// stays beside the file with its committed changes, for a later connection to read.
void MusicLibrary::closeWithoutCheckpoint()
{
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// Sorts by the primary code in the low byte, so extended codes fall in with their family:
// SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY. The doing text completes "Could
// not ..." and appears only in the default case.
LibraryError MusicLibrary::failure(int code, const QString &doing) const
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return libraryError(LibraryError::Kind::Busy,
                     QStringLiteral("The library at %1 stayed locked by another program for more than %2 ms.")
                         .arg(m_path)
                         .arg(m_timeoutMs));
    case SQLITE_NOTADB:
        return libraryError(LibraryError::Kind::NotALibrary, QStringLiteral("The file at %1 is not a Music library.").arg(m_path));
    case SQLITE_CORRUPT:
        return libraryError(LibraryError::Kind::NotALibrary, QStringLiteral("The library at %1 is damaged.").arg(m_path));
    default:
        break;
    }
    // sqlite3_errmsg describes the latest call on the connection, so failure has to be called
    // before another SQLite call replaces the message.
    const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
    return libraryError(LibraryError::Kind::Failed, QStringLiteral("Could not %1 at %2: %3.").arg(doing, m_path, why));
}

// Runs one or more statements separated by semicolons, drops any rows and stops at the first
// error. Statements before the error keep their effect unless a transaction surrounds them. There
// is no binding, so callers pass fixed SQL.
MusicLibrary::Result<MusicLibrary::Done> MusicLibrary::execute(const char *sql, const QString &doing)
{
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return failure(code, doing);
    return Done{};
}

// Consent is the default: a missing row or a value other than "withheld" counts as granted. A
// failed read is an error, not an answer.
MusicLibrary::Result<bool> MusicLibrary::consentGranted()
{
    SqliteStatement &query = kept("SELECT value FROM settings WHERE key = 'automation consent'");
    const SqliteReset done(query);
    const int code = query.isValid() ? query.step() : query.prepareCode();
    if (code == SQLITE_DONE)
        return true;
    if (code != SQLITE_ROW)
        return failure(code, QStringLiteral("read the automation consent"));
    return query.text(0) != QStringLiteral("withheld");
}

// Replaces the row by its key, so it works whether or not the setting is present. The two words
// must match what consentGranted compares with.
MusicLibrary::Result<MusicLibrary::Done> MusicLibrary::setConsentGranted(bool granted)
{
    SqliteStatement update(m_db, "INSERT OR REPLACE INTO settings(key, value) VALUES('automation consent', ?)");
    update.bind(1, granted ? QStringLiteral("granted") : QStringLiteral("withheld"));
    const int code = update.step();
    if (code != SQLITE_DONE)
        return failure(code, QStringLiteral("record the automation consent"));
    return Done{};
}

// Loads the whole table into memory, in row ID order and without a TextPool.
MusicLibrary::Result<QList<LibraryTrack>> MusicLibrary::tracks()
{
    const QByteArray sql = QByteArrayLiteral("SELECT ") + trackColumns + " FROM tracks t ORDER BY t.id";
    SqliteStatement query(m_db, sql.constData());
    QList<LibraryTrack> result;
    int code;
    while ((code = query.step()) == SQLITE_ROW)
        result.append(readTrack(query));
    // The loop also ends on errors, so anything but SQLITE_DONE discards the partial list instead
    // of passing it off as complete.
    if (code != SQLITE_DONE)
        return failure(code, QStringLiteral("read the tracks"));
    return result;
}

// first() has an element to return because insertTracks gives one ID for each track whenever it
// succeeds.
MusicLibrary::Result<QString> MusicLibrary::addTrack(const LibraryTrack &track)
{
    auto added = addTracks({track});
    if (!added)
        return added.error();
    return added.value().first();
}

// All or nothing: a bad duration or failed insert in the middle of the list returns before commit,
// so the tracks ahead of it are not stored either. An empty list succeeds with no IDs.
MusicLibrary::Result<QStringList> MusicLibrary::addTracks(const QList<LibraryTrack> &tracks)
{
    SqliteTransaction transaction(m_db, SqliteTransaction::Mode::Write);
    if (transaction.beginCode() != SQLITE_OK)
        return failure(transaction.beginCode(), QStringLiteral("add tracks"));
    auto added = insertTracks(tracks);
    if (!added)
        return added.error();
    const int code = transaction.commit();
    if (code != SQLITE_OK)
        return failure(code, QStringLiteral("add tracks"));
    return added;
}

// Gives the new IDs in the order of the tracks. The persistentID in each given track is ignored,
// as a fresh one is drawn. Callers that need the list stored as a whole must hold a transaction,
// as addTracks does.
MusicLibrary::Result<QStringList> MusicLibrary::insertTracks(const QList<LibraryTrack> &tracks)
{
    SqliteStatement insert(m_db,
                           "INSERT INTO tracks(persistent_id, name, artist, album, year, duration) VALUES(?, ?, ?, ?, ?, ?)");
    QStringList ids;
    ids.reserve(tracks.size());
    for (const LibraryTrack &track : tracks) {
        // The finite test is needed for infinity, which would pass the schema's check. NaN would
        // be stored by SQLite as NULL and so silently become a missing duration.
        if (track.duration && !(std::isfinite(*track.duration) && *track.duration >= 0))
            return libraryError(LibraryError::Kind::BadInput, QStringLiteral("A duration must be a number of seconds, 0 or more."));
        // Starting with the constraint code lets the loop run its first round. Another kind of
        // failure ends it at once, and a constraint that still fails after eight draws is reported
        // below.
        int code = SQLITE_CONSTRAINT;
        QString id;
        // A clash of 64 random bits is all but impossible; draw again if it happens.
        for (int attempt = 0; attempt < 8 && (code & 0xff) == SQLITE_CONSTRAINT; ++attempt) {
            id = newPersistentID();
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            // Binding all six values each round also keeps the previous track's values from
            // carrying over.
            insert.reset();
            insert.bind(1, id);
            insert.bind(2, track.name);
            insert.bind(3, track.artist);
            insert.bind(4, track.album);
            insert.bind(5, track.year);
            insert.bind(6, track.duration);
            code = insert.step();
        }
        if (code != SQLITE_DONE)
            return failure(code, QStringLiteral("add a track"));
        ids.append(id);
    }
    return ids;
}

MusicLibrary::Result<MusicLibrary::Done> MusicLibrary::renameTrack(const QString &persistentID, const QString &name,
                                                                   const std::optional<QString> &artist)
{
    // Without an artist the column is left out of the UPDATE, so the stored artist stays. The ID's
    // placeholder then moves from third to second, which the last bind follows.
    SqliteStatement update(m_db, artist ? "UPDATE tracks SET name = ?, artist = ? WHERE persistent_id = ?"
                                        : "UPDATE tracks SET name = ? WHERE persistent_id = ?");
    update.bind(1, name);
    if (artist)
        update.bind(2, *artist);
    update.bind(artist ? 3 : 2, persistentID);
    const int code = update.step();
    if (code != SQLITE_DONE)
        return failure(code, QStringLiteral("rename the track"));
    // SQLite counts the rows an UPDATE matches even if the new values equal the old, so 0 means
    // that the ID is unknown, not that the name was already right.
    if (sqlite3_changes(m_db) == 0)
        return libraryError(LibraryError::Kind::NoSuchObject, QStringLiteral("The library has no track %1.").arg(persistentID));
    return Done{};
}

// An unknown ID is a successful answer with an empty optional; the caller decides whether that is
// an error.
MusicLibrary::Result<std::optional<qint64>> MusicLibrary::trackRow(const QString &persistentID)
{
    SqliteStatement query(m_db, "SELECT id FROM tracks WHERE persistent_id = ?");
    query.bind(1, persistentID);
    const int code = query.step();
    if (code == SQLITE_DONE)
        return std::optional<qint64>();
    if (code != SQLITE_ROW)
        return failure(code, QStringLiteral("find the track"));
    return std::optional<qint64>(query.int64(0));
}

// The schema allows several playlists with one name, and this does not look for an existing one;
// createBlock does so first. The row ID is tracked per connection, so inserts by other programs do
// not affect it.
MusicLibrary::Result<qint64> MusicLibrary::createPlaylist(const QString &name)
{
    SqliteStatement insert(m_db, "INSERT INTO playlists(kind, name) VALUES('user', ?)");
    insert.bind(1, name);
    const int code = insert.step();
    if (code != SQLITE_DONE)
        return failure(code, QStringLiteral("create the playlist"));
    return qint64(sqlite3_last_insert_rowid(m_db));
}

// Deletes the items explicitly before their playlist, so the result does not rest on the cascade.
MusicLibrary::Result<MusicLibrary::Done> MusicLibrary::deletePlaylist(qint64 playlist)
{
    SqliteTransaction transaction(m_db, SqliteTransaction::Mode::Write);
    if (transaction.beginCode() != SQLITE_OK)
        return failure(transaction.beginCode(), QStringLiteral("delete the playlist"));
    SqliteStatement items(m_db, "DELETE FROM playlist_items WHERE playlist_id = ?");
    items.bind(1, playlist);
    int code = items.step();
    if (code != SQLITE_DONE)
        return failure(code, QStringLiteral("delete the playlist"));
    // The kind test protects the built-in 'library' playlist. For its ID, 1, this matches no row,
    // and the return below comes before commit, so the item deletion above is not stored.
    SqliteStatement remove(m_db, "DELETE FROM playlists WHERE id = ? AND kind = 'user'");
    remove.bind(1, playlist);
    code = remove.step();
    if (code != SQLITE_DONE)
        return failure(code, QStringLiteral("delete the playlist"));
    if (sqlite3_changes(m_db) == 0)
        return libraryError(LibraryError::Kind::NoSuchObject, QStringLiteral("The library has no such playlist."));
    code = transaction.commit();
    if (code != SQLITE_OK)
        return failure(code, QStringLiteral("delete the playlist"));
    return Done{};
}

// One unknown track refuses the whole list, including the tracks already inserted before it.
MusicLibrary::Result<MusicLibrary::Done> MusicLibrary::addToPlaylist(qint64 playlist, const QStringList &persistentIDs)
{
    SqliteTransaction transaction(m_db, SqliteTransaction::Mode::Write);
    if (transaction.beginCode() != SQLITE_OK)
        return failure(transaction.beginCode(), QStringLiteral("add to the playlist"));
    auto added = appendItems(playlist, persistentIDs);
    if (!added)
        return added.error();
    const int code = transaction.commit();
    if (code != SQLITE_OK)
        return failure(code, QStringLiteral("add to the playlist"));
    return Done{};
}

// The caller must hold a write transaction: the last position is read first and used afterwards,
// and another writer in between could take the same positions.
MusicLibrary::Result<MusicLibrary::Done> MusicLibrary::appendItems(qint64 playlist, const QStringList &persistentIDs)
{
    // One query answers two questions. No row means no user playlist with this ID; otherwise the
    // row gives the last position, or 0 if the playlist is empty. With items at 1, 2 and 5 it
    // gives 5, so the next track goes to 6 and the gap stays.
    SqliteStatement user(m_db, "SELECT COALESCE((SELECT MAX(position) FROM playlist_items WHERE playlist_id = ?1), 0) "
                               "FROM playlists WHERE id = ?1 AND kind = 'user'");
    user.bind(1, playlist);
    int code = user.step();
    if (code == SQLITE_DONE)
        return libraryError(LibraryError::Kind::NoSuchObject, QStringLiteral("The library has no such playlist."));
    if (code != SQLITE_ROW)
        return failure(code, QStringLiteral("add to the playlist"));
    qint64 position = user.int64(0);
    user.reset();

    // Selecting from tracks turns the persistent ID into a row ID. An unknown ID inserts nothing
    // yet still ends in SQLITE_DONE, so the change count has to be checked. A repeated ID is
    // allowed and gets a position for each occurrence.
    SqliteStatement insert(m_db, "INSERT INTO playlist_items(playlist_id, position, track_id) "
                                 "SELECT ?, ?, id FROM tracks WHERE persistent_id = ?");
    for (const QString &persistentID : persistentIDs) {
        insert.reset();
        insert.bind(1, playlist);
        insert.bind(2, ++position);
        insert.bind(3, persistentID);
        code = insert.step();
        if (code != SQLITE_DONE)
            return failure(code, QStringLiteral("add to the playlist"));
        if (sqlite3_changes(m_db) == 0)
            return libraryError(LibraryError::Kind::NoSuchObject, QStringLiteral("The library has no track %1.").arg(persistentID));
    }
    return Done{};
}

// Removes each occurrence of the track and returns how many there were. An unknown playlist or
// track gives 0, not an error. The remaining items keep their positions, which leaves gaps.
MusicLibrary::Result<int> MusicLibrary::removeFromPlaylist(qint64 playlist, const QString &persistentID)
{
    SqliteStatement remove(m_db, "DELETE FROM playlist_items WHERE playlist_id = ? "
                                 "AND track_id IN (SELECT id FROM tracks WHERE persistent_id = ?)");
    remove.bind(1, playlist);
    remove.bind(2, persistentID);
    const int code = remove.step();
    if (code != SQLITE_DONE)
        return failure(code, QStringLiteral("remove from the playlist"));
    return int(sqlite3_changes(m_db));
}

MusicLibrary::Result<QList<LibraryTrack>> MusicLibrary::playlistTracks(qint64 playlist)
{
    // The count arrives before the first track and may be larger than the real number, so it
    // serves to reserve space and not as the size.
    QList<LibraryTrack> result;
    auto visited = visitPlaylist(playlist, [&result](LibraryTrack &&track) { result.append(std::move(track)); },
                                 [&result](qint64 count) { result.reserve(count); });
    if (!visited)
        return visited.error();
    return result;
}

// Hands over tracks one by one in playlist order, so the visitor may already have received some
// when an error is returned. An unknown playlist looks like an empty one: no tracks, and success.
MusicLibrary::Result<MusicLibrary::Done> MusicLibrary::visitPlaylist(qint64 playlist, const Visitor &visitor,
                                                                     const std::function<void(qint64)> &count)
{
    if (count) {
        // The span of positions bounds the number of items and is read off the index at once,
        // where counting them would walk every item.
        SqliteStatement span(m_db, "SELECT COALESCE((SELECT MAX(position) FROM playlist_items WHERE playlist_id = ?1)"
                                   " - (SELECT MIN(position) FROM playlist_items WHERE playlist_id = ?1) + 1, 0)");
        // With items at 3, 4 and 9 this gives 9 - 3 + 1 = 7 for three items. In an empty playlist
        // MAX and MIN are null, so the whole sum is null and COALESCE makes it 0.
        span.bind(1, playlist);
        const int code = span.step();
        if (code != SQLITE_ROW)
            return failure(code, QStringLiteral("read the playlist"));
        count(span.int64(0));
    }
    const QByteArray sql = QByteArrayLiteral("SELECT ") + trackColumns
        + " FROM playlist_items i JOIN tracks t ON t.id = i.track_id WHERE i.playlist_id = ? ORDER BY i.position";
    SqliteStatement query(m_db, sql.constData());
    query.bind(1, playlist);
    // One pool serves the whole visit, since artists and albums tend to repeat from track to track
    // within a playlist. Names are read without it.
    TextPool pool;
    int code;
    while ((code = query.step()) == SQLITE_ROW)
        visitor(readTrack(query, &pool));
    if (code != SQLITE_DONE)
        return failure(code, QStringLiteral("read the playlist"));
    return Done{};
}

// The names are compared here and not in SQL because the match follows MusicText::sameText. If
// several playlists match, the one with the lowest ID is used.
MusicLibrary::Result<qint64> MusicLibrary::findBlock()
{
    SqliteStatement query(m_db, "SELECT id, name FROM playlists WHERE kind = 'user' ORDER BY id");
    int code;
    while ((code = query.step()) == SQLITE_ROW) {
        if (MusicText::sameText(query.text(1), blockName))
            return query.int64(0);
    }
    if (code != SQLITE_DONE)
        return failure(code, QStringLiteral("read the playlists"));
    return libraryError(LibraryError::Kind::NoSuchObject, QStringLiteral("The library has no playlist named “The Block”."));
}

// The search and the insert share one write transaction, so two programs cannot both find no Block
// and then each create one.
MusicLibrary::Result<qint64> MusicLibrary::createBlock()
{
    SqliteTransaction transaction(m_db, SqliteTransaction::Mode::Write);
    if (transaction.beginCode() != SQLITE_OK)
        return failure(transaction.beginCode(), QStringLiteral("create The Block"));
    auto existing = findBlock();
    if (existing)
        return libraryError(LibraryError::Kind::AlreadyExists, QStringLiteral("The library has a playlist named “The Block” already."));
    // NoSuchObject is the outcome wanted here. Any other error means the search did not finish, so
    // it cannot show that the name is free.
    if (existing.error().kind != LibraryError::Kind::NoSuchObject)
        return existing.error();
    auto created = createPlaylist(blockName);
    if (!created)
        return created.error();
    const int code = transaction.commit();
    if (code != SQLITE_OK)
        return failure(code, QStringLiteral("create The Block"));
    return created;
}

// Opens no transaction around the search, because deletePlaylist begins its own and SQLite does
// not nest BEGIN. If the playlist disappears in between, deletePlaylist reports NoSuchObject.
MusicLibrary::Result<MusicLibrary::Done> MusicLibrary::deleteBlock()
{
    auto block = findBlock();
    if (!block)
        return block.error();
    return deletePlaylist(block.value());
}

// Uses appendItems instead of addToPlaylist, which would try to begin a second transaction. The
// Block is found under the same write lock, so it cannot be deleted before the track is added.
MusicLibrary::Result<MusicLibrary::Done> MusicLibrary::addToBlock(const QString &persistentID)
{
    SqliteTransaction transaction(m_db, SqliteTransaction::Mode::Write);
    if (transaction.beginCode() != SQLITE_OK)
        return failure(transaction.beginCode(), QStringLiteral("add to The Block"));
    auto block = findBlock();
    if (!block)
        return block.error();
    auto added = appendItems(block.value(), {persistentID});
    if (!added)
        return added.error();
    const int code = transaction.commit();
    if (code != SQLITE_OK)
        return failure(code, QStringLiteral("add to The Block"));
    return Done{};
}

MusicLibrary::Result<int> MusicLibrary::removeFromBlock(const QString &persistentID)
{
    SqliteTransaction transaction(m_db, SqliteTransaction::Mode::Write);
    if (transaction.beginCode() != SQLITE_OK)
        return failure(transaction.beginCode(), QStringLiteral("remove from The Block"));
    auto block = findBlock();
    if (!block)
        return block.error();
    auto removed = removeFromPlaylist(block.value(), persistentID);
    if (!removed)
        return removed.error();
    // Here a count of 0 becomes an error, unlike in removeFromPlaylist, so that the caller learns
    // that the track was not in The Block.
    if (removed.value() == 0)
        return libraryError(LibraryError::Kind::NoSuchObject, QStringLiteral("The Block holds no track %1.").arg(persistentID));
    const int code = transaction.commit();
    if (code != SQLITE_OK)
        return failure(code, QStringLiteral("remove from The Block"));
    return removed;
}

MusicLibrary::Result<MusicLibrary::Done> MusicLibrary::visitBlock(const Visitor &visitor,
                                                                  const std::function<void(qint64)> &count)
{
    // The read transaction makes the search, the count and the tracks come from one state of the
    // library, even if another program writes meanwhile. It stays open while the visitor runs.
    SqliteTransaction snapshot(m_db, SqliteTransaction::Mode::Read);
    if (snapshot.beginCode() != SQLITE_OK)
        return failure(snapshot.beginCode(), QStringLiteral("read The Block"));
    auto block = findBlock();
    if (!block)
        return block.error();
    auto visited = visitPlaylist(block.value(), visitor, count);
    if (!visited)
        return visited.error();
    // The result is not checked: nothing was written, and the visitor already has its tracks.
    snapshot.commit();
    return Done{};
}

// Deletes a track only if its stored name and artist still match what the caller expects. A
// difference is a normal verdict, while an unknown ID is an error. The write transaction starts
// before the comparison, so no other program can change the track between the check and the
// deletion.
MusicLibrary::Result<MusicLibrary::Verdict> MusicLibrary::strike(const QString &persistentID, const QString &expectedName,
                                                                 const QString &expectedArtist)
{
    SqliteTransaction transaction(m_db, SqliteTransaction::Mode::Write);
    if (transaction.beginCode() != SQLITE_OK)
        return failure(transaction.beginCode(), QStringLiteral("delete the track"));
    SqliteStatement &query = kept("SELECT id, name, artist FROM tracks WHERE persistent_id = ?");
    const SqliteReset found(query);
    query.bind(1, persistentID);
    int code = query.isValid() ? query.step() : query.prepareCode();
    if (code == SQLITE_DONE)
        return libraryError(LibraryError::Kind::NoSuchObject, QStringLiteral("The library has no track %1.").arg(persistentID));
    if (code != SQLITE_ROW)
        return failure(code, QStringLiteral("find the track"));
    // The values are taken from the row before the reset, after which the columns can no longer be
    // read.
    const qint64 row = query.int64(0);
    const bool matches = MusicText::sameText(query.text(1), expectedName) && MusicText::sameText(query.text(2), expectedArtist);
    query.reset();
    if (!matches)
        return Verdict::Mismatch;

    // Takes the track out of each playlist that holds it, before its own row goes, so no item is
    // left pointing at a missing track even without the cascade.
    SqliteStatement &items = kept("DELETE FROM playlist_items WHERE track_id = ?");
    const SqliteReset itemsDone(items);
    items.bind(1, row);
    code = items.isValid() ? items.step() : items.prepareCode();
    if (code != SQLITE_DONE)
        return failure(code, QStringLiteral("delete the track"));
    SqliteStatement &track = kept("DELETE FROM tracks WHERE id = ?");
    const SqliteReset trackDone(track);
    track.bind(1, row);
    code = track.isValid() ? track.step() : track.prepareCode();
    // No change count is needed: the row was found in this same transaction, so it is still there
    // to delete.
    if (code != SQLITE_DONE)
        return failure(code, QStringLiteral("delete the track"));
    code = transaction.commit();
    if (code != SQLITE_OK)
        return failure(code, QStringLiteral("delete the track"));
    return Verdict::Struck;
}

// Does what strike does but without comparing name and artist, so the ID alone decides.
MusicLibrary::Result<MusicLibrary::Done> MusicLibrary::removeTrack(const QString &persistentID)
{
    SqliteTransaction transaction(m_db, SqliteTransaction::Mode::Write);
    if (transaction.beginCode() != SQLITE_OK)
        return failure(transaction.beginCode(), QStringLiteral("remove the track"));
    auto row = trackRow(persistentID);
    if (!row)
        return row.error();
    if (!row.value())
        return libraryError(LibraryError::Kind::NoSuchObject, QStringLiteral("The library has no track %1.").arg(persistentID));
    // The order matters: items refer to the track, so they are deleted first. Both texts are the
    // same as in strike, and both take the row ID as their one value.
    for (const char *sql : {"DELETE FROM playlist_items WHERE track_id = ?", "DELETE FROM tracks WHERE id = ?"}) {
        SqliteStatement &statement = kept(sql);
        const SqliteReset done(statement);
        statement.bind(1, *row.value());
        const int code = statement.isValid() ? statement.step() : statement.prepareCode();
        if (code != SQLITE_DONE)
            return failure(code, QStringLiteral("remove the track"));
    }
    const int code = transaction.commit();
    if (code != SQLITE_OK)
        return failure(code, QStringLiteral("remove the track"));
    return Done{};
}
