#include "music/standin/StandInHost.h"

#include "music/MusicScripting.h"
#include "music/ScriptError.h"

#include <vector>

namespace {

const QString musicError = QStringLiteral("Music got an error: ");

ScriptErrorInfo info(int number, const QString &message)
{
    return ScriptErrorInfo::of(number, message);
}

} // namespace

StandInHost::StandInHost(QString libraryPath, int timeoutMs) : m_libraryPath(std::move(libraryPath)), m_timeoutMs(timeoutMs) {}

StandInHost::~StandInHost() = default;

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
    const Descriptor *nameParameter = event.parameter(AECode::subroutineName);
    const auto handler = nameParameter ? nameParameter->textValue() : std::nullopt;
    if (event.eventClass() != AECode::appleScriptSuite || event.eventID() != AECode::subroutineEvent || !handler
        || !event.target().isCurrentProcess())
        return info(eventNotHandled, QStringLiteral("The script doesn’t understand the «event %1%2» message.")
                                         .arg(fourCharText(event.eventClass()), fourCharText(event.eventID())));

    const Descriptor *given = event.parameter(AECode::directObject);
    const Descriptor arguments = given && given->isList() ? *given : Descriptor::list();
    const bool isReadBlock = handler->compare(QStringLiteral("readblock"), Qt::CaseInsensitive) == 0;
    const bool isStrike = handler->compare(QStringLiteral("strike"), Qt::CaseInsensitive) == 0;
    if (!isReadBlock && !isStrike)
        return info(eventNotHandled, QStringLiteral("The script doesn’t understand the “%1” message.").arg(*handler));
    const int expected = isReadBlock ? 0 : 3;
    if (arguments.itemCount() != expected)
        return info(wrongParameterCount, QStringLiteral("%1 takes %2 parameters, not %3.")
                                             .arg(*handler)
                                             .arg(expected)
                                             .arg(arguments.itemCount()));

    auto opened = library();
    if (!opened)
        return opened.error();
    MusicLibrary &music = *opened.value();
    // Automation consent bars every event, whatever it asks.
    auto consent = music.consentGranted();
    if (!consent)
        return refusal(consent.error());
    if (!consent.value())
        return info(ScriptError::eventNotPermitted, QStringLiteral("Not authorized to send Apple events to Music."));
    return isReadBlock ? readBlock(music) : strike(music, arguments);
}

Expected<std::unique_ptr<MusicLibrary>, ScriptErrorInfo> StandInHost::library()
{
    // Opened for each event and closed after it, so that between events no connection, lock or
    // write-ahead log of ours is left beside a file the user may move, replace or edit with the tool.
    auto opened = MusicLibrary::open(m_libraryPath, MusicLibrary::Opening::CreateIfMissing, m_timeoutMs);
    if (!opened)
        return refusal(opened.error());
    return std::move(opened.value());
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
        return refusal(visited.error());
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
        return refusal(verdict.error());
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
