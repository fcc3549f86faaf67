/*
 * Builds a small music library on disk: silent WAV files with ID3v2 tags and a playlist that names
 * most of them. create takes only a missing or empty folder, runs writeTrack for each sample entry
 * and writes the playlist last; it stops at the first failure and leaves the files already made.
 * writeTrack puts the bare audio on disk before TagLib opens it to add tags, while retag changes a
 * file that already stands. Both set the text encoding on TagLib's shared frame factory, where it
 * stays after they return.
 */
#include "music/folder/SampleFolder.h"

#include "music/folder/MusicFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <taglib/fileref.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/tag.h>
#include <taglib/wavfile.h>

namespace {

// Telephone quality is plenty for silence, and keeps a file of a few seconds a few kilobytes.
constexpr quint32 sampleRate = 8000;
constexpr quint8 silence = 0x80; // the zero of unsigned 8-bit PCM

// Least significant byte first whatever the host, as RIFF wants it: 8000 (0x1F40) gives 40 1F 00
// 00.
QByteArray little32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray little16(quint16 value)
{
    QByteArray bytes(2, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A RIFF WAVE file of mono 8-bit PCM silence.
QByteArray silentWave(int seconds)
{
    // One byte a sample: 3 seconds make 24000 bytes. A negative length counts as 0 and leaves a
    // file of header alone.
    const quint32 dataSize = sampleRate * quint32(std::max(seconds, 0));
    QByteArray wave;
    wave.reserve(44 + int(dataSize));
    // The RIFF size leaves out the first 8 bytes of the file, so the 44-byte header counts as 36
    // and 3 seconds give 24036.
    wave += "RIFF" + little32(36 + dataSize) + "WAVE";
    // After the chunk length of 16: PCM (1), one channel, samples a second, bytes a second, bytes
    // a frame, bits a sample. The rate stands twice because a frame is one byte.
    wave += "fmt " + little32(16) + little16(1) + little16(1) + little32(sampleRate) + little32(sampleRate) + little16(1)
        + little16(8);
    wave += "data" + little32(dataSize);
    wave += QByteArray(int(dataSize), char(silence));
    return wave;
}

TagLib::String tagText(const QString &text)
{
    return TagLib::String(text.toUtf8().toStdString(), TagLib::String::UTF8);
}

// The strings are UTF-8 bytes: create decodes them for tags and paths but copies them into the
// playlist as they are.
struct SampleEntry
{
    const char *title;
    const char *artist; // null: none
    const char *album;
    int year;
    int seconds;
    const char *file; // inside the folder
};

// Invented titles and makers, none of them real.
constexpr SampleEntry sampleEntries[] = {
    {"Lanterns Over Vell", "The Quiet Ferrymen", "Harbour Lights", 2014, 3, "The Quiet Ferrymen/Harbour Lights/01 Lanterns Over Vell.wav"},
    {"Café Lumière", "Élodie Marchetti", "Rues Pâles", 2016, 4, "Élodie Marchetti/Rues Pâles/03 Café Lumière.wav"},
    {"Paper Orchard", "Mira Solenne", "Paper Orchard", 2019, 2, "Mira Solenne/Paper Orchard/01 Paper Orchard.wav"},
    {"Untuned Piano No. 4", nullptr, "Found Sounds", 2002, 2, "Unknown Artist/Found Sounds/04 Untuned Piano No. 4.wav"},
    {"Søndag på Ærø", "Åse Nyberg", "Øresund", 2010, 3, "Åse Nyberg/Øresund/02 Søndag på Ærø.wav"},
    {"Copper Wire Heart", "Dunmore & Pell", "Switchyard", 2011, 3, "Dunmore & Pell/Switchyard/05 Copper Wire Heart.wav"},
    {"Moth Choir", "Ilse Varga", "Moth Choir", 2023, 5, "Ilse Varga/Moth Choir/01 Moth Choir.wav"},
};

// Positions above; "Copper Wire Heart" stands in The Block twice, "Moth Choir" not at all.
constexpr int blockItems[] = {0, 1, 2, 3, 5, 4, 5};

} // namespace

std::optional<QString> SampleFolder::writeTrack(const QString &path, const Track &track)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("The folder of %1 cannot be made.").arg(path);
    // Made, not kept: a sample is written again at will, so it is not synced file by file.
    QFile file(path);
    const QByteArray wave = silentWave(track.seconds);
    // flush hands Qt's buffer to the system while a failure can still be reported; close returns
    // nothing to check.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(wave) != wave.size() || !file.flush())
        return QStringLiteral("%1 cannot be written: %2.").arg(path, file.errorString());
    file.close();
    TagLib::RIFF::WAV::File tagged(QFile::encodeName(path).constData(), false);
    if (!tagged.isValid())
        return QStringLiteral("%1 cannot be read back as a WAV file.").arg(path);
    // Text frames in UTF-8, so that every name is kept as written.
    TagLib::ID3v2::FrameFactory::instance()->setDefaultTextEncoding(TagLib::String::UTF8);
    TagLib::ID3v2::Tag *tag = tagged.ID3v2Tag();
    tag->setTitle(tagText(track.title));
    tag->setArtist(track.artist ? tagText(*track.artist) : TagLib::String());
    tag->setAlbum(tagText(track.album));
    // TagLib clears the year on 0; a negative one, not raised to 0, would become a huge number as
    // uint.
    tag->setYear(uint(std::max(track.year, 0)));
    if (!tagged.save(TagLib::RIFF::WAV::File::ID3v2))
        return QStringLiteral("The tags of %1 cannot be written.").arg(path);
    return std::nullopt;
}

// Without an artist the one in the file is cleared, not kept; album and year are left alone.
std::optional<QString> SampleFolder::retag(const QString &path, const QString &title, const std::optional<QString> &artist)
{
    TagLib::FileRef file(QFile::encodeName(path).constData(), false);
    if (file.isNull() || !file.tag())
        return QStringLiteral("%1 has no tags TagLib can write.").arg(path);
    TagLib::ID3v2::FrameFactory::instance()->setDefaultTextEncoding(TagLib::String::UTF8);
    file.tag()->setTitle(tagText(title));
    file.tag()->setArtist(artist ? tagText(*artist) : TagLib::String());
    if (!file.save())
        return QStringLiteral("The tags of %1 cannot be written.").arg(path);
    return std::nullopt;
}

std::optional<QString> SampleFolder::create(const QString &path)
{
    const QDir folder(path);
    // A folder that does not exist passes, since writeTrack makes it along with the track's own
    // folders. Hidden files count as content.
    if (folder.exists() && !folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return QStringLiteral("%1 is not empty; a sample folder is made only where nothing stands.").arg(path);
    for (const SampleEntry &entry : sampleEntries) {
        Track track{QString::fromUtf8(entry.title),
                    entry.artist ? std::optional<QString>(QString::fromUtf8(entry.artist)) : std::nullopt,
                    QString::fromUtf8(entry.album), entry.year, entry.seconds};
        if (auto failure = writeTrack(folder.filePath(QString::fromUtf8(entry.file)), track))
            return failure;
    }
    QByteArray playlist = "#EXTM3U\n# The Block: the subjects the court has condemned.\n";
    for (const int position : blockItems) {
        const SampleEntry &entry = sampleEntries[position];
        const QByteArray artist = entry.artist ? QByteArray(entry.artist) : QByteArray();
        // With an artist the line reads "#EXTINF:3,The Quiet Ferrymen - Lanterns Over Vell",
        // without one "#EXTINF:2,Untuned Piano No. 4".
        playlist += "#EXTINF:" + QByteArray::number(entry.seconds) + ','
            + (artist.isEmpty() ? QByteArray(entry.title) : artist + " - " + entry.title) + '\n';
        playlist += QByteArray(entry.file) + '\n';
    }
    // The first name ends in .m3u8, which makes Playlist::parse read the accented paths as UTF-8
    // without testing the bytes.
    const QString playlistPath = folder.filePath(QLatin1String(MusicFolder::blockFileNames[0]));
    QSaveFile file(playlistPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(playlist) != playlist.size() || !file.commit())
        return QStringLiteral("%1 cannot be written: %2.").arg(playlistPath, file.errorString());
    return std::nullopt;
}
