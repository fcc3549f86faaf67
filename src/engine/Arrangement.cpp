#include "engine/Arrangement.h"

#include <QHash>
#include <vector>

// A Block may hold a million rows: every step below is one pass with one lookup per row, and the
// rows are rearranged where they lie (swapped, never copied), so a read never holds two rosters.

QList<CondemnedTrack> Arrangement::withoutDuplicates(QList<CondemnedTrack> tracks)
{
    FlatIndex rowIDs;
    return withoutDuplicates(std::move(tracks), rowIDs);
}

QList<CondemnedTrack> Arrangement::withoutDuplicates(QList<CondemnedTrack> tracks, FlatIndex &rowIDs)
{
    rowIDs.reset(tracks.size());
    int kept = 0;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const auto &id = tracks.at(i).persistentID;
        const auto holder = rowIDs.insert(FlatIndex::hashOf(id), kept,
                                          [&](int row) { return tracks.at(row).persistentID == id; });
        if (holder != kept)
            continue; // seen before: the first occurrence wins
        if (kept != i)
            tracks[kept] = std::move(tracks[i]);
        ++kept;
    }
    tracks.resize(kept);
    return tracks;
}

FlatIndex Arrangement::rowsByID(const QList<CondemnedTrack> &roster)
{
    FlatIndex rows;
    rows.reset(roster.size());
    for (int row = 0; row < roster.size(); ++row) {
        const auto &id = roster.at(row).persistentID;
        if (!id.isEmpty()) // later duplicates never replace the first
            rows.insert(FlatIndex::hashOf(id), row, [&](int at) { return roster.at(at).persistentID == id; });
    }
    return rows;
}

namespace {

constexpr int unplaced = -1;

// The warrant's distinct keys, each with the Block's rows that match it, in Block order.
struct SubjectKeys
{
    QHash<QString, int> slotOf;   // key → its slot
    std::vector<int> slotOfSubject; // each subject's slot, in the warrant's order
    std::vector<int> firstRow, lastRow;

    explicit SubjectKeys(const Warrant &under)
    {
        slotOf.reserve(under.subjects.size());
        slotOfSubject.reserve(size_t(under.subjects.size()));
        for (const auto &subject : under.subjects) {
            auto key = Warrant::key(subject.name, subject.artist);
            auto at = slotOf.constFind(key);
            if (at == slotOf.cend())
                at = slotOf.insert(std::move(key), int(slotOf.size())); // the first naming keeps its slot
            slotOfSubject.push_back(at.value());
        }
        firstRow.assign(size_t(slotOf.size()), unplaced);
        lastRow.assign(size_t(slotOf.size()), unplaced);
    }
};

// Where each row goes: the warrant's subjects first (their rows, or an absent entry appended
// after the Block's rows), then the rest in Block order, then the rows flagged in `duplicate`
// (when given), which the caller cuts off.
struct Placement
{
    std::vector<int> destination; // Block rows, then absent entries
    QList<int> absentSubjects;    // the subject of each absent entry
    QSet<QString> named;
    int namedRows = 0;
    int kept = 0; // rows before the duplicates
};

Placement place(const QList<CondemnedTrack> &block, const std::vector<char> *duplicate, const Warrant &under)
{
    const auto count = block.size();
    const auto skipped = [&](qsizetype i) { return duplicate && (*duplicate)[size_t(i)]; };
    Placement result;
    result.destination.assign(size_t(count), unplaced);
    int position = 0;
    if (!under.subjects.isEmpty()) {
        SubjectKeys keys(under);
        // Each row's key is wanted only long enough to find its subject, if any.
        std::vector<int> next;
        for (qsizetype i = 0; i < count; ++i) {
            if (skipped(i))
                continue;
            const auto slot = keys.slotOf.constFind(Warrant::key(block.at(i).name, block.at(i).artist));
            if (slot == keys.slotOf.cend())
                continue;
            if (next.empty())
                next.assign(size_t(count), unplaced);
            auto &last = keys.lastRow[size_t(slot.value())];
            (last == unplaced ? keys.firstRow[size_t(slot.value())] : next[size_t(last)]) = int(i);
            last = int(i);
        }
        std::vector<char> listed(keys.firstRow.size(), 0);
        for (qsizetype s = 0; s < under.subjects.size(); ++s) {
            const int slot = keys.slotOfSubject[size_t(s)];
            if (listed[size_t(slot)])
                continue; // named twice: listed once
            listed[size_t(slot)] = 1;
            const int first = keys.firstRow[size_t(slot)];
            if (first == unplaced) {
                result.absentSubjects.append(int(s));
                result.destination.push_back(position++);
                continue;
            }
            for (int row = first; row != unplaced; row = next[size_t(row)]) {
                result.named.insert(block.at(row).persistentID);
                result.destination[size_t(row)] = position++;
            }
        }
        result.namedRows = position;
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (result.destination[size_t(i)] == unplaced && !skipped(i))
            result.destination[size_t(i)] = position++;
    }
    result.kept = position;
    for (qsizetype i = 0; i < count; ++i) {
        if (skipped(i))
            result.destination[size_t(i)] = position++;
    }
    return result;
}

QString absentKey(int number, const WarrantSubject &subject)
{
    const auto key = Warrant::key(subject.name, subject.artist);
    const auto digits = QString::number(number);
    QString text;
    text.reserve(8 + digits.size() + key.size());
    text.append(QLatin1StringView("absent")).append(QChar(0x00B7)).append(digits).append(QChar(0x00B7)).append(key);
    return text;
}

// The rows put where the placement says, the absent entries made, the duplicates cut off. The
// warrant's section is gathered aside (it is small); the rest keep their order, so each of them
// can move straight to its place: those bound forwards in Block order, those bound backwards in
// reverse, and every place is free by the time its row arrives.
void rearrange(QList<CondemnedTrack> &rows, const Placement &placement, const Warrant &under)
{
    const auto count = rows.size();
    const auto &destination = placement.destination;
    const int named = placement.namedRows;
    const auto isRest = [&](qsizetype i) { return destination[size_t(i)] >= named && destination[size_t(i)] < placement.kept; };
    QList<CondemnedTrack> front(named);
    for (qsizetype a = 0; a < placement.absentSubjects.size(); ++a) {
        const auto &subject = under.subjects.at(placement.absentSubjects.at(a));
        auto &missing = front[destination[size_t(count + a)]];
        missing.name = subject.name;
        missing.artist = subject.artist;
        missing.absentKey = absentKey(int(a) + 1, subject);
    }
    for (qsizetype i = 0; i < count; ++i) {
        const int to = destination[size_t(i)];
        if (to < named)
            front[to] = std::move(rows[i]);
        else if (to >= placement.kept)
            rows[i] = CondemnedTrack(); // a duplicate, let go
    }
    if (placement.kept > count)
        rows.resize(placement.kept);
    for (qsizetype i = 0; i < count; ++i) {
        if (isRest(i) && destination[size_t(i)] < i)
            rows[destination[size_t(i)]] = std::move(rows[i]);
    }
    for (qsizetype i = count - 1; i >= 0; --i) {
        if (isRest(i) && destination[size_t(i)] > i)
            rows[destination[size_t(i)]] = std::move(rows[i]);
    }
    for (qsizetype k = 0; k < front.size(); ++k)
        rows[k] = std::move(front[k]);
    rows.resize(placement.kept);
}

} // namespace

