#include "music/standin/StandInHost.h"

#include "music/HandlerCall.h"
#include "music/MusicScripting.h"
#include "music/ScriptError.h"

#include <QFile>

#include <vector>

#include <sys/stat.h>

namespace {

const QString musicError = QStringLiteral("Music got an error: ");
// The write-ahead log and the shared-memory file SQLite keeps beside a library in WAL mode.
constexpr const char *sideSuffixes[2] = {"-wal", "-shm"};

ScriptErrorInfo info(int number, const QString &message)
{
    return ScriptErrorInfo::of(number, message);
}

} // namespace

StandInHost::StandInHost(QString libraryPath, int timeoutMs) : m_libraryPath(std::move(libraryPath)), m_timeoutMs(timeoutMs) {}

ScriptHostMaker StandInHost::choose(const QString &setting)
{
    const QString path = setting.isEmpty() ? MusicLibrary::standardPath() : setting;
    const int timeoutMs = MusicLibrary::defaultTimeoutMs();
    return [path, timeoutMs] { return std::make_unique<StandInHost>(path, timeoutMs); };
}

StandInHost::~StandInHost()
{
    closeLibrary();
}

std::optional<ScriptErrorInfo> StandInHost::compile(const QString &source)
{
    // The stand-in understands one script only: the office's own, to the byte.
    if (source != MusicScripting::scriptSource()) {
        m_compiled = false;
        return info(syntaxError, QStringLiteral("The stand-in Music compiles only the Axwright’s own script."));
    }
    m_compiled = true;
    return std::nullopt;
}

Expected<Descriptor, ScriptErrorInfo> StandInHost::execute(const AppleEvent &event)
{
    if (!m_compiled)
        return info(generalError, QStringLiteral("The script has not been compiled."));
    const auto call = HandlerCall::of(event);
    if (!call)
        return call.error();
    const bool isReadBlock = call->handler == HandlerCall::Handler::ReadBlock;

    auto opened = library();
    if (!opened)
        return opened.error();
    MusicLibrary &music = *opened.value();
    // Automation consent bars every event, whatever it asks; it is read for each one, since the
    // tool may withhold it between two.
    auto consent = music.consentGranted();
    if (!consent)
        return dropOn(consent.error());
    if (!consent.value())
        return info(ScriptError::eventNotPermitted, QStringLiteral("Not authorized to send Apple events to Music."));
    return isReadBlock ? readBlock(music) : strike(music, call->arguments);
}

std::optional<StandInHost::FileIdentity> StandInHost::identityOf(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

Expected<MusicLibrary *, ScriptErrorInfo> StandInHost::library()
{
    // The connection is kept for the host's life, so that a strike costs one durable commit and
    // not an open, a check of the file and a checkpoint of the log at close. The file is still
    // the user's to move, replace or edit with the tool between events: a file that is no longer
    // the one opened is let go, and the path opened afresh as on first use.
    if (m_library && identityOf(m_libraryPath) != m_identity)
        closeLibrary();
    if (!m_library) {
        auto opened = MusicLibrary::open(m_libraryPath, MusicLibrary::Opening::CreateIfMissing, m_timeoutMs);
        if (!opened)
            return refusal(opened.error());
        m_library = std::move(opened.value());
        m_identity = identityOf(m_libraryPath);
        // Opening read the file, so its log and shared memory are there now, ours for its life.
        for (int i = 0; i < 2; ++i)
            m_sideIdentities[i] = identityOf(m_libraryPath + QLatin1String(sideSuffixes[i]));
        return m_library.get();
    }
    // Another program may have made it a file this version cannot use since the last event.
    auto ours = m_library->checkOurs();
    if (!ours)
        return dropOn(ours.error());
    return m_library.get();
}

void StandInHost::closeLibrary()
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

ScriptErrorInfo StandInHost::dropOn(const LibraryError &error)
{
    // Only a library held by another writer is worth keeping open; anything else is looked at
    // afresh by the next event, as a new opening would.
    if (error.kind != LibraryError::Kind::Busy && error.kind != LibraryError::Kind::NoSuchObject)
        closeLibrary();
    return refusal(error);
}

Expected<Descriptor, ScriptErrorInfo> StandInHost::readBlock(MusicLibrary &library)
{
    QList<Descriptor> columns[6];
    const auto textOrMissing = [](std::optional<QString> &&text) {
        return text ? Descriptor::text(std::move(*text)) : Descriptor::missingValue();
    };
    const auto reserve = [&columns](qint64 bound) {
        // A Block thinned out by many removals may bound its items loosely: then grow as they come.
        if (bound > 4'000'000)
            return;
        for (QList<Descriptor> &column : columns)
            column.reserve(bound);
    };
    // Lengths repeat across a library: each time text under a day is made once and shared.
    std::vector<QString> times;
    const auto timeOf = [&times](const std::optional<double> &duration) {
        if (!duration)
            return Descriptor::missingValue();
        const qint64 seconds = LibraryTrack::wholeSeconds(*duration);
        if (seconds >= 86400)
            return Descriptor::text(LibraryTrack::timeTextOfWholeSeconds(seconds));
        if (size_t(seconds) >= times.size())
            times.resize(size_t(seconds) + 1);
        QString &known = times[size_t(seconds)];
        if (known.isNull())
            known = LibraryTrack::timeTextOfWholeSeconds(seconds);
        return Descriptor::text(known);
    };
    auto visited = library.visitBlock(
        [&](LibraryTrack &&track) {
            columns[0].emplaceBack(Descriptor::text(std::move(track.persistentID)));
            columns[1].emplaceBack(textOrMissing(std::move(track.name)));
            columns[2].emplaceBack(textOrMissing(std::move(track.artist)));
            columns[3].emplaceBack(textOrMissing(std::move(track.album)));
            columns[4].emplaceBack(Descriptor::integer(track.year.value_or(0)));
            columns[5].emplaceBack(timeOf(track.duration));
        },
        reserve);
    if (!visited) {
        if (visited.error().kind == LibraryError::Kind::NoSuchObject)
            return info(ScriptError::noSuchObject,
                        musicError + QStringLiteral("Can’t get user playlist whose name = \"The Block\"."));
        return dropOn(visited.error());
    }
    QList<Descriptor> result;
    result.reserve(6);
    for (QList<Descriptor> &column : columns)
        result.emplaceBack(Descriptor::list(std::move(column)));
    return Descriptor::list(std::move(result));
}

Expected<Descriptor, ScriptErrorInfo> StandInHost::strike(MusicLibrary &library, const Descriptor &arguments)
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

    auto verdict = library.strike(*persistentID, *expectedName, *expectedArtist);
    if (!verdict) {
        if (verdict.error().kind == LibraryError::Kind::NoSuchObject)
            return info(ScriptError::noSuchObject,
                        musicError
                            + QStringLiteral("Can’t get track of library playlist 1 whose persistent ID = \"%1\".")
                                  .arg(*persistentID));
        return dropOn(verdict.error());
    }
    return Descriptor::text(verdict.value() == MusicLibrary::Verdict::Struck ? QStringLiteral("STRUCK")
                                                                              : QStringLiteral("MISMATCH"));
}

ScriptErrorInfo StandInHost::refusal(const LibraryError &error) const
{
    if (error.kind == LibraryError::Kind::Busy)
        return info(ScriptError::timedOut, musicError + QStringLiteral("AppleEvent timed out."));
    return info(generalError, musicError + error.message);
}
