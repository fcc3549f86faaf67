/*
 * Opens a file with TagLib and copies its tags and rounded length into FileTags; a file without a
 * tag or stream properties keeps the default fields.
 */
#include "music/folder/TagReader.h"

#include <QFile>

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace {

QString qString(const TagLib::String &text)
{
    // Asks TagLib for UTF-8, so accented letters survive the way into QString.
    const std::string utf8 = text.to8Bit(true);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

std::optional<FileTags> TagReader::read(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // The fast reading of the stream: the length is all that is needed of it.
    TagLib::FileRef file(name.constData(), true, TagLib::AudioProperties::Fast);
    if (file.isNull())
        return std::nullopt;
    FileTags tags;
    if (const TagLib::Tag *tag = file.tag()) {
        tags.title = qString(tag->title());
        tags.artist = qString(tag->artist());
        tags.album = qString(tag->album());
        tags.year = int(tag->year());
    }
    if (const TagLib::AudioProperties *stream = file.audioProperties()) {
        const int milliseconds = stream->lengthInMilliseconds();
        // Adding 500 rounds to the nearest second: 1499 ms gives 1, 1500 gives 2. Zero or less
        // leaves the length unknown.
        if (milliseconds > 0)
            tags.seconds = (qint64(milliseconds) + 500) / 1000;
    }
    return tags;
}
