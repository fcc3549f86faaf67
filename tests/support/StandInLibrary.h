#pragma once

#include "music/standin/MusicLibrary.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct sqlite3;

// One song as a test adds it to the library.
struct Song
{
    QString name;
    QString artist;
    QString album;
    std::optional<qint32> year;
    std::optional<double> seconds;
};

// The stand-in Music library, made by the test and edited directly, as the user's Music or
// another program would edit it while the office runs.
class StandInLibrary
{
public:
    // A fresh library at path (the office's own unless told), with The Block and nothing else.
    explicit StandInLibrary(const QString &path = MusicLibrary::defaultPath());

    // The library already at path, as it stands.
    struct Existing
    {
    };
    explicit StandInLibrary(Existing, const QString &path = MusicLibrary::defaultPath());

    // Adds tracks "name|artist" (of the album "Album of name", 1999, 3:41) to the library and,
    // in order, to The Block unless told; gives their IDs.
    QStringList add(const QStringList &tracks, bool onBlock = true);
    // Adds the songs to the library alone; gives their IDs in order.
    QStringList addSongs(const QList<Song> &songs);
    // Adds the tracks to the library alone, in one transaction; gives their IDs in order.
    QStringList addTracks(const QList<LibraryTrack> &tracks);

    // Appends these tracks to The Block, in order, repeats included.
    void toBlock(const QStringList &ids);
    void removeFromBlock(const QString &id);
    [[nodiscard]] bool rename(const QString &id, const QString &name);
    // Strikes the track as the office would; true when it is gone.
    [[nodiscard]] bool remove(const QString &id);
    [[nodiscard]] bool deleteBlock();
    // The desktop's automation consent for the office, as the user grants or withdraws it.
    [[nodiscard]] bool setConsent(bool granted);

    [[nodiscard]] QStringList ids() const;
    [[nodiscard]] bool has(const QString &id) const { return ids().contains(id); }
    [[nodiscard]] QString name(const QString &id) const { return find(id).name.value_or(QString()); }
    [[nodiscard]] QString artist(const QString &id) const { return find(id).artist.value_or(QString()); }
    // Every track of the library as "name · artist", in the order they were added.
    [[nodiscard]] QStringList tracks() const;
    // The Block's tracks as "name · artist", in order.
    [[nodiscard]] QStringList block() const;
    // Every track of the library as the library keeps it.
    [[nodiscard]] QList<LibraryTrack> records() const;
    [[nodiscard]] const QString &path() const { return m_path; }

private:
    [[nodiscard]] LibraryTrack find(const QString &id) const;
    static QStringList lines(const MusicLibrary::Result<QList<LibraryTrack>> &tracks);

    QString m_path;
    std::unique_ptr<MusicLibrary> m_music;
    qint64 m_block = 0;
};

// Another program holding the library's write lock, as long as this object lives.
class LibraryLock
{
public:
    explicit LibraryLock(const QString &path);
    ~LibraryLock();
    LibraryLock(const LibraryLock &) = delete;
    LibraryLock &operator=(const LibraryLock &) = delete;

private:
    sqlite3 *m_db = nullptr;
};
