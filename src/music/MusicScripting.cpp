/*
 * Calls the two handlers of one fixed AppleScript and turns the answers into track records and
 * strike outcomes. The script is compiled once, when the bridge is created, and both operations
 * then build a subroutine event through the same private call, so they share one host and one way
 * of converting errors. A read gets back six parallel lists, checks their shape before using a
 * row, and then consumes them stretch by stretch. A strike sends three texts and judges the single
 * word that comes back.
 */
#include "music/MusicScripting.h"

#include "music/AppleEvent.h"
#include "music/Descriptor.h"
#include "music/MusicLog.h"
#include "music/ScriptHost.h"

#include <algorithm>

namespace {

const QString refusedMessage = QStringLiteral("Music refused the order.");
const QString shiftedMessage = QStringLiteral("The Block shifted while it was being read.");
const QString untitledName = QStringLiteral("Untitled subject");

// The contract with Music, used byte for byte: LF line ends, none after the last line,
// four blanks per level, three lines continued with " ¬".
constexpr char scriptText[] =
    "on readblock()\n"
    "    tell application \"Music\"\n"
    "        set p to first user playlist whose name is \"The Block\"\n"
    "        return {persistent ID of every track of p, \u00AC\n"
    "            name of every track of p, artist of every track of p, \u00AC\n"
    "            album of every track of p, year of every track of p, \u00AC\n"
    "            time of every track of p}\n"
    "    end tell\n"
    "end readblock\n"
    "\n"
    "on strike(pid, expectedname, expectedartist)\n"
    "    tell application \"Music\"\n"
    "        set t to first track of library playlist 1 whose persistent ID is pid\n"
    "        if (name of t is not expectedname) or (artist of t is not expectedartist) then\n"
    "            return \"MISMATCH\"\n"
    "        end if\n"
    "        delete t\n"
    "        return \"STRUCK\"\n"
    "    end tell\n"
    "end strike";

// Either entry may be absent or of the wrong kind: the number then becomes 0, which equals none of
// the named error codes, and the message becomes the stock refusal.
ScriptError errorFrom(const ScriptErrorInfo &info)
{
    ScriptError error;
    const auto number = info.number ? info.number->int32Value() : std::nullopt;
    error.number = number.value_or(0);
    const auto message = info.message ? info.message->textValue() : std::nullopt;
    error.message = message.value_or(refusedMessage);
    return error;
}

// AppleScript's missing value counts as absent, just like a null item.
bool isPresent(const Descriptor *item)
{
    return item && !item->isMissingValue();
}

// The answer is the bridge's own to consume: its texts are moved into the tracks, not copied.
QString takeTextOr(Descriptor *item, const QString &fallback)
{
    // The fallback replaces an absent item or one that is no text; an empty text is kept as it is.
    if (!item)
        return fallback;
    return item->takeTextValue().value_or(fallback);
}

} // namespace

QString MusicScripting::scriptSource()
{
    // The array's size counts the closing NUL, which must not become part of the script.
    return QString::fromUtf8(scriptText, qsizetype(sizeof scriptText) - 1);
}

