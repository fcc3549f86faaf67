// Music's answers as the bridge reads them: the result of readblock (a tree of lists, texts,
// integers, missing values and values of other kinds), the result of strike, and the error
// information of a failed event. Each answer is checked against a plain reading of the rules.
#include "records/CondemnedTrack.h"
#include "music/AppleEvent.h"
#include "music/Descriptor.h"
#include "music/MusicScripting.h"
#include "music/ScriptError.h"
#include "music/ScriptErrorInfo.h"
#include "music/ScriptHost.h"

#include <QList>
#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// Bounds treeFrom's recursion: starting from depth 0, lists can nest at depths 0 to 5, and
// whatever stands at depth 6 is a leaf.
constexpr int maxDepth = 6;
constexpr int maxItems = 600;

// The abort is what makes the fuzzer report the input as a crash and keep it; the message on
// stderr names the broken rule.
[[noreturn]] void impossible(const char *what)
{
    std::fprintf(stderr, "impossible: %s\n", what);
    std::abort();
}

// Unlike assert, this still checks in a build with NDEBUG.
void check(bool holds, const char *what)
{
    if (!holds)
        impossible(what);
}

// Texts as Music might hand them over: valid UTF-8, or UTF-16 with lone surrogates and nulls.
QString textFrom(FuzzedDataProvider &bytes)
{
    // fromUtf8 replaces invalid sequences, so this branch gives well-formed text from any bytes;
    // the other branch appends raw 16-bit units unchecked.
    if (bytes.ConsumeBool()) {
        const auto raw = bytes.ConsumeRandomLengthString(64);
        return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    }
    const auto count = bytes.ConsumeIntegralInRange<int>(0, 24);
    QString text;
    for (int i = 0; i < count && bytes.remaining_bytes() > 0; ++i)
        text.append(QChar(bytes.ConsumeIntegral<char16_t>()));
    return text;
}

// One value that is not a list.
Descriptor leafFrom(FuzzedDataProvider &bytes)
{
    // Both 4 and 5 fall to the default, so ordinary text is the likeliest leaf. A provider that
    // has run dry returns the low end of a range, so a leaf drawn from no bytes is a missing
    // value.
    switch (bytes.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: return Descriptor::missingValue();
    case 1: return Descriptor::integer(bytes.ConsumeIntegral<qint32>());
    case 2: return Descriptor::other(bytes.ConsumeIntegral<quint32>());
    case 3: return Descriptor::text(QString());
    default: return Descriptor::text(textFrom(bytes));
    }
}

Descriptor treeFrom(FuzzedDataProvider &bytes, int depth)
{
    // About one draw in four opens a list. The depth and the remaining bytes are tested first, so
    // recursion ends whatever the input holds.
    if (depth >= maxDepth || bytes.remaining_bytes() == 0 || bytes.ConsumeIntegralInRange<int>(0, 3) != 0)
        return leafFrom(bytes);
    Descriptor list = Descriptor::list();
    const auto count = bytes.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < count && bytes.remaining_bytes() > 0; ++i)
        list.append(treeFrom(bytes, depth + 1));
    return list;
}

