#include "engine/Arrangement.h"

#include <QHash>
#include <vector>

namespace {

// The rows of one matching key, chained through `next` in Block order.
struct Group
{
    int first = -1;
    int last = -1;
};

} // namespace

QList<CondemnedTrack> Arrangement::withoutDuplicates(const QList<CondemnedTrack> &tracks)
{
    QList<CondemnedTrack> rows;
    rows.reserve(tracks.size());
    QSet<QString> seen;
    seen.reserve(tracks.size());
    for (const auto &track : tracks) {
        const auto before = seen.size();
        seen.insert(track.persistentID);
        if (seen.size() != before)
            rows.append(track);
    }
    return rows;
}

Arrangement Arrangement::arrange(const QList<CondemnedTrack> &block, const Warrant &under)
{
    const auto count = block.size();
    QHash<QString, Group> groups;
    groups.reserve(count);
    std::vector<int> next(size_t(count), -1);
    for (qsizetype i = 0; i < count; ++i) {
        auto &group = groups[Warrant::key(block[i].name, block[i].artist)];
        if (group.first < 0)
            group.first = int(i);
        else
            next[size_t(group.last)] = int(i);
        group.last = int(i);
    }

    Arrangement result;
    result.rows.reserve(count + under.subjects.size());
    std::vector<bool> taken(size_t(count), false);
    QSet<QString> subjectKeys;
    subjectKeys.reserve(under.subjects.size());
    int absent = 0;
    for (const auto &subject : under.subjects) {
        const auto key = Warrant::key(subject.name, subject.artist);
        const auto before = subjectKeys.size();
        subjectKeys.insert(key);
        if (subjectKeys.size() == before)
            continue; // named twice: listed once
        const auto group = groups.constFind(key);
        if (group != groups.cend()) {
            for (int row = group->first; row >= 0; row = next[size_t(row)]) {
                result.rows.append(block[row]);
                result.named.insert(block[row].persistentID);
                taken[size_t(row)] = true;
            }
        } else {
            ++absent;
            CondemnedTrack missing;
            missing.name = subject.name;
            missing.artist = subject.artist;
            missing.absentKey = QStringLiteral("absent\u00B7") + QString::number(absent) + QChar(0x00B7) + key;
            result.rows.append(missing);
        }
    }
    result.namedRows = int(result.rows.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (!taken[size_t(i)])
            result.rows.append(block[i]);
    }
    return result;
}

ReadOutcome settleRead(const QList<CondemnedTrack> &tracks, const std::optional<Warrant> &standing,
                       const EarlierChoices &earlier)
{
    ReadOutcome outcome;
    auto rows = Arrangement::withoutDuplicates(tracks);
    bool keepMarks = false;
    QSet<QString> defaults;
    if (standing) {
        keepMarks = earlier.rosterWarrant && earlier.rosterWarrant->issuedAt == standing->issuedAt;
        auto arranged = Arrangement::arrange(rows, *standing);
        outcome.roster = std::move(arranged.rows);
        outcome.warrantNamedCount = arranged.namedRows;
        defaults = std::move(arranged.named);
        outcome.rosterWarrant = standing;
    } else {
        keepMarks = !earlier.rosterWarrant;
        defaults.reserve(rows.size());
        for (const auto &row : rows)
            defaults.insert(row.persistentID);
        outcome.roster = std::move(rows);
    }

    // Joined with the earlier marks, kept to the rows read, less what the user had unmarked.
    auto &marked = outcome.marked;
    marked.reserve(outcome.roster.size());
    for (const auto &row : outcome.roster) {
        const auto &id = row.persistentID;
        if (id.isEmpty())
            continue; // an absent subject (or a nameless row) can never be marked
        const bool chosen = defaults.contains(id) || (keepMarks && earlier.marks.contains(id));
        if (chosen && !(keepMarks && earlier.reprieved.contains(id)))
            marked.insert(id);
    }
    return outcome;
}
