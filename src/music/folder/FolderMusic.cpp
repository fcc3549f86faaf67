#include "music/folder/FolderMusic.h"

#include "music/MusicLog.h"
#include "music/MusicText.h"
#include "music/folder/Playlist.h"
#include "music/folder/TagReader.h"
#include "music/folder/VerifiedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const QString musicError = QStringLiteral("Music got an error: ");

StrikeAnswer fault(const QString &message)
{
    return StrikeAnswer::failed(StrikeAnswer::Kind::Fault, {MusicFault::generalError, musicError + message});
}

BlockRead unavailable(const QString &message)
{
    return BlockRead::failed(BlockRead::Kind::Unavailable, {MusicFault::generalError, musicError + message});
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
        // A file that is gone is shown as a subject the library lacks, known only by what the
        // playlist says of it: "artist - title", no album, year or time.
        const Playlist::Info info = playlist.infoOf(entry);
        const qsizetype dash = info.title.indexOf(QLatin1String(" - "));
        if (dash > 0) {
            item.artist = info.title.left(dash).trimmed();
            item.name = info.title.mid(dash + 3).trimmed();
        } else {
            item.name = info.title;
        }
    }
    if (item.name.isEmpty())
        item.name = nameOf(track, tags);
    return item;
}

} // namespace

FolderMusic::FolderMusic(QString folder) : m_folder(std::move(folder)) {}

FolderMusic::~FolderMusic()
{
    finish();
}

void FolderMusic::finish()
{
    m_quiet.reset();
    if (const auto failure = writeRemovals())
        qCWarning(lcMusic, "%s", qUtf8Printable(*failure));
}

std::optional<QString> FolderMusic::writeRemovals()
{
    if (!m_removals.pending())
        return std::nullopt;
    const MusicFolder folder(m_folder);
    const auto block = folder.blockPath();
    if (!block)
        return std::nullopt;
    const QString playlistFolder = QFileInfo(*block).absolutePath();
    return m_removals.write(*block, [&](const QString &location) {
        auto known = m_entryIDs.constFind(location);
        if (known == m_entryIDs.constEnd())
            known = m_entryIDs.insert(location, folder.resolve(playlistFolder, location).persistentID);
        return *known;
    });
}

void FolderMusic::writeRemovalsIfDue()
{
    if (!m_removals.due()) {
        if (m_removals.pending())
            quiet().start();
        return;
    }
    if (const auto failure = writeRemovals())
        qCWarning(lcMusic, "The struck files rest in the Trash, but %s", qUtf8Printable(*failure));
}

QTimer &FolderMusic::quiet()
{
    // Made where the strikes are worked out, so that it runs on that thread's events.
    if (!m_quiet) {
        m_quiet = std::make_unique<QTimer>();
        m_quiet->setSingleShot(true);
        m_quiet->setInterval(std::chrono::seconds(1));
        QObject::connect(m_quiet.get(), &QTimer::timeout, [this] { writeRemovalsIfDue(); });
    }
    return *m_quiet;
}

BlockRead FolderMusic::noBlock()
{
    return BlockRead::failed(BlockRead::Kind::NoBlock,
                             {MusicFault::noSuchObject,
                              musicError + QStringLiteral("Can’t get user playlist whose name = \"The Block\".")});
}

