#include "engine/Arrangement.h"

#include <utility>
#include <vector>

// Every step below is one pass with one lookup per row, and the rows are moved to their places
// where they lie, so a read of a long Block never holds two rosters.

namespace {

constexpr int unplaced = -1;

// Puts `row` under `id` unless a row holds it already; says whether it did.
bool holdFirst(RowIndex &index, const QString &id, int row)
{
    const auto before = index.size();
    int &held = index[id];
    if (index.size() == before)
        return false;
    held = row;
    return true;
}

// The first row of every persistent ID by that ID; the rows after it that repeat it are flagged.
// Empty when there are none.
std::vector<char> flagDuplicates(const QList<CondemnedTrack> &rows, RowIndex &rowIDs)
{
    rowIDs.reserve(rows.size());
    std::vector<char> duplicate;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (holdFirst(rowIDs, rows.at(i).persistentID, int(i)))
            continue;
        if (duplicate.empty())
            duplicate.assign(size_t(rows.size()), 0);
        duplicate[size_t(i)] = 1;
    }
    return duplicate;
}

// `key` is the subject's matching key.
QString absentKey(int number, QStringView key)
{
    const auto digits = QString::number(number);
    QString text;
    text.reserve(8 + digits.size() + key.size());
    text.append(QLatin1StringView("absent")).append(QChar(0x00B7)).append(digits).append(QChar(0x00B7)).append(key);
    return text;
}

// Where each row goes: the warrant's subjects first (their rows, or an absent entry), then the rest
// in Block order, then the duplicates, which are cut off.
struct Placement
{
    std::vector<int> destination; // by row of the Block
    QList<CondemnedTrack> front;  // the warrant's section: its absent entries made, its rows to come
    QSet<QString> named;
    int namedRows = 0;
    int kept = 0; // rows before the duplicates
};

