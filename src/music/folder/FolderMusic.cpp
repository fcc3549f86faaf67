#include "music/folder/FolderMusic.h"

#include "music/MusicLog.h"
#include "music/MusicText.h"
#include "music/folder/Playlist.h"
#include "music/folder/TagReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const QString musicError = QStringLiteral("Music got an error: ");

StrikeAnswer fault(const QString &message)
{
    return StrikeAnswer::failed(StrikeAnswer::Kind::Fault, {MusicFault::generalError, musicError + message});
}

// What a track is called: its title tag, else its file's name without the extension.
QString nameOf(const MusicFolder::Track &track, const std::optional<FileTags> &tags)
{
    if (tags && !tags->title.isEmpty())
        return tags->title;
    const qsizetype dot = track.fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? track.fileName.left(dot) : track.fileName;
}

// The six fields of one item of The Block.
struct BlockItem
{
    QString name;
    QString artist;
    QString album;
    int year = 0;
    std::optional<qint64> seconds;
};

BlockItem itemOf(const MusicFolder::Track &track, const Playlist &playlist, const Playlist::Entry &entry,
                 const std::optional<FileTags> &tags)
{
    BlockItem item;
    if (tags) {
        item.artist = tags->artist;
        item.album = tags->album;
        item.year = tags->year;
        item.seconds = tags->seconds;
    } else if (!track.exists) {
        // A file that is gone is known only by what the playlist says of it: "artist - title".
        const Playlist::Info info = playlist.infoOf(entry);
        const qsizetype dash = info.title.indexOf(QLatin1String(" - "));
        if (dash > 0) {
            item.artist = info.title.left(dash).trimmed();
            item.name = info.title.mid(dash + 3).trimmed();
        } else {
            item.name = info.title;
        }
        item.seconds = info.seconds;
    }
    if (item.name.isEmpty())
        item.name = nameOf(track, tags);
    return item;
}

// Whether a path is where the desktop keeps a Trash's files: the home's Trash, or a Trash at
// the top of another file system (".Trash-UID", or ".Trash/UID").
bool isInATrash(const QString &pathInTrash)
{
    if (!QDir::isAbsolutePath(pathInTrash))
        return false;
    const QString files = QFileInfo(pathInTrash).absolutePath();
    if (QFileInfo(files).fileName() != QLatin1String("files"))
        return false;
    const QString trash = QFileInfo(files).absolutePath();
    if (trash == QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash"))
        return true;
    const QString uid = QString::number(::getuid());
    const QString name = QFileInfo(trash).fileName();
    return name == QStringLiteral(".Trash-") + uid
        || (name == uid && QFileInfo(QFileInfo(trash).absolutePath()).fileName() == QLatin1String(".Trash"));
}

// Moves a file into the desktop's Trash, or leaves it where it is. Qt 6.4 files a file that no
// Trash can take into "files" of the current folder; such a move is taken back.
bool moveToTrash(const QString &path)
{
    // The home's Trash lives in the data folder, which a fresh home may not have yet.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString pathInTrash;
    if (!QFile::moveToTrash(path, &pathInTrash))
        return false;
    if (isInATrash(pathInTrash))
        return true;
    const QString filed = QFileInfo(pathInTrash).absoluteFilePath();
    if (QFile::rename(filed, path)) {
        const QFileInfo files(QFileInfo(filed).absolutePath());
        QFile::remove(files.absolutePath() + QStringLiteral("/info/") + QFileInfo(filed).fileName() + QStringLiteral(".trashinfo"));
        QDir(files.absolutePath()).rmdir(QStringLiteral("info"));
        QDir(files.absolutePath()).rmdir(QStringLiteral("files"));
    } else {
        qCWarning(lcMusic, "%s went to %s instead of a Trash and could not be moved back.", qUtf8Printable(path),
                  qUtf8Printable(filed));
    }
    return false;
}

} // namespace


FolderMusic::FolderMusic(QString folder) : m_folder(std::move(folder)) {}

BlockRead FolderMusic::readBlock()
{
    const MusicFolder folder(m_folder);
    // A folder that is not there yet holds no Block either: the missing-Block screen says what to make.
    if (!QFileInfo::exists(m_folder))
        return noBlock();
    if (!folder.isReadable())
        return BlockRead::failed(BlockRead::Kind::Unavailable,
                                 {MusicFault::generalError,
                                  musicError + QStringLiteral("The music folder %1 cannot be read.").arg(folder.root())});
    const auto block = folder.blockPath();
    if (!block)
        return noBlock();
    auto playlist = Playlist::read(*block);
    if (!playlist)
        return BlockRead::failed(BlockRead::Kind::Unavailable, {MusicFault::generalError, musicError + playlist.error()});

    const QString playlistFolder = QFileInfo(*block).absolutePath();
    const QList<Playlist::Entry> &entries = playlist->entries();
    QList<CondemnedTrack> tracks;
    tracks.reserve(entries.size());
    m_lastRead.clear();
    m_lastRead.reserve(entries.size());
    // Lengths repeat across a library: each time text is made once and shared.
    std::vector<QString> times;
    const auto timeOf = [&times](qint64 seconds) {
        if (seconds >= 86400)
            return MusicText::timeText(seconds);
        if (size_t(seconds) >= times.size())
            times.resize(size_t(seconds) + 1);
        QString &known = times[size_t(seconds)];
        if (known.isNull())
            known = MusicText::timeText(seconds);
        return known;
    };
    for (const Playlist::Entry &entry : entries) {
        MusicFolder::Track track = folder.resolve(playlistFolder, entry.location);
        const std::optional<FileTags> tags = track.exists ? TagReader::read(track.path) : std::nullopt;
        BlockItem item = itemOf(track, *playlist, entry, tags);
        CondemnedTrack &row = tracks.emplaceBack();
        row.persistentID = track.persistentID;
        row.name = std::move(item.name);
        row.artist = std::move(item.artist);
        row.album = std::move(item.album);
        row.year = item.year;
        row.time = item.seconds ? timeOf(*item.seconds) : QString();
        m_lastRead.append(ReadEntry{entry.location, std::move(track.persistentID), track.exists ? std::move(track.path) : QString()});
    }
    return BlockRead::of(std::move(tracks));
}