BlockRead FolderMusic::readBlock()
{
    // The last run's struck files leave The Block before it is read again.
    if (const auto failure = writeRemovals())
        qCWarning(lcMusic, "%s", qUtf8Printable(*failure));
    m_removals.endRun();
    const MusicFolder folder(m_folder);
    // A folder that is not there yet holds no Block either: the missing-Block screen says what to make.
    if (!QFileInfo::exists(m_folder))
        return noBlock();
    if (!folder.isReadable())
        return unavailable(QStringLiteral("The music folder %1 cannot be read.").arg(folder.root()));
    m_root = FolderRoot::open(folder.canonicalRoot(), folder.root());
    if (!m_root)
        return unavailable(QStringLiteral("The music folder %1 cannot be read.").arg(folder.root()));
    const auto block = folder.blockPath();
    if (!block)
        return noBlock();
    auto playlist = Playlist::read(*block);
    if (!playlist)
        return unavailable(playlist.error());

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
    if (!m_root)
        m_root = FolderRoot::open(folder.canonicalRoot(), folder.root());
    // The folder is the one that was read, to the end of the run: one re-pointed since is no
    // longer the folder the sentence was passed on.
    if (!m_root || !m_root->stillNamed())
        return fault(QStringLiteral("The music folder %1 is no longer the folder that was read; nothing in it is deleted.")
                         .arg(folder.root()));
    // Files are moved only while their entries can be taken off The Block.
    if (m_removals.failure()) {
        if (const auto failure = writeRemovals())
            return fault(*failure + QStringLiteral(" Nothing more is moved to the Trash until it can be rewritten."));
    }
    const QString wanted = subject.persistentID.toUpper();
    takeLastRead();
    std::optional<MusicFolder::Track> target;
    // Where the file was when it was read, resolved afresh.
    if (const auto known = m_known.constFind(wanted); known != m_known.constEnd())
        target = folder.resolve(m_folder, *known);
    // Else where The Block as it is now leads: another player may have changed it since.
    if (!target || target->persistentID != wanted) {
        target.reset();
        if (const auto block = folder.blockPath()) {
            auto read = Playlist::read(*block);
            if (!read)
                return fault(read.error());
            const QString playlistFolder = QFileInfo(*block).absolutePath();
            for (const Playlist::Entry &entry : read->entries()) {
                auto known = m_entryIDs.constFind(entry.location);
                if (known == m_entryIDs.constEnd())
                    known = m_entryIDs.insert(entry.location, folder.resolve(playlistFolder, entry.location).persistentID);
                if (*known == wanted) {
                    target = folder.resolve(playlistFolder, entry.location);
                    break;
                }
            }
        }
    }
    if (wanted.isEmpty() || !target || target->persistentID != wanted)
        return StrikeAnswer::of(StrikeAnswer::Kind::AlreadyGone);
    // Whatever lies outside the folder (or on no disk of this machine) is not the office's to
    // judge, gone or not: the sentence is stayed.
    if (!target->inside)
        return fault(QStringLiteral("%1 lies outside the music folder %2; nothing outside it is deleted.")
                         .arg(target->path.isEmpty() ? target->fileName : target->path, folder.root()));
    // A gone file's entries leave The Block with the strike that finds it gone.
    const auto gone = [&] {
        m_removals.add(wanted);
        writeRemovalsIfDue();
        return StrikeAnswer::of(StrikeAnswer::Kind::AlreadyGone);
    };
    if (!target->exists)
        return gone();
    if (!target->path.startsWith(m_root->path() + QLatin1Char('/')))
        return fault(QStringLiteral("%1 lies outside the music folder %2 as it was read; nothing outside it is deleted.")
                         .arg(target->path, m_root->path()));
    int error = 0;
    const auto file = VerifiedFile::open(*m_root, target->path.mid(m_root->path().size() + 1), &error);
    if (!file && error == ENOENT)
        return gone();
    if (!file)
        return fault(QStringLiteral("The file %1 cannot be opened as it was read (%2); it stays where it was.")
                         .arg(target->path, QString::fromLocal8Bit(std::strerror(error))));

    const auto tags = TagReader::read(file->fd(), target->fileName);
    if (!MusicText::sameText(nameOf(*target, tags), subject.name)
        || !MusicText::sameText(tags ? tags->artist : QString(), subject.artist))
        return StrikeAnswer::of(StrikeAnswer::Kind::Stayed);

    const auto moved = m_trash.trash(file->subject());
    if (!moved)
        return fault(QStringLiteral("The file %1 cannot be moved to the Trash: %2; it stays where it was.")
                         .arg(target->path, moved.error()));
    m_known.remove(wanted);
    m_removals.add(wanted);
    writeRemovalsIfDue();
    return StrikeAnswer::of(StrikeAnswer::Kind::Struck);
}
