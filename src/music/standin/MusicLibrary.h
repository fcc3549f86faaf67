#pragma once

#include "records/Expected.h"
#include "music/standin/LibraryError.h"
#include "music/standin/LibraryTrack.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

struct sqlite3;
class SqliteStatement;

// The stand-in Music's library: tracks with persistent IDs, user playlists of ordered items and
// the library playlist that holds every track, kept in one SQLite file. Every change is one
// transaction; another program that keeps the file locked is waited for only up to a bound.
class MusicLibrary
{
public:
    template<typename T>
    using Result = Expected<T, LibraryError>;
    using Done = std::monostate;

    enum class Opening { MustExist, CreateIfMissing };
    enum class Verdict { Struck, Mismatch };

    static constexpr int defaultTimeout = 5000; // milliseconds
    static const QString blockName;             // "The Block"

    // AXWRIGHT_MUSIC_LIBRARY, else the standard library.
    [[nodiscard]] static QString defaultPath();
    // The library in the user's data folder.
    [[nodiscard]] static QString standardPath();
    // AXWRIGHT_MUSIC_TIMEOUT_MS, else five seconds.
    [[nodiscard]] static int defaultTimeoutMs();

    // Creates a new library (with its folders), empty or holding the sample. Fails with
    // AlreadyExists, leaving it alone, when a file is at the path already.
    static Result<Done> create(const QString &path, bool withSample = false);
    // Opens a library; a file that is not one of ours is refused before anything is written to it.
    static Result<std::unique_ptr<MusicLibrary>> open(const QString &path, Opening opening, int timeoutMs);

    ~MusicLibrary();
    MusicLibrary(const MusicLibrary &) = delete;
    MusicLibrary &operator=(const MusicLibrary &) = delete;

    [[nodiscard]] const QString &path() const { return m_path; }

    // Whether the file is still a library of ours that this version can use (another program
    // may have changed it since it was opened); NotALibrary when not.
    Result<Done> checkOurs();
    // For a connection whose file was moved or replaced under it: closing then neither copies the
    // write-ahead log into the file it had open (which others may have written since, without
    // that log) nor removes the log and shared-memory files at the path (which may be another
    // file's by now).
    void closeWithoutCheckpoint();

    // Whether the office may command this library (the automation consent).
    Result<bool> consentGranted();
    Result<Done> setConsentGranted(bool granted);

    // Every track, in the order they were added.
    Result<QList<LibraryTrack>> tracks();
    // Adds a track (its persistentID is ignored) and gives its new persistent ID.
    Result<QString> addTrack(const LibraryTrack &track);
    // Adds many tracks in one transaction, giving their persistent IDs in order.
    Result<QStringList> addTracks(const QList<LibraryTrack> &tracks);
    // Sets a track's name and, when given, its artist.
    Result<Done> renameTrack(const QString &persistentID, const QString &name, const std::optional<QString> &artist);

    // User playlists, by their row in the library.
    Result<qint64> createPlaylist(const QString &name);
    Result<Done> deletePlaylist(qint64 playlist);
    // Appends tracks (by persistent ID) to a playlist, in order; a track may stand in it more than once.
    Result<Done> addToPlaylist(qint64 playlist, const QStringList &persistentIDs);
    // Removes every item of that track from a playlist, giving how many there were.
    Result<int> removeFromPlaylist(qint64 playlist, const QString &persistentID);
    Result<QList<LibraryTrack>> playlistTracks(qint64 playlist);

    // The first user playlist named "The Block", compared as Music compares text (ignoring case).
    Result<qint64> findBlock();
    Result<qint64> createBlock();
    Result<Done> deleteBlock();
    Result<Done> addToBlock(const QString &persistentID);
    Result<int> removeFromBlock(const QString &persistentID);
    // Hands every item of The Block to the visitor in playlist order, all from one snapshot;
    // the visitor may take the track's texts. When asked, first tells a bound on the number of
    // items (never fewer than there are), to make room.
    using Visitor = std::function<void(LibraryTrack &&)>;
    Result<Done> visitBlock(const Visitor &visitor, const std::function<void(qint64)> &count = {});

    // Deletes the track at that persistent ID from the library and every playlist, in one
    // transaction, when its name and artist match the expected ones as Music compares texts (a missing
    // name or artist reads as empty text); NoSuchObject when the library has no such track.
    Result<Verdict> strike(const QString &persistentID, const QString &expectedName, const QString &expectedArtist);
    // Deletes the track at that persistent ID from the library and every playlist, whatever it
    // is called; NoSuchObject when there is none.
    Result<Done> removeTrack(const QString &persistentID);

private:
    MusicLibrary(QString path, sqlite3 *db, int timeoutMs);
    LibraryError failure(int code, const QString &doing) const;
    Result<Done> execute(const char *sql, const QString &doing);
    // A statement every event runs, prepared once for the connection (sql is a literal of ours).
    // Use it under an SqliteReset.
    SqliteStatement &kept(const char *sql);
    Result<std::optional<qint64>> trackRow(const QString &persistentID);
    Result<Done> visitPlaylist(qint64 playlist, const Visitor &visitor, const std::function<void(qint64)> &count);
    Result<QStringList> insertTracks(const QList<LibraryTrack> &tracks);
    Result<Done> appendItems(qint64 playlist, const QStringList &persistentIDs);

    QString m_path;
    sqlite3 *m_db = nullptr;
    int m_timeoutMs = defaultTimeout;
    std::map<const char *, std::unique_ptr<SqliteStatement>> m_kept;
};