Arrangement Arrangement::arrange(QList<CondemnedTrack> block, const Warrant &under)
{
    auto placement = place(block, nullptr, under);
    rearrange(block, placement, under);
    return Arrangement{std::move(block), std::move(placement.named), placement.namedRows};
}

ReadOutcome settleRead(QList<CondemnedTrack> tracks, const std::optional<Warrant> &standing, const EarlierChoices &earlier)
{
    ReadOutcome outcome;
    const auto count = tracks.size();

    // Duplicates are flagged, not moved out: the first of every persistent ID is the row.
    auto &rowIDs = outcome.rowIndex;
    rowIDs.reset(count);
    std::vector<char> duplicate(size_t(count), 0);
    bool duplicates = false;
    for (qsizetype i = 0; i < count; ++i) {
        const auto &id = tracks.at(i).persistentID;
        if (rowIDs.insert(FlatIndex::hashOf(id), int(i), [&](int row) { return tracks.at(row).persistentID == id; }) != int(i)) {
            duplicate[size_t(i)] = 1;
            duplicates = true;
        }
    }
    const bool keepMarks = standing ? earlier.rosterWarrant && earlier.rosterWarrant->issuedAt == standing->issuedAt
                                    : !earlier.rosterWarrant;

    // The earlier marks that still name a row, looked up before the rows move on.
    QSet<QString> kept;
    if (keepMarks) {
        for (const auto &id : earlier.marks) {
            if (rowIDs.find(FlatIndex::hashOf(id), [&](int row) { return tracks.at(row).persistentID == id; })
                != FlatIndex::none)
                kept.insert(id);
        }
    }

    static const Warrant noWarrant;
    const auto &under = standing ? *standing : noWarrant;
    auto placement = place(tracks, duplicates ? &duplicate : nullptr, under);
    rowIDs.remap(placement.destination);
    rearrange(tracks, placement, under);
    outcome.warrantNamedCount = placement.namedRows;
    auto &marked = outcome.marked;
    if (standing) {
        marked = std::move(placement.named);
        outcome.rosterWarrant = standing;
    } else {
        marked.reserve(tracks.size());
        for (const auto &row : tracks)
            marked.insert(row.persistentID);
    }
    outcome.roster = std::move(tracks);

    // The defaults, joined with the earlier marks, less what the user had unmarked.
    if (keepMarks) {
        marked.unite(kept);
        for (const auto &id : earlier.reprieved)
            marked.remove(id);
    }
    marked.remove(QString()); // a nameless row can never be marked
    return outcome;
}
