#include "engine/Arrangement.h"

#include <vector>

// A Block may hold a hundred thousand rows: every step below is one pass with one lookup in a
// flat table per row, and rows are moved, never copied.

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

// How far ahead the table's slots are fetched while rows are indexed.
constexpr qsizetype lookAhead = 16;
// How far ahead the rows' texts are fetched while they are read.
constexpr qsizetype textAhead = 8;

// The arrangement proper. Rows flagged in `duplicate` (when given) are left out; placed[i] is
// set to the position row i takes in the result.
Arrangement arrangeRows(QList<CondemnedTrack> &block, const std::vector<char> *duplicate, const Warrant &under,
                        std::vector<int> &placed)
{
    const auto count = block.size();
    const auto skipped = [&](qsizetype i) { return duplicate && (*duplicate)[size_t(i)]; };
    // Groups by matching key: the first row of each is its head, the rest chained through next.
    std::vector<QString> keys(static_cast<size_t>(count));
    std::vector<std::uint64_t> hashes(size_t(count), 0);
    for (qsizetype i = 0; i < count; ++i) {
        if (i + textAhead < count) {
            __builtin_prefetch(block.at(i + textAhead).name.constData());
            __builtin_prefetch(block.at(i + textAhead).artist.constData());
        }
        if (skipped(i))
            continue;
        keys[size_t(i)] = Warrant::key(block.at(i).name, block.at(i).artist);
        hashes[size_t(i)] = FlatIndex::hashOf(keys[size_t(i)]);
    }
    std::vector<int> next(size_t(count), -1);
    std::vector<int> tail(size_t(count), -1);
    FlatIndex heads;
    heads.reset(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (i + lookAhead < count)
            heads.prefetch(hashes[size_t(i + lookAhead)]);
        if (skipped(i))
            continue;
        const auto &key = keys[size_t(i)];
        const int head = heads.insert(hashes[size_t(i)], int(i), [&](int row) { return keys[size_t(row)] == key; });
        if (head != int(i))
            next[size_t(tail[size_t(head)])] = int(i);
        tail[size_t(head)] = int(i);
    }

    Arrangement result;
    result.rows.reserve(count + under.subjects.size());
    placed.assign(size_t(count), FlatIndex::none);
    const auto place = [&](qsizetype row) {
        placed[size_t(row)] = int(result.rows.size());
        result.rows.append(std::move(block[row]));
    };
    QSet<QString> absentKeys;
    absentKeys.reserve(under.subjects.size());
    int absent = 0;
    for (const auto &subject : under.subjects) {
        const auto key = Warrant::key(subject.name, subject.artist);
        const int head = heads.find(FlatIndex::hashOf(key), [&](int row) { return keys[size_t(row)] == key; });
        if (head != FlatIndex::none) {
            if (placed[size_t(head)] != FlatIndex::none)
                continue; // named twice: listed once
            for (int row = head; row >= 0; row = next[size_t(row)]) {
                result.named.insert(block.at(row).persistentID);
                place(row);
            }
            continue;
        }
        const auto before = absentKeys.size();
        absentKeys.insert(key);
        if (absentKeys.size() == before)
            continue;
        ++absent;
        CondemnedTrack missing;
        missing.name = subject.name;
        missing.artist = subject.artist;
        missing.absentKey = QStringLiteral("absent\u00B7") + QString::number(absent) + QChar(0x00B7) + key;
        result.rows.append(std::move(missing));
    }
    result.namedRows = int(result.rows.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (placed[size_t(i)] == FlatIndex::none && !skipped(i))
            place(i);
    }
    return result;
}

} // namespace

Arrangement Arrangement::arrange(QList<CondemnedTrack> block, const Warrant &under)
{
    std::vector<int> placed;
    return arrangeRows(block, nullptr, under, placed);
}

ReadOutcome settleRead(QList<CondemnedTrack> tracks, const std::optional<Warrant> &standing, const EarlierChoices &earlier)
{
    ReadOutcome outcome;
    const auto count = tracks.size();

    // Duplicates are flagged, not moved out: the first of every persistent ID is the row.
    auto &rowIDs = outcome.rowIndex;
    rowIDs.reset(count);
    std::vector<std::uint64_t> hashes(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        if (i + textAhead < count)
            __builtin_prefetch(tracks.at(i + textAhead).persistentID.constData());
        hashes[size_t(i)] = FlatIndex::hashOf(tracks.at(i).persistentID);
    }
    std::vector<char> duplicate(size_t(count), 0);
    bool duplicates = false;
    for (qsizetype i = 0; i < count; ++i) {
        if (i + lookAhead < count)
            rowIDs.prefetch(hashes[size_t(i + lookAhead)]);
        const auto &id = tracks.at(i).persistentID;
        if (rowIDs.insert(hashes[size_t(i)], int(i), [&](int row) { return tracks.at(row).persistentID == id; }) != int(i)) {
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

    auto &marked = outcome.marked;
    std::vector<int> placed;
    if (standing) {
        auto arranged = arrangeRows(tracks, duplicates ? &duplicate : nullptr, *standing, placed);
        outcome.roster = std::move(arranged.rows);
        outcome.warrantNamedCount = arranged.namedRows;
        marked = std::move(arranged.named);
        outcome.rosterWarrant = standing;
        rowIDs.remap(placed);
    } else {
        if (duplicates) {
            placed.assign(size_t(count), FlatIndex::none);
            int at = 0;
            for (qsizetype i = 0; i < count; ++i) {
                if (duplicate[size_t(i)])
                    continue;
                placed[size_t(i)] = at;
                if (at != i)
                    tracks[at] = std::move(tracks[i]);
                ++at;
            }
            tracks.resize(at);
            rowIDs.remap(placed);
        }
        marked.reserve(tracks.size());
        for (const auto &row : tracks)
            marked.insert(row.persistentID);
        outcome.roster = std::move(tracks);
    }

    // The defaults, joined with the earlier marks, less what the user had unmarked.
    if (keepMarks) {
        marked.unite(kept);
        for (const auto &id : earlier.reprieved)
            marked.remove(id);
    }
    marked.remove(QString()); // a nameless row can never be marked
    return outcome;
}