// An answer shaped like readblock's: six columns of about n items, each item of any kind, so
// that the fuzzer spends its time near the rules rather than on trees the bridge dismisses at once.
Descriptor blockFrom(FuzzedDataProvider &bytes)
{
    // About eight times in nine there are the six columns the bridge expects; otherwise the count
    // is drawn from 0 to 7, which may still come out as 6.
    const auto columns = bytes.ConsumeIntegralInRange<int>(0, 8) == 0 ? bytes.ConsumeIntegralInRange<int>(0, 7) : 6;
    const auto rows = bytes.ConsumeIntegralInRange<int>(0, maxItems);
    Descriptor result = Descriptor::list();
    for (int column = 1; column <= columns; ++column) {
        // About one column in sixteen. A column begun after the bytes have run out also lands
        // here, because the draw then returns 0, and it becomes a missing value.
        if (bytes.ConsumeIntegralInRange<int>(0, 15) == 0) {
            result.append(treeFrom(bytes, 1)); // a column that is no list, or the wrong list
            continue;
        }
        int count = rows;
        // About one column in eight draws its own length, which leads to the unequal lists that
        // checkRead expects to be refused.
        if (bytes.ConsumeIntegralInRange<int>(0, 7) == 0)
            count = bytes.ConsumeIntegralInRange<int>(0, maxItems);
        Descriptor items = Descriptor::list();
        items.reserve(count);
        for (int i = 0; i < count; ++i) {
            if (bytes.remaining_bytes() == 0) {
                // Out of bytes: fill with the kind the column usually holds.
                items.append(column == 5 ? Descriptor::integer(i) : Descriptor::text(QString::number(i)));
                continue;
            }
            // Of ten values, 0 gives a tree, 1 and 2 give a leaf of any kind, and 3 to 9 give the
            // column's usual kind: an integer for column 5, text for the others. The tree starts
            // at depth 2 because it already lies inside two lists.
            const auto kind = bytes.ConsumeIntegralInRange<int>(0, 9);
            if (kind == 0)
                items.append(treeFrom(bytes, 2));
            else if (kind <= 2)
                items.append(leafFrom(bytes));
            else if (column == 5)
                items.append(Descriptor::integer(bytes.ConsumeIntegral<qint32>()));
            else
                items.append(Descriptor::text(textFrom(bytes)));
        }
        result.append(std::move(items));
    }
    return result;
}

// No value at all is a case of its own, apart from a value of the wrong kind; expectedError has to
// cover both.
std::optional<Descriptor> optionalLeafFrom(FuzzedDataProvider &bytes)
{
    if (bytes.ConsumeIntegralInRange<int>(0, 3) == 0)
        return std::nullopt;
    return bytes.ConsumeBool() ? leafFrom(bytes) : treeFrom(bytes, 0);
}

ScriptErrorInfo errorFrom(FuzzedDataProvider &bytes)
{
    ScriptErrorInfo info;
    info.number = optionalLeafFrom(bytes);
    info.message = optionalLeafFrom(bytes);
    return info;
}

// Hands back one prepared answer and keeps the event it was sent.
class FakeHost final : public ScriptHost
{
public:
    std::optional<ScriptErrorInfo> compile(const QString &) override { return std::nullopt; }
    Expected<Descriptor, ScriptErrorInfo> execute(const AppleEvent &event) override
    {
        // The event is stored before either return, so checkEvent can examine it after a failed
        // call too.
        sent = event;
        if (error)
            return *error;
        return answer;
    }

    // A fuzz function sets either the answer or the error before it calls the bridge; when an
    // error is set, it wins. The sent event stays empty until execute runs.
    Descriptor answer;
    std::optional<ScriptErrorInfo> error;
    std::optional<AppleEvent> sent;
};

// The error the bridge must make of the error information.
ScriptError expectedError(const ScriptErrorInfo &info)
{
    ScriptError error;
    // The number and the message fall back separately: a number that is absent or gives no integer
    // becomes 0, and a message that is absent or gives no text becomes the fixed sentence. A bad
    // number therefore does not cost a good message.
    error.number = info.number ? info.number->int32Value().value_or(0) : 0;
    error.message = (info.message ? info.message->textValue() : std::nullopt).value_or(QStringLiteral("Music refused the order."));
    return error;
}

void checkEvent(const std::optional<AppleEvent> &sent, const QString &handler, int arguments)
{
    // Must come first, since the checks below dereference the event and rely on check not
    // returning when it fails.
    check(sent.has_value(), "no event was sent");
    check(sent->eventClass() == AECode::appleScriptSuite && sent->eventID() == AECode::subroutineEvent,
          "the event is not a subroutine call");
    check(sent->target().isCurrentProcess(), "the event leaves this process");
    check(sent->returnID() == AppleEvent::autoGenerateReturnID && sent->transactionID() == AppleEvent::anyTransactionID,
          "the event's return or transaction ID");
    const Descriptor *name = sent->parameter(AECode::subroutineName);
    check(name && name->textValue() == handler, "the handler's name");
    // The list is required even for readblock, which passes no arguments: it must then be present
    // and empty.
    const Descriptor *list = sent->parameter(AECode::directObject);
    check(list && list->isList() && list->itemCount() == arguments, "the argument list");
}

