#pragma once

// A stand-in library of many tracks, every one in The Block in the order added, shared by the
// benchmarks of the host and of the engine. Made once per run of a benchmark in a folder of its
// own, filled by SQL in one transaction.
#include "music/standin/MusicLibrary.h"
#include "music/standin/StandInMusic.h"
#include "records/CondemnedTrack.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <optional>

namespace bench {

inline constexpr qint64 firstID = 0x1000000000000000;

inline QString persistentIDOf(qint64 i)
{
    return QStringLiteral("%1").arg(firstID + i, 16, 16, QLatin1Char('0')).toUpper();
}

inline QString nameOf(qint64 i)
{
    return QStringLiteral("Track %1 of the long Block").arg(i);
}

inline QString artistOf(qint64 i)
{
    return QStringLiteral("Artist %1").arg(i % 977);
}

inline void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK)
        qFatal("could not fill the library: %s", message);
}

struct LargeLibrary
{
    QTemporaryDir dir;
    QString path;
    qint64 count = 0;
    qint64 nextStrike = 0;

    explicit LargeLibrary(qint64 tracks) : count(tracks)
    {
        path = dir.filePath(QStringLiteral("Music Library.sqlite"));
        if (!MusicLibrary::create(path))
            qFatal("could not create the library");
        auto block = MusicLibrary::open(path, MusicLibrary::Opening::MustExist, 5000).value()->createBlock();
        if (!block)
            qFatal("could not create The Block");
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        exec(db, "PRAGMA foreign_keys = ON; BEGIN");
        const QByteArray fill = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < "
            + QByteArray::number(tracks)
            + ") INSERT INTO tracks(id, persistent_id, name, artist, album, year, duration) "
              "SELECT i + 1, printf('%016X', " + QByteArray::number(firstID) + " + i), "
              "'Track ' || i || ' of the long Block', 'Artist ' || (i % 977), "
              "CASE WHEN i % 10 = 0 THEN NULL ELSE 'Album ' || (i % 4001) END, "
              "CASE WHEN i % 7 = 0 THEN NULL ELSE 1950 + i % 75 END, 60.0 + i % 3900 FROM n; "
              "INSERT INTO playlist_items(playlist_id, position, track_id) SELECT "
            + QByteArray::number(block.value()) + ", id, id FROM tracks ORDER BY id;";
        exec(db, fill.constData());
        exec(db, "COMMIT");
        sqlite3_close(db);
    }

    // The next track no case has struck yet.
    std::optional<CondemnedTrack> nextSubject()
    {
        if (nextStrike >= count)
            return std::nullopt;
        const qint64 i = nextStrike++;
        return CondemnedTrack{persistentIDOf(i), nameOf(i), artistOf(i), {}, 0, {}, {}, {}};
    }

    // The next `n` tracks no case has struck yet, as the roster holds them.
    QList<CondemnedTrack> nextSubjects(int n)
    {
        QList<CondemnedTrack> tracks;
        while (tracks.size() < n) {
            auto track = nextSubject();
            if (!track)
                break;
            tracks.append(std::move(*track));
        }
        return tracks;
    }
};

inline LargeLibrary &largeLibrary(qint64 tracks)
{
    static std::map<qint64, std::unique_ptr<LargeLibrary>> libraries;
    auto &library = libraries[tracks];
    if (!library)
        library = std::make_unique<LargeLibrary>(tracks);
    return *library;
}

// The stand-in's answers as its worker thread gives them, asked for here on the bench's own.
inline std::unique_ptr<StandInMusic> standInOn(const QString &path)
{
    return std::make_unique<StandInMusic>(path, 5000);
}

} // namespace bench