BlockRead FolderMusic::noBlock()
{
    return BlockRead::failed(BlockRead::Kind::NoBlock,
                             {MusicFault::noSuchObject,
                              musicError + QStringLiteral("Can’t get user playlist whose name = \"The Block\".")});
}

void FolderMusic::takeLastRead()
{
    for (ReadEntry &entry : m_lastRead) {
        m_entryIDs.insert(entry.location, entry.persistentID);
        if (!entry.path.isEmpty())
            m_known.insert(std::move(entry.persistentID), std::move(entry.path));
    }
    m_lastRead.clear();
}

StrikeAnswer FolderMusic::strike(const CondemnedTrack &subject)
{
    const MusicFolder folder(m_folder);
    if (!folder.isReadable())
        return fault(QStringLiteral("The music folder %1 cannot be read.").arg(folder.root()));
    const QString wanted = subject.persistentID.toUpper();
    takeLastRead();
    // The Block as it is now: another player may have changed it since the office read it.
    const auto block = folder.blockPath();
    std::optional<Playlist> playlist;
    QList<int> positions;
    std::optional<MusicFolder::Track> target;
    if (block) {
        auto read = Playlist::read(*block);
        if (!read)
            return fault(read.error());
        playlist = std::move(read.value());
        const QString playlistFolder = QFileInfo(*block).absolutePath();
        const QList<Playlist::Entry> &entries = playlist->entries();
        for (int position = 0; position < entries.size(); ++position) {
            const QString &location = entries[position].location;
            auto known = m_entryIDs.constFind(location);
            if (known == m_entryIDs.constEnd())
                known = m_entryIDs.insert(location, folder.resolve(playlistFolder, location).persistentID);
            if (*known != wanted)
                continue;
            positions.append(position);
            if (!target)
                target = folder.resolve(playlistFolder, location);
        }
    }
    // Where the file was when it was read, if The Block no longer leads to it.
    if (!target || target->persistentID != wanted) {
        const auto known = m_known.constFind(wanted);
        target.reset();
        if (known != m_known.constEnd())
            target = folder.resolve(m_folder, *known);
    }
    if (wanted.isEmpty() || !target || target->persistentID != wanted)
        return StrikeAnswer::of(StrikeAnswer::Kind::AlreadyGone);
    // Whatever lies outside the folder (or on no disk of this machine) is not the office's to
    // judge, gone or not: the sentence is stayed.
    if (!target->inside)
        return fault(QStringLiteral("%1 lies outside the music folder %2; nothing outside it is deleted.")
                         .arg(target->path.isEmpty() ? target->fileName : target->path, folder.root()));
    if (!target->exists)
        return StrikeAnswer::of(StrikeAnswer::Kind::AlreadyGone);

    const auto tags = TagReader::read(target->path);
    if (!MusicText::sameText(nameOf(*target, tags), subject.name)
        || !MusicText::sameText(tags ? tags->artist : QString(), subject.artist))
        return StrikeAnswer::of(StrikeAnswer::Kind::Stayed);

    // The playlist without the file is written beside it before the file is moved, then synced
    // and put in place: a playlist that cannot be written keeps the file where it is.
    std::unique_ptr<QSaveFile> rewrite;
    if (!positions.isEmpty()) {
        rewrite = std::make_unique<QSaveFile>(*block);
        const QByteArray bytes = playlist->without(positions);
        if (!rewrite->open(QIODevice::WriteOnly) || rewrite->write(bytes) != bytes.size())
            return fault(QStringLiteral("The playlist %1 cannot be rewritten (%2); nothing was moved.")
                             .arg(*block, rewrite->errorString()));
    }
    if (!moveToTrash(target->path))
        return fault(QStringLiteral("The file %1 cannot be moved to the Trash; it stays where it was.").arg(target->path));
    m_known.remove(wanted);
    for (const int position : positions)
        m_entryIDs.remove(playlist->entries().at(position).location);
    if (rewrite && !rewrite->commit())
        qCWarning(lcMusic, "%s is in the Trash, but The Block's playlist could not be rewritten: %s",
                  qUtf8Printable(target->path), qUtf8Printable(rewrite->errorString()));
    return StrikeAnswer::of(StrikeAnswer::Kind::Struck);
}