// The rules of reading readblock's answer, written out plainly, item by item.
void checkRead(const Descriptor &answer, const Expected<QList<CondemnedTrack>, ScriptError> &read)
{
    // Items count from 1. The columns are persistent IDs, names, artists, albums, years and times,
    // in that order. A wrong number of columns or a missing ID column must read as an empty
    // success, not as an error.
    const Descriptor *ids = answer.item(1);
    if (answer.itemCount() != 6 || !ids || ids->isMissingValue()) {
        check(read.hasValue() && read.value().isEmpty(), "a malformed answer did not read as an empty Block");
        return;
    }
    // The ID column sets the length for the other five. With 3 IDs and 2 names the whole read must
    // be refused with blockShifted, not cut to 2 tracks. Passing this loop is also what lets the
    // row checks below dereference item(i) in each column.
    const int n = ids->itemCount();
    for (int column = 2; column <= 6; ++column) {
        const Descriptor *items = answer.item(column);
        if (!items || items->isMissingValue() || items->itemCount() != n) {
            check(!read.hasValue() && read.error().number == ScriptError::blockShifted
                      && read.error().message == QStringLiteral("The Block shifted while it was being read."),
                  "lists of unequal length were not refused");
            return;
        }
    }
    check(read.hasValue(), "a well-formed answer was refused");
    const auto &tracks = read.value();
    check(tracks.size() <= n, "more tracks than persistent IDs");
    // Counts the tracks matched so far, apart from the row number, because rows without an ID
    // yield no track. For IDs A, empty, B, row 3 is compared with the track at index 1, and next
    // ends at 2.
    qsizetype next = 0;
    for (int i = 1; i <= n; ++i) {
        const auto id = ids->item(i)->textValue();
        if (!id || id->isEmpty())
            continue;
        check(next < tracks.size(), "a track with a persistent ID was left out");
        const CondemnedTrack &track = tracks.at(next++);
        check(!track.persistentID.isEmpty(), "a track without a persistent ID");
        check(track.persistentID == *id, "a persistent ID out of place");
        // The fallback applies only where textValue gives nothing; a name that is an empty text
        // must stay empty and not become the untitled one.
        const auto textAt = [&](int column, const QString &fallback) {
            return answer.item(column)->item(i)->textValue().value_or(fallback);
        };
        check(track.name == textAt(2, QStringLiteral("Untitled subject")), "the name");
        check(track.artist == textAt(3, QString()), "the artist");
        check(track.album == textAt(4, QString()), "the album");
        check(track.year == answer.item(5)->item(i)->int32Value().value_or(0), "the year");
        check(track.time == textAt(6, QString()), "the time");
        check(track.absentKey.isEmpty() && track.strikeState == CondemnedTrack::StrikeState::pending(),
              "a track read from Music that is not a plain pending track");
        check(track.id() == track.persistentID, "the identity of a track read from Music");
    }
    check(next == tracks.size(), "tracks nobody sent");
}