std::unique_ptr<MusicScripting> MusicScripting::create(std::unique_ptr<ScriptHost> host)
{
    if (!host)
        return nullptr;
    // A value here means failure; an empty optional means the script compiled.
    if (const auto failure = host->compile(scriptSource())) {
        const auto error = errorFrom(*failure);
        qCWarning(lcMusic, "The script did not compile, error %d: %s", error.number, qUtf8Printable(error.message));
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<MusicScripting>(new MusicScripting(std::move(host)));
}

MusicScripting::MusicScripting(std::unique_ptr<ScriptHost> host) : m_host(std::move(host)) {}

// Defined here because the header only forward-declares ScriptHost, and deleting it needs the
// complete type.
MusicScripting::~MusicScripting() = default;

Expected<Descriptor, ScriptError> MusicScripting::call(const QString &handler, const QList<Descriptor> &arguments)
{
    AppleEvent event(AECode::appleScriptSuite, AECode::subroutineEvent, AppleEvent::Target::currentProcess(),
                     AppleEvent::autoGenerateReturnID, AppleEvent::anyTransactionID);
    event.setParameter(AECode::subroutineName, Descriptor::text(handler));
    // Arguments travel as one list in the handler's parameter order: for a strike, ID, name and
    // artist at positions 1, 2 and 3. A handler without parameters still gets a list, an empty
    // one.
    Descriptor list = Descriptor::list();
    int position = 1;
    for (const Descriptor &argument : arguments)
        list.insert(argument, position++);
    event.setParameter(AECode::directObject, list);

    auto answer = m_host->execute(event);
    if (!answer)
        return errorFrom(answer.error());
    return std::move(answer.value());
}

Expected<QList<CondemnedTrack>, ScriptError> MusicScripting::readBlock()
{
    auto answer = call(QStringLiteral("readblock"), {});
    if (!answer)
        return answer.error();
    Descriptor &result = answer.value();

    Descriptor *ids = result.item(1);
    // An answer that is no list has an item count of 0 and ends here too. Six items with a missing
    // first one read as an empty Block without a warning.
    if (result.itemCount() != 6 || !isPresent(ids)) {
        if (result.itemCount() != 6)
            qCWarning(lcMusic, "Music answered readblock with %d items, not six lists; the Block reads as empty.",
                      result.itemCount());
        return QList<CondemnedTrack>{};
    }

    // Lists of unequal length would pair one track's ID with another's name: refuse them whole.
    const int count = ids->itemCount();
    Descriptor *columns[6] = {ids};
    // With 3 IDs and 2 names the read ends in blockShifted before any text has been moved out.
    for (int column = 2; column <= 6; ++column) {
        columns[column - 1] = result.item(column);
        if (!isPresent(columns[column - 1]) || columns[column - 1]->itemCount() != count)
            return ScriptError{ScriptError::blockShifted, shiftedMessage};
    }

    QList<CondemnedTrack> tracks;
    tracks.reserve(count);
    // Read a stretch at a time, each list giving back what it held of a stretch once read: the
    // answer's descriptors and the tracks made of them then never stand whole side by side.
    constexpr int stretch = 4096;
    // A count of 10,000 is read as 4096, 4096 and 1808 rows.
    for (int read = 0; read < count; read += stretch) {
        const int rows = std::min(stretch, count - read);
        for (int i = 1; i <= rows; ++i) {
            Descriptor *idItem = ids->item(i);
            auto persistentID = idItem ? idItem->takeTextValue() : std::nullopt;
            // Skipping a row without a usable ID keeps the columns aligned, since each is read by
            // the same position i.
            if (!persistentID || persistentID->isEmpty())
                continue;
            // Filled where it stands in the list: a roster of 100,000 is not moved twice.
            CondemnedTrack &track = tracks.emplaceBack();
            track.persistentID = std::move(*persistentID);
            track.name = takeTextOr(columns[1]->item(i), untitledName);
            track.artist = takeTextOr(columns[2]->item(i), QString());
            track.album = takeTextOr(columns[3]->item(i), QString());
            const Descriptor *yearItem = columns[4]->item(i);
            track.year = yearItem ? yearItem->int32Value().value_or(0) : 0;
            track.time = takeTextOr(columns[5]->item(i), QString());
            track.strikeState = CondemnedTrack::StrikeState::pending();
        }
        // All six lists must shrink by the same number, skipped rows included: the next stretch
        // counts from position 1 again.
        for (Descriptor *column : columns)
            column->removeLeading(rows);
    }
    return tracks;
}

Expected<MusicScripting::StrikeOutcome, ScriptError> MusicScripting::strike(const CondemnedTrack &track)
{
    auto answer = call(QStringLiteral("strike"), {Descriptor::text(track.persistentID), Descriptor::text(track.name),
                                                  Descriptor::text(track.artist)});
    if (!answer) {
        // A track that no longer exists is an outcome of the strike, not a failure.
        if (answer.error().number == ScriptError::noSuchObject)
            return StrikeOutcome::AlreadyGone;
        return answer.error();
    }
    const auto said = answer.value().textValue();
    if (said == QStringLiteral("STRUCK"))
        return StrikeOutcome::Struck;
    // Only an exact STRUCK counts as struck. An unknown word or an answer without text is logged
    // and falls through to Mismatch.
    if (said != QStringLiteral("MISMATCH"))
        qCWarning(lcMusic, "Music answered a strike with neither STRUCK nor MISMATCH; the sentence is stayed.");
    return StrikeOutcome::Mismatch;
}
