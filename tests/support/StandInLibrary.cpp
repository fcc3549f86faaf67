/*
 * Builds and edits a music library file for tests through its own MusicLibrary connection, and can
 * hold that file locked through a separate SQLite connection. Setup and adding tracks end the
 * program with qFatal on failure, while rename, remove, deleteBlock and setConsent report it as
 * false. Queries go back to the library on each call, so they also show changes made by others.
 * Block edits and reads use the playlist ID found at construction.
 */
#include "StandInLibrary.h"

#include <QFile>
#include <sqlite3.h>

StandInLibrary::StandInLibrary(const QString &path)
    : m_path(path)
{
    // A library left by an earlier run must go before create(). The result is ignored, since there
    // may be no file to remove.
    QFile::remove(path);
    const auto created = MusicLibrary::create(path);
    if (!created)
        qFatal("cannot create the library: %s", qPrintable(created.error().message));
    auto opened = MusicLibrary::open(path, MusicLibrary::Opening::MustExist, 5000);
    if (!opened)
        qFatal("cannot open the library: %s", qPrintable(opened.error().message));
    m_music = std::move(opened.value());
    const auto block = m_music->createBlock();
    if (!block)
        qFatal("cannot make The Block: %s", qPrintable(block.error().message));
    m_block = block.value();
}

StandInLibrary::StandInLibrary(Existing, const QString &path)
    : m_path(path)
{
    auto opened = MusicLibrary::open(path, MusicLibrary::Opening::MustExist, 5000);
    if (!opened)
        qFatal("cannot open the library: %s", qPrintable(opened.error().message));
    m_music = std::move(opened.value());
    const auto block = m_music->findBlock();
    // A library without The Block is accepted here, unlike in the other constructor; m_block is
    // then 0.
    m_block = block ? block.value() : 0;
}

QStringList StandInLibrary::add(const QStringList &tracks, bool onBlock)
{
    QList<LibraryTrack> made;
    for (const auto &track : tracks) {
        // "Song|Singer" gives name "Song", artist "Singer" and album "Album of Song". With no bar,
        // value(1) yields an empty artist rather than failing; anything after a second bar is
        // ignored.
        const auto parts = track.split(u'|');
        LibraryTrack t;
        t.name = parts.value(0);
        t.artist = parts.value(1);
        t.album = QStringLiteral("Album of ") + parts.value(0);
        t.year = 1999;
        t.duration = 221;
        made.append(t);
    }
    const auto ids = addTracks(made);
    if (onBlock)
        toBlock(ids);
    // IDs come back in the order given, so a test can pair them with its own list.
    return ids;
}

QStringList StandInLibrary::addSongs(const QList<Song> &songs)
{
    QList<LibraryTrack> tracks;
    for (const auto &song : songs) {
        LibraryTrack track;
        track.name = song.name;
        track.artist = song.artist;
        track.album = song.album;
        track.year = song.year;
        track.duration = song.seconds;
        tracks << track;
    }
    return addTracks(tracks);
}

QStringList StandInLibrary::addTracks(const QList<LibraryTrack> &tracks)
{
    const auto ids = m_music->addTracks(tracks);
    if (!ids)
        qFatal("cannot add the tracks: %s", qPrintable(ids.error().message));
    return ids.value();
}

void StandInLibrary::toBlock(const QStringList &ids)
{
    const auto added = m_music->addToPlaylist(m_block, ids);
    if (!added)
        qFatal("cannot fill The Block: %s", qPrintable(added.error().message));
}

void StandInLibrary::removeFromBlock(const QString &id)
{
    (void)m_music->removeFromBlock(id);
}

bool StandInLibrary::rename(const QString &id, const QString &name)
{
    return bool(m_music->renameTrack(id, name, std::nullopt));
}

bool StandInLibrary::remove(const QString &id)
{
    // The current name and artist are read first and handed to strike() with the ID. An ID not in
    // the library sends two empty strings. A failed call and any verdict other than Struck both
    // come back as false.
    const auto gone = m_music->strike(id, name(id), artist(id));
    return gone && gone.value() == MusicLibrary::Verdict::Struck;
}

bool StandInLibrary::deleteBlock()
{
    // m_block keeps its value afterwards, so later calls to block() and toBlock() still use the
    // deleted playlist's ID.
    return bool(m_music->deleteBlock());
}

bool StandInLibrary::setConsent(bool granted)
{
    return bool(m_music->setConsentGranted(granted));
}

QStringList StandInLibrary::ids() const
{
    QStringList found;
    for (const auto &track : records())
        found.append(track.persistentID);
    return found;
}

QStringList StandInLibrary::tracks() const
{
    return lines(m_music->tracks());
}

QStringList StandInLibrary::block() const
{
    return lines(m_music->playlistTracks(m_block));
}

QList<LibraryTrack> StandInLibrary::records() const
{
    const auto all = m_music->tracks();
    // A failed read looks like an empty library here, and so to ids(), has() and find() as well.
    // Use tracks() to tell the two apart.
    return all ? all.value() : QList<LibraryTrack>();
}

LibraryTrack StandInLibrary::find(const QString &id) const
{
    for (const auto &track : records()) {
        if (track.persistentID == id)
            return track;
    }
    // An unknown ID gives a default track, which name() and artist() turn into an empty string.
    return {};
}

QStringList StandInLibrary::lines(const MusicLibrary::Result<QList<LibraryTrack>> &tracks)
{
    QStringList found;
    // The error becomes a line of its own, so a comparison with expected tracks fails with the
    // reason in view.
    if (!tracks)
        return {QStringLiteral("unreadable: ") + tracks.error().message};
    for (const auto &track : tracks.value())
        found << track.name.value_or(QString()) + QStringLiteral(" · ") + track.artist.value_or(QString());
    return found;
}

LibraryLock::LibraryLock(const QString &path)
{
    // Without SQLITE_OPEN_CREATE the file must already exist. BEGIN EXCLUSIVE takes the lock at
    // once, where a plain BEGIN would wait for the first statement that needs it.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("cannot lock the library");
}

LibraryLock::~LibraryLock()
{
    // Nothing was written, so the rollback only ends the transaction and frees the lock before the
    // connection closes.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}
