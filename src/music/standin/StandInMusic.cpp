#include "music/standin/StandInMusic.h"

#include <QFile>

#include <vector>

#include <sys/stat.h>

namespace {

const QString musicError = QStringLiteral("Music got an error: ");
const QString untitledName = QStringLiteral("Untitled subject");
// The write-ahead log and the shared-memory file SQLite keeps beside a library in WAL mode.
constexpr const char *sideSuffixes[2] = {"-wal", "-shm"};

BlockRead::Kind readKindOf(const MusicFault &fault)
{
    switch (fault.number) {
    case MusicFault::consentWithheld: return BlockRead::Kind::ConsentWithheld;
    case MusicFault::timedOut: return BlockRead::Kind::TimedOut;
    default: return BlockRead::Kind::Unavailable;
    }
}

StrikeAnswer strikeFault(const MusicFault &fault)
{
    const auto kind = fault.number == MusicFault::consentWithheld ? StrikeAnswer::Kind::ConsentWithheld
                                                                  : StrikeAnswer::Kind::Fault;
    return StrikeAnswer::failed(kind, fault);
}

// Lengths repeat across a library: each time text under a day is made once and shared.
class TimeTexts
{
public:
    QString of(const std::optional<double> &duration)
    {
        if (!duration)
            return {};
        const qint64 seconds = LibraryTrack::wholeSeconds(*duration);
        if (seconds >= 86400)
            return LibraryTrack::timeTextOfWholeSeconds(seconds);
        if (size_t(seconds) >= m_known.size())
            m_known.resize(size_t(seconds) + 1);
        QString &known = m_known[size_t(seconds)];
        if (known.isNull())
            known = LibraryTrack::timeTextOfWholeSeconds(seconds);
        return known;
    }

private:
    std::vector<QString> m_known;
};

} // namespace

StandInMusic::StandInMusic(QString libraryPath, int timeoutMs) : m_libraryPath(std::move(libraryPath)), m_timeoutMs(timeoutMs) {}

StandInMusic::~StandInMusic()
{
    closeLibrary();
}

BlockRead StandInMusic::readBlock()
{
    auto opened = commandable();
    if (!opened)
        return BlockRead::failed(readKindOf(opened.error()), opened.error());
    QList<CondemnedTrack> tracks;
    TimeTexts times;
    const auto reserve = [&tracks](qint64 bound) {
        // A Block thinned out by many removals may bound its items loosely: then grow as they come.
        if (bound <= 4'000'000)
            tracks.reserve(bound);
    };
    auto visited = opened.value()->visitBlock(
        [&](LibraryTrack &&row) {
            if (row.persistentID.isEmpty())
                return;
            CondemnedTrack &track = tracks.emplaceBack();
            track.persistentID = std::move(row.persistentID);
            track.name = row.name ? std::move(*row.name) : untitledName;
            track.artist = std::move(row.artist).value_or(QString());
            track.album = std::move(row.album).value_or(QString());
            track.year = row.year.value_or(0);
            track.time = times.of(row.duration);
        },
        reserve);
    if (!visited) {
        if (visited.error().kind == LibraryError::Kind::NoSuchObject)
            return BlockRead::failed(BlockRead::Kind::NoBlock,
                                     {MusicFault::noSuchObject,
                                      musicError + QStringLiteral("Can’t get user playlist whose name = \"The Block\".")});
        const MusicFault fault = dropOn(visited.error());
        return BlockRead::failed(readKindOf(fault), fault);
    }
    return BlockRead::of(std::move(tracks));
}

StrikeAnswer StandInMusic::strike(const CondemnedTrack &subject)
{
    auto opened = commandable();
    if (!opened)
        return strikeFault(opened.error());
    if (subject.persistentID.isEmpty())
        return StrikeAnswer::of(StrikeAnswer::Kind::AlreadyGone);
    auto verdict = opened.value()->strike(subject.persistentID, subject.name, subject.artist);
    if (!verdict) {
        if (verdict.error().kind == LibraryError::Kind::NoSuchObject)
            return StrikeAnswer::of(StrikeAnswer::Kind::AlreadyGone);
        return strikeFault(dropOn(verdict.error()));
    }
    return StrikeAnswer::of(verdict.value() == MusicLibrary::Verdict::Struck ? StrikeAnswer::Kind::Struck
                                                                              : StrikeAnswer::Kind::Stayed);
}

Expected<MusicLibrary *, MusicFault> StandInMusic::commandable()
{
    auto opened = library();
    if (!opened)
        return opened.error();
    // Automation consent bars every order, whatever it asks; it is read for each one, since the
    // tool may withhold it between two.
    auto consent = opened.value()->consentGranted();
    if (!consent)
        return dropOn(consent.error());
    if (!consent.value())
        return MusicFault{MusicFault::consentWithheld, QStringLiteral("Not authorized to send Apple events to Music.")};
    return opened.value();
}

std::optional<StandInMusic::FileIdentity> StandInMusic::identityOf(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

Expected<MusicLibrary *, MusicFault> StandInMusic::library()
{
    // The connection is kept for the host's life, so that a strike costs one durable commit and
    // not an open, a check of the file and a checkpoint of the log at close. The file is still
    // the user's to move, replace or edit with the tool between orders: a file that is no longer
    // the one opened is let go, and the path opened afresh as on first use.
    if (m_library && identityOf(m_libraryPath) != m_identity)
        closeLibrary();
    if (!m_library) {
        auto opened = MusicLibrary::open(m_libraryPath, MusicLibrary::Opening::CreateIfMissing, m_timeoutMs);
        if (!opened)
            return faultOf(opened.error());
        m_library = std::move(opened.value());
        m_identity = identityOf(m_libraryPath);
        // Opening read the file, so its log and shared memory are there now, ours for its life.
        for (int i = 0; i < 2; ++i)
            m_sideIdentities[i] = identityOf(m_libraryPath + QLatin1String(sideSuffixes[i]));
        return m_library.get();
    }
    // Another program may have made it a file this version cannot use since the last order.
    auto ours = m_library->checkOurs();
    if (!ours)
        return dropOn(ours.error());
    return m_library.get();
}

void StandInMusic::closeLibrary()
{
    if (!m_library)
        return;
    const bool replaced = identityOf(m_libraryPath) != m_identity;
    if (replaced)
        m_library->closeWithoutCheckpoint();
    m_library.reset();
    m_identity.reset();
    if (replaced) {
        // Left at the path, our log would be read as the new file's by whoever opens it next.
        for (int i = 0; i < 2; ++i) {
            const QString side = m_libraryPath + QLatin1String(sideSuffixes[i]);
            if (m_sideIdentities[i] && identityOf(side) == m_sideIdentities[i])
                QFile::remove(side);
        }
    }
    m_sideIdentities[0].reset();
    m_sideIdentities[1].reset();
}

MusicFault StandInMusic::dropOn(const LibraryError &error)
{
    // Only a library held by another writer is worth keeping open; anything else is looked at
    // afresh by the next order, as a new opening would.
    if (error.kind != LibraryError::Kind::Busy && error.kind != LibraryError::Kind::NoSuchObject)
        closeLibrary();
    return faultOf(error);
}

MusicFault StandInMusic::faultOf(const LibraryError &error)
{
    if (error.kind == LibraryError::Kind::Busy)
        return {MusicFault::timedOut, musicError + QStringLiteral("AppleEvent timed out.")};
    return {MusicFault::generalError, musicError + error.message};
}
