#pragma once

#include "records/Expected.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The Block as a playlist file of extended M3U: its entries in order, with what each one's
// #EXTINF line says, and every line kept as it was written, so that a rewrite changes nothing
// but the entries it leaves out.
class Playlist
{
public:
    struct Entry
    {
        QString location; // as written: a path relative to the playlist, absolute, or a URL
        int line = 0;     // the line it stands on, counted from 0
        int infoLine = -1; // the line of its #EXTINF; -1 without one
    };

    // What an entry's #EXTINF line says of it.
    struct Info
    {
        QString title;                 // what follows its comma
        std::optional<qint64> seconds; // the length; none when unknown (-1) or not given
    };

    // The playlist at path; the error says what could not be read.
    [[nodiscard]] static Expected<Playlist, QString> read(const QString &path);
    // A playlist of these bytes, decoded as a file of that name would be (.m3u8 is UTF-8).
    [[nodiscard]] static Playlist parse(const QByteArray &bytes, const QString &fileName);

    [[nodiscard]] const QList<Entry> &entries() const { return m_entries; }
    [[nodiscard]] const QByteArray &bytes() const { return m_bytes; }
    // Read only when asked: most entries' files speak for themselves.
    [[nodiscard]] Info infoOf(const Entry &entry) const;

    // The file's bytes without these entries (positions in entries()) and their #EXTINF lines;
    // every other line byte for byte, its line end included.
    [[nodiscard]] QByteArray without(const QList<int> &entryPositions) const;

private:
    struct Line
    {
        qsizetype start = 0;
        qsizetype length = 0; // with its line end
    };

    [[nodiscard]] QString decoded(QByteArrayView raw) const;

    QByteArray m_bytes;
    bool m_utf8 = true;
    QList<Line> m_lines;
    QList<Entry> m_entries;
};
