/*
 * Reads title, artist, album, year and length from an audio file through TagLib. The overload that
 * takes a path opens the file and hands its descriptor to the other, which gives TagLib a
 * duplicate wrapped in a stream bearing the file's name. The general tag is taken first; RIFF INFO
 * or AIFF text chunks then overwrite it when the file has no ID3v2 tag.
 */
#include "music/folder/TagReader.h"

#include "music/folder/UniqueFd.h"

#include <QFile>

#include <taglib/aifffile.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/infotag.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>
#include <taglib/wavfile.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString qString(const TagLib::String &text)
{
    const std::string utf8 = text.to8Bit(true);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// A descriptor read by TagLib under the file's own name, so that it picks the container by the
// extension as it does for a path. TagLib closes what it is given: it gets a duplicate.
class NamedStream : public TagLib::FileStream
{
public:
    NamedStream(int fd, QByteArray name) : TagLib::FileStream(fd, true), m_name(std::move(name)) {}
    TagLib::FileName name() const override { return m_name.constData(); }

private:
    // Kept here because name() returns a pointer into it.
    QByteArray m_name;
};

// Replaces all four fields, even with empty ones, so the last tag taken speaks alone.
void take(FileTags &tags, const TagLib::Tag &tag)
{
    tags.title = qString(tag.title());
    tags.artist = qString(tag.artist());
    tags.album = qString(tag.album());
    tags.year = int(tag.year());
}

quint32 bigEndian(const char *bytes)
{
    return quint32(uchar(bytes[0])) << 24 | quint32(uchar(bytes[1])) << 16 | quint32(uchar(bytes[2])) << 8 | quint32(uchar(bytes[3]));
}

// An AIFF's NAME and AUTH chunks, which TagLib leaves unread.
void takeAiffChunks(int fd, FileTags &tags)
{
    char header[12];
    if (::pread(fd, header, 12, 0) != 12 || QByteArrayView(header, 4) != "FORM")
        return;
    // The size in the header leaves out the 8 bytes of id and size: a stated 46 ends at byte 54.
    const qint64 end = qint64(bigEndian(header + 4)) + 8;
    for (qint64 at = 12; at + 8 <= end;) {
        char chunk[8];
        if (::pread(fd, chunk, 8, at) != 8)
            return;
        const quint32 size = bigEndian(chunk + 4);
        const QByteArrayView id(chunk, 4);
        // The cap bounds the memory a stated size can claim; a longer text is stepped over like
        // any other chunk.
        if ((id == "NAME" || id == "AUTH") && size <= 65536) {
            QByteArray text(qsizetype(size), '\0');
            if (::pread(fd, text.data(), size, at + 8) != ssize_t(size))
                return;
            const qsizetype nul = text.indexOf('\0');
            const QString value = QString::fromLatin1(nul >= 0 ? text.left(nul) : text).trimmed();
            (id == "NAME" ? tags.title : tags.artist) = value;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + qint64(size) + (size & 1);
    }
}

} // namespace

std::optional<FileTags> TagReader::read(const QString &path)
{
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.isValid())
        return std::nullopt;
    return read(fd.get(), path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

std::optional<FileTags> TagReader::read(int fd, const QString &fileName)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return std::nullopt;
    NamedStream stream(own, QFile::encodeName(fileName));
    // An open stream closes the duplicate itself; one that failed to open has not taken it over,
    // so it is closed by hand.
    if (!stream.isOpen()) {
        ::close(own);
        return std::nullopt;
    }
    // The fast reading of the stream: the length is all that is needed of it.
    TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Fast);
    if (file.isNull())
        return std::nullopt;
    FileTags tags;
    if (const TagLib::Tag *tag = file.tag())
        take(tags, *tag);
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file.file()); wav && !wav->hasID3v2Tag() && wav->hasInfoTag())
        take(tags, *wav->InfoTag());
    if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file.file()); aiff && !aiff->hasID3v2Tag())
        takeAiffChunks(fd, tags);
    if (const TagLib::AudioProperties *stream = file.audioProperties()) {
        const int milliseconds = stream->lengthInMilliseconds();
        // Rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives 2, while 400 ms gives 0,
        // which is still a known length.
        if (milliseconds > 0)
            tags.seconds = (qint64(milliseconds) + 500) / 1000;
    }
    return tags;
}