// Matches the rows against the warrant, and makes an absent entry for each subject no row answers.
// `duplicate` flags the rows to cut off, or is empty.
Placement place(const QList<CondemnedTrack> &rows, const std::vector<char> &duplicate, const Warrant &under)
{
    const auto count = rows.size();
    const auto skipped = [&](qsizetype i) { return !duplicate.empty() && duplicate[size_t(i)]; };
    Placement result;
    result.destination.assign(size_t(count), unplaced);
    int position = 0;
    if (!under.subjects.isEmpty()) {
        // The warrant's distinct keys in the order first named, each with the subject that named it
        // first and, below, the rows that match it in Block order.
        struct Group
        {
            QString key;
            qsizetype subject = 0;
            QList<int> rows;
        };
        std::vector<Group> groups;
        groups.reserve(size_t(under.subjects.size()));
        QHash<QString, int> groupOf;
        groupOf.reserve(under.subjects.size());
        for (qsizetype s = 0; s < under.subjects.size(); ++s) {
            auto key = Warrant::key(under.subjects.at(s).name, under.subjects.at(s).artist);
            if (holdFirst(groupOf, key, int(groups.size())))
                groups.push_back(Group{std::move(key), s, {}});
        }
        QString key; // one buffer serves every row's key
        for (qsizetype i = 0; i < count; ++i) {
            if (skipped(i))
                continue;
            Warrant::keyInto(key, rows.at(i).name, rows.at(i).artist);
            const auto group = groupOf.constFind(key);
            if (group == groupOf.cend())
                continue;
            groups[size_t(*group)].rows.append(int(i));
        }
        std::vector<std::pair<int, const Group *>> absent; // by position
        for (const auto &group : groups) {
            if (group.rows.isEmpty()) {
                absent.emplace_back(position++, &group);
                continue;
            }
            for (const int row : group.rows) {
                result.named.insert(rows.at(row).persistentID);
                result.destination[size_t(row)] = position++;
            }
        }
        result.namedRows = position;
        result.front.resize(position);
        for (qsizetype a = 0; a < qsizetype(absent.size()); ++a) {
            const auto &[at, group] = absent[size_t(a)];
            auto &missing = result.front[at];
            missing.name = under.subjects.at(group->subject).name;
            missing.artist = under.subjects.at(group->subject).artist;
            missing.absentKey = absentKey(int(a) + 1, group->key);
        }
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

// Every row to its place, the duplicates cut off. The warrant's section is gathered aside (it is
// small); the rest keep their order, so each of them can go straight to its place: those bound up
// the list in order, then those bound down it, the last first. Every place is free by the time its
// row arrives.
void rearrange(QList<CondemnedTrack> &rows, Placement &placement)
{
    const auto &destination = placement.destination;
    const int named = placement.namedRows;
    const int kept = placement.kept;
    const auto count = rows.size();
    const auto isRest = [&](qsizetype i) { return destination[size_t(i)] >= named && destination[size_t(i)] < kept; };
    auto &front = placement.front;
    CondemnedTrack *data = rows.data();
    for (qsizetype i = 0; i < count; ++i) {
        if (destination[size_t(i)] < named)
            front[destination[size_t(i)]] = std::move(data[i]);
    }
    if (kept > rows.capacity()) {
        // Room for the absent entries, once and no more. The rows are moved over: QList::reserve
        // would copy each of them.
        QList<CondemnedTrack> longer;
        longer.reserve(kept);
        for (qsizetype i = 0; i < count; ++i)
            longer.append(std::move(data[i]));
        longer.resize(kept);
        rows = std::move(longer);
        data = rows.data();
    } else if (kept > count) {
        rows.resize(kept);
        data = rows.data();
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (isRest(i) && destination[size_t(i)] < i)
            data[destination[size_t(i)]] = std::move(data[i]);
    }
    for (qsizetype i = count - 1; i >= 0; --i) {
        if (isRest(i) && destination[size_t(i)] > i)
            data[destination[size_t(i)]] = std::move(data[i]);
    }
    for (int k = 0; k < named; ++k)
        data[k] = std::move(front[k]);
    rows.resize(kept);
}

} // namespace

QList<CondemnedTrack> Arrangement::withoutDuplicates(QList<CondemnedTrack> tracks)
{
    static const Warrant noWarrant;
    RowIndex rowIDs;
    const auto duplicate = flagDuplicates(tracks, rowIDs);
    auto placement = place(tracks, duplicate, noWarrant);
    rearrange(tracks, placement);
    return tracks;
}

RowIndex Arrangement::rowsByID(const QList<CondemnedTrack> &roster)
{
    RowIndex rows;
    rows.reserve(roster.size());
    for (int row = 0; row < roster.size(); ++row) {
        const auto &id = roster.at(row).persistentID;
        if (!id.isEmpty()) // later duplicates never replace the first
            holdFirst(rows, id, row);
    }
    return rows;
}

Arrangement Arrangement::arrange(QList<CondemnedTrack> block, const Warrant &under)
{
    auto placement = place(block, {}, under);
    rearrange(block, placement);
    return Arrangement{std::move(block), std::move(placement.named), placement.namedRows};
}

ReadOutcome settleRead(QList<CondemnedTrack> tracks, const std::optional<Warrant> &standing, const EarlierChoices &earlier)
{
    ReadOutcome outcome;
    // Every row read by its persistent ID, the nameless one among them; an absent subject is no row read.
    auto &rowIDs = outcome.rowIndex;
    const auto duplicate = flagDuplicates(tracks, rowIDs);

    static const Warrant noWarrant;
    auto placement = place(tracks, duplicate, standing ? *standing : noWarrant);
    for (int &row : rowIDs)
        row = placement.destination[size_t(row)];
    rearrange(tracks, placement);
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

    // The defaults, joined with the earlier marks that still name a row, less what the user had unmarked.
    const bool keepMarks = standing ? earlier.rosterWarrant && earlier.rosterWarrant->issuedAt == standing->issuedAt
                                    : !earlier.rosterWarrant;
    if (keepMarks) {
        for (const auto &id : earlier.marks) {
            if (rowIDs.contains(id))
                marked.insert(id);
        }
        for (const auto &id : earlier.reprieved)
            marked.remove(id);
    }
    marked.remove(QString()); // a nameless row can never be marked
    return outcome;
}
