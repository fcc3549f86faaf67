#include "music/folder/Playlist.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

namespace {

QString decodeLine(QByteArrayView bytes, bool utf8Only)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // A plain .m3u is often in a legacy 8-bit encoding; what is not UTF-8 is read as Latin-1.
    if (utf8.hasError() && !utf8Only)
        return QString::fromLatin1(bytes);
    return text;
}

// "#EXTINF:<seconds>[ attributes],<title>"
void readInfo(const QString &line, Playlist::Entry &entry)
{
    const QString rest = line.mid(8);
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    entry.infoTitle = comma >= 0 ? rest.mid(comma + 1).trimmed() : QString();
    const QString head = (comma >= 0 ? rest.left(comma) : rest).trimmed();
    const QString number = head.section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const double seconds = number.toDouble(&ok);
    entry.infoSeconds = ok && seconds >= 0 ? std::optional<qint64>(qint64(seconds + 0.5)) : std::nullopt;
}

} // namespace

Expected<Playlist, QString> Playlist::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The playlist %1 cannot be read: %2.").arg(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("The playlist %1 cannot be read: %2.").arg(path, file.errorString());
    return parse(bytes, QFileInfo(path).fileName());
}

Playlist Playlist::parse(const QByteArray &bytes, const QString &fileName)
{
    Playlist playlist;
    playlist.m_bytes = bytes;
    const bool utf8Only = fileName.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
    Entry pending;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        end = end < 0 ? bytes.size() : end + 1;
        const int index = int(playlist.m_lines.size());
        playlist.m_lines.append(Line{at, end - at});
        QByteArrayView raw(bytes.constData() + at, end - at);
        if (index == 0 && raw.startsWith("\xEF\xBB\xBF"))
            raw = raw.sliced(3);
        const QString text = decodeLine(raw, utf8Only).trimmed();
        at = end;
        if (text.isEmpty())
            continue;
        if (text.startsWith(QLatin1Char('#'))) {
            if (text.startsWith(QLatin1String("#EXTINF:"), Qt::CaseInsensitive)) {
                pending = Entry{};
                pending.infoLine = index;
                readInfo(text, pending);
            }
            continue;
        }
        pending.location = text;
        pending.line = index;
        playlist.m_entries.append(std::move(pending));
        pending = Entry{};
    }
    return playlist;
}

QByteArray Playlist::without(const QList<int> &entryPositions) const
{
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
