/*
 * Cuts a playlist's bytes into lines, remembered as ranges of the bytes it keeps, and makes an
 * entry of each line that is neither blank nor a comment, tied by line number to the #EXTINF line
 * before it. Titles and lengths are decoded from those ranges on demand, and a rewrite copies the
 * ranges that stay. An entry therefore belongs to the playlist that made it.
 */
#include "music/folder/Playlist.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <cctype>

namespace {

// Whether bytes are UTF-8 throughout.
bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoding runs in this conversion to QString, so hasError() has an answer only after it.
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

QByteArrayView trimmedView(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    // std::isspace must not be given a negative value, as a byte above 0x7F may be when char is
    // signed.
    while (begin < end && std::isspace(uchar(bytes[begin])))
        ++begin;
    while (end > begin && std::isspace(uchar(bytes[end - 1])))
        --end;
    return bytes.sliced(begin, end - begin);
}

} // namespace

Expected<Playlist, QString> Playlist::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The playlist %1 cannot be read: %2.").arg(path, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll() returns what it got before a failure; unchecked, a cut-off playlist would pass for
    // a whole one.
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("The playlist %1 cannot be read: %2.").arg(path, file.errorString());
    return parse(bytes, QFileInfo(path).fileName());
}

Playlist Playlist::parse(const QByteArray &bytes, const QString &fileName)
{
    Playlist playlist;
    playlist.m_bytes = bytes;
    // A plain .m3u is often in a legacy 8-bit encoding: one that is not UTF-8 is read as Latin-1.
    playlist.m_utf8 = fileName.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive) || isUtf8(bytes);
    Entry pending;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        // The ranges join without a gap: "a\nb" gives start 0, length 2 and start 2, length 1.
        end = end < 0 ? bytes.size() : end + 1;
        const int index = int(playlist.m_lines.size());
        playlist.m_lines.append(Line{at, end - at});
        QByteArrayView raw(bytes.constData() + at, end - at);
        at = end;
        if (index == 0 && raw.startsWith("\xEF\xBB\xBF"))
            raw = raw.sliced(3);
        raw = trimmedView(raw);
        // Blank lines and comments are only kept, never read.
        if (raw.isEmpty())
            continue;
        if (raw.front() == '#') {
            // Held across blank lines and other comments until the next location; of two in a row
            // the later counts.
            if (raw.size() >= 8 && QByteArrayView(raw.data(), 8).compare("#EXTINF:", Qt::CaseInsensitive) == 0)
                pending.infoLine = index;
            continue;
        }
        pending.location = playlist.decoded(raw);
        pending.line = index;
        playlist.m_entries.append(std::move(pending));
        // An entry without an #EXTINF of its own must not inherit the previous one's.
        pending = Entry{};
    }
    return playlist;
}

QString Playlist::decoded(QByteArrayView raw) const
{
    return m_utf8 ? QString::fromUtf8(raw) : QString::fromLatin1(raw);
}

// "#EXTINF:<seconds>[ attributes],<title>"
Playlist::Info Playlist::infoOf(const Entry &entry) const
{
    Info info;
    if (entry.infoLine < 0)
        return info;
    const Line &line = m_lines.at(entry.infoLine);
    QByteArrayView raw(m_bytes.constData() + line.start, line.length);
    if (entry.infoLine == 0 && raw.startsWith("\xEF\xBB\xBF"))
        raw = raw.sliced(3);
    // The prefix is ASCII, so its 8 bytes are 8 characters in either encoding.
    const QString rest = decoded(trimmedView(raw)).mid(8);
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    info.title = comma >= 0 ? rest.mid(comma + 1).trimmed() : QString();
    const QString head = (comma >= 0 ? rest.left(comma) : rest).trimmed();
    bool ok = false;
    // Attributes after the first space are left out: "245.6 x=1" gives 246 seconds, "-1" gives
    // none.
    const double seconds = head.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    // A length no count of seconds can hold (2E21, inf) is as unknown as none at all.
    if (ok && seconds >= 0 && seconds < 1e15)
        info.seconds = qint64(seconds + 0.5);
    return info;
}

QByteArray Playlist::without(const QList<int> &entryPositions) const
{
    // A set, so a position given twice does no harm; each must lie within entries().
    QSet<int> dropped;
    for (const int position : entryPositions) {
        const Entry &entry = m_entries.at(position);
        dropped.insert(entry.line);
        if (entry.infoLine >= 0)
            dropped.insert(entry.infoLine);
    }
    QByteArray kept;
    kept.reserve(m_bytes.size());
    for (int index = 0; index < m_lines.size(); ++index) {
        if (!dropped.contains(index))
            kept.append(m_bytes.constData() + m_lines[index].start, m_lines[index].length);
    }
    return kept;
}
