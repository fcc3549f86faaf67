#include "music/folder/FolderHost.h"

#include "music/HandlerCall.h"
#include "music/MusicLog.h"
#include "music/MusicScripting.h"
#include "music/MusicText.h"
#include "music/ScriptError.h"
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

ScriptErrorInfo info(int number, const QString &message)
{
    return ScriptErrorInfo::of(number, message);
}

ScriptErrorInfo noSuchTrack(const QString &persistentID)
{
    return info(ScriptError::noSuchObject,
                musicError + QStringLiteral("Can’t get track of library playlist 1 whose persistent ID = \"%1\".").arg(persistentID));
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

FolderHost::FolderHost(QString folder) : m_folder(std::move(folder)) {}

ScriptHostMaker FolderHost::choose(const QString &setting)
{
    QString folder = setting;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        if (folder.isEmpty() || !MusicFolder(folder).blockPath())
            return {};
    } else if (!QFileInfo(folder).isDir()) {
        return {};
    }
    return [folder] { return std::make_unique<FolderHost>(folder); };
}

std::optional<ScriptErrorInfo> FolderHost::compile(const QString &source)
{
    // Like the stand-in, the folder understands one script only: the office's own, to the byte.
    m_compiled = source == MusicScripting::scriptSource();
    if (!m_compiled)
        return info(syntaxError, QStringLiteral("The music folder compiles only the Axwright’s own script."));
    return std::nullopt;
}

Expected<Descriptor, ScriptErrorInfo> FolderHost::execute(const AppleEvent &event)
{
    if (!m_compiled)
        return info(generalError, QStringLiteral("The script has not been compiled."));
    const auto call = HandlerCall::of(event);
    if (!call)
        return call.error();
    return call->handler == HandlerCall::Handler::ReadBlock ? readBlock() : strike(call->arguments);
}

std::optional<ScriptErrorInfo> FolderHost::unreadable(const MusicFolder &folder) const
{
    if (folder.isReadable())
        return std::nullopt;
    return info(generalError, musicError + QStringLiteral("The music folder %1 cannot be read.").arg(folder.root()));
}

Expected<Descriptor, ScriptErrorInfo> FolderHost::readBlock()
{
    const MusicFolder folder(m_folder);
    if (auto failure = unreadable(folder))
        return *failure;
    const auto block = folder.blockPath();
    if (!block)
        return info(ScriptError::noSuchObject, musicError + QStringLiteral("Can’t get user playlist whose name = \"The Block\"."));
    auto playlist = Playlist::read(*block);
    if (!playlist)
        return info(generalError, musicError + playlist.error());

    const QString playlistFolder = QFileInfo(*block).absolutePath();
    const QList<Playlist::Entry> &entries = playlist->entries();
    QList<Descriptor> columns[6];
    for (QList<Descriptor> &column : columns)
        column.reserve(entries.size());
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
        columns[0].emplaceBack(Descriptor::text(track.persistentID));
        columns[1].emplaceBack(Descriptor::text(std::move(item.name)));
        columns[2].emplaceBack(Descriptor::text(std::move(item.artist)));
        columns[3].emplaceBack(Descriptor::text(std::move(item.album)));
        columns[4].emplaceBack(Descriptor::integer(item.year));
        columns[5].emplaceBack(item.seconds ? Descriptor::text(timeOf(*item.seconds)) : Descriptor::missingValue());
        m_lastRead.append(ReadEntry{entry.location, std::move(track.persistentID), track.exists ? std::move(track.path) : QString()});
    }
    QList<Descriptor> result;
    result.reserve(6);
    for (QList<Descriptor> &column : columns)
        result.emplaceBack(Descriptor::list(std::move(column)));
    return Descriptor::list(std::move(result));
}

void FolderHost::takeLastRead()
{
    for (ReadEntry &entry : m_lastRead) {
        m_entryIDs.insert(entry.location, entry.persistentID);
        if (!entry.path.isEmpty())
            m_known.insert(std::move(entry.persistentID), std::move(entry.path));
    }
    m_lastRead.clear();
}

Expected<Descriptor, ScriptErrorInfo> FolderHost::strike(const Descriptor &arguments)
{
    const auto persistentID = arguments.item(1)->textValue();
    if (!persistentID)
        return info(ScriptError::noSuchObject,
                    musicError + QStringLiteral("Can’t get track of library playlist 1 whose persistent ID is not a text."));
    // AppleScript finds a text unequal to anything but a text: a name or artist of another kind never matches.
    const auto expectedName = arguments.item(2)->textValue();
    const auto expectedArtist = arguments.item(3)->textValue();
    if (!expectedName || !expectedArtist)
        return Descriptor::text(QStringLiteral("MISMATCH"));

    const MusicFolder folder(m_folder);
    if (auto failure = unreadable(folder))
        return *failure;
    const QString wanted = persistentID->toUpper();
    takeLastRead();
    // The Block as it is now: another player may have changed it since the office read it.
    const auto block = folder.blockPath();
    std::optional<Playlist> playlist;
    QList<int> positions;
    std::optional<MusicFolder::Track> target;
    if (block) {
        auto read = Playlist::read(*block);
        if (!read)
            return info(generalError, musicError + read.error());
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
    if (!target || target->persistentID != wanted)
        return noSuchTrack(*persistentID);
    // Whatever lies outside the folder (or on no disk of this machine) is not the office's to
    // judge, gone or not: the sentence is stayed.
    if (!target->inside)
        return info(generalError, musicError
                                      + QStringLiteral("%1 lies outside the music folder %2; nothing outside it is deleted.")
                                            .arg(target->path.isEmpty() ? target->fileName : target->path, folder.root()));
    if (!target->exists)
        return noSuchTrack(*persistentID);

    const auto tags = TagReader::read(target->path);
    if (!MusicText::sameText(nameOf(*target, tags), *expectedName)
        || !MusicText::sameText(tags ? tags->artist : QString(), *expectedArtist))
        return Descriptor::text(QStringLiteral("MISMATCH"));

    // The playlist without the file is written beside it before the file is moved, then synced
    // and put in place: a playlist that cannot be written keeps the file where it is.
    std::unique_ptr<QSaveFile> rewrite;
    if (!positions.isEmpty()) {
        rewrite = std::make_unique<QSaveFile>(*block);
        const QByteArray bytes = playlist->without(positions);
        if (!rewrite->open(QIODevice::WriteOnly) || rewrite->write(bytes) != bytes.size())
            return info(generalError, musicError
                                          + QStringLiteral("The playlist %1 cannot be rewritten (%2); nothing was moved.")
                                                .arg(*block, rewrite->errorString()));
    }
    if (!moveToTrash(target->path))
        return info(generalError, musicError
                                      + QStringLiteral("The file %1 cannot be moved to the Trash; it stays where it was.")
                                            .arg(target->path));
    m_known.remove(wanted);
    for (const int position : positions)
        m_entryIDs.remove(playlist->entries().at(position).location);
    if (rewrite && !rewrite->commit())
        qCWarning(lcMusic, "%s is in the Trash, but The Block's playlist could not be rewritten: %s",
                  qUtf8Printable(target->path), qUtf8Printable(rewrite->errorString()));
    return Descriptor::text(QStringLiteral("STRUCK"));
}
