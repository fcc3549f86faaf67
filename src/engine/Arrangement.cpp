#include "engine/Arrangement.h"

#include <utility>
#include <vector>

// Every step below is one pass with one lookup per row, and the rows are put in their places by
// swaps where they lie, so a read of a long Block never holds two rosters.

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

// The first of every persistent ID kept, in order; `rowIDs` gives each its row among those kept.
void dropDuplicates(QList<CondemnedTrack> &tracks, RowIndex &rowIDs)
{
    rowIDs.reserve(tracks.size());
    CondemnedTrack *const rows = tracks.data();
    int kept = 0;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (!holdFirst(rowIDs, rows[i].persistentID, kept))
            continue; // seen before: the first occurrence wins
        if (kept != i)
            rows[kept] = std::move(rows[i]);
        ++kept;
    }
    tracks.resize(kept);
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
// in Block order.
struct Placement
{
    std::vector<int> destination; // by row, the absent entries' included
    QSet<QString> named;
    int namedRows = 0;
};

// Matches the rows against the warrant and appends an absent entry for each subject no row answers.
Placement place(QList<CondemnedTrack> &rows, const Warrant &under)
{
    const auto count = rows.size();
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
        QHash<QString, int> groupOf;
        groupOf.reserve(under.subjects.size());
        for (qsizetype s = 0; s < under.subjects.size(); ++s) {
            auto key = Warrant::key(under.subjects.at(s).name, under.subjects.at(s).artist);
            if (holdFirst(groupOf, key, int(groups.size())))
                groups.push_back(Group{std::move(key), s, {}});
        }
        QString key; // one buffer serves every row's key
        int absentCount = int(groups.size());
        for (qsizetype i = 0; i < count; ++i) {
            Warrant::keyInto(key, rows.at(i).name, rows.at(i).artist);
            const auto group = groupOf.constFind(key);
            if (group == groupOf.cend())
                continue;
            auto &matching = groups[size_t(*group)].rows;
            if (matching.isEmpty())
                --absentCount;
            matching.append(int(i));
        }
        rows.reserve(count + absentCount);
        int absent = 0;
        for (const auto &group : groups) {
            if (group.rows.isEmpty()) {
                const auto &subject = under.subjects.at(group.subject);
                CondemnedTrack missing;
                missing.name = subject.name;
                missing.artist = subject.artist;
                missing.absentKey = absentKey(++absent, group.key);
                rows.append(std::move(missing));
                result.destination.push_back(position++);
                continue;
            }
            for (const int row : group.rows) {
                result.named.insert(rows.at(row).persistentID);
                result.destination[size_t(row)] = position++;
            }
        }
        result.namedRows = position;
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (result.destination[size_t(i)] == unplaced)
            result.destination[size_t(i)] = position++;
    }
    return result;
}

// Every row to its place, by swaps along each cycle of the placement.
void rearrange(QList<CondemnedTrack> &rows, std::vector<int> destination)
{
    CondemnedTrack *const data = rows.data();
    for (int i = 0; i < int(destination.size()); ++i) {
        while (destination[size_t(i)] != i) {
            const int to = destination[size_t(i)];
            std::swap(data[i], data[to]);
            std::swap(destination[size_t(i)], destination[size_t(to)]);
        }
    }
}

} // namespace

QList<CondemnedTrack> Arrangement::withoutDuplicates(QList<CondemnedTrack> tracks)
{
    RowIndex rowIDs;
    dropDuplicates(tracks, rowIDs);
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
    auto placement = place(block, under);
    rearrange(block, std::move(placement.destination));
    return Arrangement{std::move(block), std::move(placement.named), placement.namedRows};
}

ReadOutcome settleRead(QList<CondemnedTrack> tracks, const std::optional<Warrant> &standing, const EarlierChoices &earlier)
{
    ReadOutcome outcome;
    // Every row read by its persistent ID, the nameless one among them; an absent subject is no row read.
    auto &rowIDs = outcome.rowIndex;
    dropDuplicates(tracks, rowIDs);

    static const Warrant noWarrant;
    auto placement = place(tracks, standing ? *standing : noWarrant);
    for (int &row : rowIDs)
        row = placement.destination[size_t(row)];
    rearrange(tracks, std::move(placement.destination));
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