void fuzzReadBlock(FuzzedDataProvider &bytes)
{
    auto host = std::make_unique<FakeHost>();
    // Ownership moves into the bridge below, so this plain pointer is the way back to the recorded
    // event. It is used only while the bridge is alive.
    FakeHost *fake = host.get();
    // About one run in ten fails with an error. Of the rest, one in five answers with an arbitrary
    // tree and the others with a near-valid block.
    if (bytes.ConsumeIntegralInRange<int>(0, 9) == 0)
        fake->error = errorFrom(bytes);
    else
        fake->answer = bytes.ConsumeIntegralInRange<int>(0, 4) == 0 ? treeFrom(bytes, 0) : blockFrom(bytes);
    const Descriptor answer = fake->answer; // the bridge may take the texts out of what it is given

    auto bridge = MusicScripting::create(std::move(host));
    check(bridge != nullptr, "a host that compiles gave no bridge");
    const auto read = bridge->readBlock();
    checkEvent(fake->sent, QStringLiteral("readblock"), 0);
    if (fake->error) {
        const auto expected = expectedError(*fake->error);
        check(!read.hasValue() && read.error().number == expected.number && read.error().message == expected.message,
              "the error information of a failed read");
        return;
    }
    checkRead(answer, read);
}

void fuzzStrike(FuzzedDataProvider &bytes)
{
    CondemnedTrack track;
    track.persistentID = textFrom(bytes);
    track.name = textFrom(bytes);
    track.artist = textFrom(bytes);
    // The album is filled in too, although the strike is expected to send only the ID, the name
    // and the artist.
    track.album = textFrom(bytes);

    auto host = std::make_unique<FakeHost>();
    FakeHost *fake = host.get();
    if (bytes.ConsumeBool()) {
        fake->error = errorFrom(bytes);
        // Random 32-bit numbers would hardly ever hit -1728, the one number that changes the
        // outcome, so about a quarter of the errors take theirs from this short list.
        if (bytes.ConsumeIntegralInRange<int>(0, 3) == 0)
            fake->error->number = Descriptor::integer(bytes.PickValueInArray({-1728, -1743, -1712, 0}));
    } else if (bytes.ConsumeIntegralInRange<int>(0, 3) == 0) {
        // The near misses, in lower case or with a trailing space, must count as a mismatch: only
        // the exact text STRUCK is a success.
        fake->answer = Descriptor::text(bytes.PickValueInArray({"STRUCK", "MISMATCH", "struck", "STRUCK ", ""}));
    } else {
        fake->answer = treeFrom(bytes, 0);
    }

    auto bridge = MusicScripting::create(std::move(host));
    check(bridge != nullptr, "a host that compiles gave no bridge");
    const auto outcome = bridge->strike(track);
    checkEvent(fake->sent, QStringLiteral("strike"), 3);
    const Descriptor *arguments = fake->sent->parameter(AECode::directObject);
    // checkEvent has already established that the list exists and holds three items, so these can
    // be dereferenced.
    check(arguments->item(1)->textValue() == track.persistentID && arguments->item(2)->textValue() == track.name
              && arguments->item(3)->textValue() == track.artist,
          "the strike's arguments");

    if (fake->error) {
        const auto expected = expectedError(*fake->error);
        // The one error that must come back as a value: -1728 gives AlreadyGone, while -1743, for
        // example, must come back as an error with its number and message intact.
        if (expected.number == ScriptError::noSuchObject) {
            check(outcome.hasValue() && outcome.value() == MusicScripting::StrikeOutcome::AlreadyGone,
                  "-1728 is not already gone");
        } else {
            check(!outcome.hasValue() && outcome.error().number == expected.number
                      && outcome.error().message == expected.message,
                  "the error of a refused strike");
        }
        return;
    }
    check(outcome.hasValue(), "an answered strike gave an error");
    // An answer that gives no text compares unequal here, so lists, integers and missing values
    // all count as Mismatch and never as an error.
    const bool struck = fake->answer.textValue() == QStringLiteral("STRUCK");
    check(outcome.value()
              == (struck ? MusicScripting::StrikeOutcome::Struck : MusicScripting::StrikeOutcome::Mismatch),
          "the verdict of an answered strike");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider bytes(data, size);
    // About a quarter of the inputs go to strike. Empty input does as well: each draw returns its
    // lowest value, so the track's texts are empty, the host answers STRUCK and the outcome must
    // be Struck.
    if (bytes.ConsumeIntegralInRange<int>(0, 3) == 0)
        fuzzStrike(bytes);
    else
        fuzzReadBlock(bytes);
    return 0;
}
