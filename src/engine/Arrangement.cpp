#include "engine/Arrangement.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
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
    std::vector<QString> keys;      // the distinct keys, by slot
    FlatIndex slotOf;               // key → its slot
    std::vector<int> slotOfSubject; // each subject's slot, in the warrant's order

    SubjectKeys() = default;
    // `subjectKeys` holds the key of every subject of the warrant, in its order.
    explicit SubjectKeys(std::vector<QString> subjectKeys)
    {
        slotOf.reset(qsizetype(subjectKeys.size()));
        slotOfSubject.reserve(subjectKeys.size());
        for (auto &key : subjectKeys) {
            const int fresh = int(keys.size());
            const int slot = slotOf.insert(FlatIndex::hashOf(key), fresh, [&](int at) { return keys[size_t(at)] == key; });
            if (slot == fresh) // the first naming keeps its slot
                keys.push_back(std::move(key));
            slotOfSubject.push_back(slot);
        }
    }

    [[nodiscard]] int find(QStringView key) const
    {
        return slotOf.find(FlatIndex::hashOf(key), [&](int at) { return keys[size_t(at)] == key; });
    }
};

// Rows each thread takes at the least: below that, starting one costs more than it saves.
constexpr qsizetype rowsPerThread = 16384;

// How many threads a step over `count` rows is shared among, the caller's own among them.
qsizetype threadsFor(qsizetype count)
{
    const qsizetype most = std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1, 4);
    return std::clamp<qsizetype>(count / rowsPerThread, 1, most);
}

// Calls step(from, to) on `threads` shares of [0, count), the caller's thread taking the first.
template<typename Step>
void shareOut(qsizetype count, qsizetype threads, const Step &step)
{
    std::vector<std::thread> others;
    qsizetype made = 1;
    try {
        for (; made < threads; ++made)
            others.emplace_back([&step, made, threads, count] { step(count * made / threads, count * (made + 1) / threads); });
    } catch (const std::system_error &) {
        // No more threads to be had: this one takes the shares of those not made.
        for (qsizetype t = made; t < threads; ++t)
            step(count * t / threads, count * (t + 1) / threads);
    }
    step(0, count / threads);
    for (auto &other : others)
        other.join();
}

// The warrant's keys, and each row's slot among them or none. A row's key is the read's costliest
// step and owes nothing to any other row's, so a long Block is shared out among a few threads,
// which only read it; the caller goes on with work of its own until it asks for the answer.
class RowMatcher
{
public:
    // On `threads` threads of its own, which the caller may join with help(); on the caller's,
    // before returning, when there are none or none could be started.
    RowMatcher(const QList<CondemnedTrack> &block, const Warrant &under, qsizetype threads)
        : m_block(block), m_under(under)
    {
        if (under.subjects.isEmpty())
            return;
        m_subjectKeys.resize(size_t(under.subjects.size()));
        m_rowSlots.assign(size_t(block.size()), FlatIndex::none);
        // Each thread makes its share of the warrant's keys; the last to finish indexes them all,
        // and then they take the rows a stretch at a time until none are left.
        const qsizetype shares = std::max<qsizetype>(threads, 1);
        m_keysMade.emplace(shares, IndexKeys{this});
        try {
            for (qsizetype t = 0; t < threads; ++t) {
                m_threads.emplace_back([this, t, shares] {
                    keySubjects(t, shares);
                    m_keysMade->arrive_and_wait();
                    matchRows();
                });
            }
        } catch (const std::system_error &) {
            // No more threads to be had: this one does for those not made.
        }
        // The shares no thread took are made here, arriving for each.
        for (auto missing = qsizetype(m_threads.size()); missing < shares; ++missing) {
            keySubjects(missing, shares);
            m_keysMade->arrive_and_drop();
        }
        if (m_threads.empty())
            matchRows(); // the keys were indexed at this thread's last arrival
    }
    ~RowMatcher() { wait(); }
    RowMatcher(const RowMatcher &) = delete;
    RowMatcher &operator=(const RowMatcher &) = delete;

    // The caller's thread, its own work done, takes rows too until none are left.
    void help()
    {
        if (m_threads.empty())
            return;
        m_keysReady.wait(false);
        matchRows();
    }

    const SubjectKeys &keys()
    {
        wait();
        return m_keys;
    }
    // Empty when the warrant names no one.
    const std::vector<int> &rowSlots()
    {
        wait();
        return m_rowSlots;
    }

private:
    static constexpr qsizetype stretch = 1024;

    struct IndexKeys
    {
        RowMatcher *matcher;
        void operator()() noexcept
        {
            matcher->m_keys = SubjectKeys(std::move(matcher->m_subjectKeys));
            matcher->m_keysReady.store(true);
            matcher->m_keysReady.notify_all();
        }
    };

    void wait()
    {
        for (auto &thread : m_threads)
            thread.join();
        m_threads.clear();
    }

    // Share `t` of `shares` of the subjects.
    void keySubjects(qsizetype t, qsizetype shares)
    {
        const auto count = m_under.subjects.size();
        for (qsizetype i = count * t / shares; i < count * (t + 1) / shares; ++i)
            m_subjectKeys[size_t(i)] = Warrant::key(m_under.subjects.at(i).name, m_under.subjects.at(i).artist);
    }

    void matchRows()
    {
        const auto count = m_block.size();
        // One buffer serves every row's key, which is wanted only long enough to find its slot.
        QString key;
        constexpr qsizetype ahead = 8;
        for (;;) {
            const qsizetype from = m_nextRow.fetch_add(stretch);
            if (from >= count)
                return;
            const qsizetype to = std::min(count, from + stretch);
            for (qsizetype i = from; i < to; ++i) {
                if (i + ahead < to) {
                    // The texts lie apart from the rows: fetched a few rows ahead.
                    __builtin_prefetch(m_block.at(i + ahead).name.constData());
                    __builtin_prefetch(m_block.at(i + ahead).artist.constData());
                }
                Warrant::keyInto(key, m_block.at(i).name, m_block.at(i).artist);
                m_rowSlots[size_t(i)] = m_keys.find(key);
            }
        }
    }

    const QList<CondemnedTrack> &m_block;
    const Warrant &m_under;
    std::vector<QString> m_subjectKeys;
    SubjectKeys m_keys;
    std::vector<int> m_rowSlots;
    std::atomic<qsizetype> m_nextRow{0};
    std::atomic<bool> m_keysReady{false};
    std::optional<std::barrier<IndexKeys>> m_keysMade;
    std::vector<std::thread> m_threads;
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

// `rowSlots` are the rows' slots among `keys`, the keys of `under`.
Placement place(const QList<CondemnedTrack> &block, const std::vector<char> *duplicate, const SubjectKeys &keys,
                const std::vector<int> &rowSlots, const Warrant &under)
{
    const auto count = block.size();
    const auto skipped = [&](qsizetype i) { return duplicate && (*duplicate)[size_t(i)]; };
    Placement result;
    result.destination.assign(size_t(count), unplaced);
    int position = 0;
    if (!under.subjects.isEmpty()) {
        // Each key's rows, chained in Block order.
        std::vector<int> firstRow(keys.keys.size(), unplaced), lastRow(keys.keys.size(), unplaced);
        std::vector<int> next;
        for (qsizetype i = 0; i < count; ++i) {
            const int slot = rowSlots[size_t(i)];
            if (slot == FlatIndex::none || skipped(i))
                continue;
            if (next.empty())
                next.assign(size_t(count), unplaced);
            auto &last = lastRow[size_t(slot)];
            (last == unplaced ? firstRow[size_t(slot)] : next[size_t(last)]) = int(i);
            last = int(i);
        }
        std::vector<char> listed(keys.keys.size(), 0);
        for (qsizetype s = 0; s < under.subjects.size(); ++s) {
            const int slot = keys.slotOfSubject[size_t(s)];
            if (listed[size_t(slot)])
                continue; // named twice: listed once
            listed[size_t(slot)] = 1;
            const int first = firstRow[size_t(slot)];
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

// `key` is the subject's matching key.
QString absentKey(int number, QStringView key)
{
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
void rearrange(QList<CondemnedTrack> &rows, const Placement &placement, const Warrant &under, const SubjectKeys &keys)
{
    const auto count = rows.size();
    const auto &destination = placement.destination;
    const int named = placement.namedRows;
    const qsizetype kept = placement.kept;
    const auto isRest = [&](qsizetype i) { return destination[size_t(i)] >= named && destination[size_t(i)] < kept; };

    // Rows move as their bytes (CondemnedTrack is relocatable): a place a row has left is vacant,
    // raw memory that holds no row, until another row moves in. Moving seven texts one by one
    // and leaving an empty row behind would read and write every row once more.
    const auto relocate = [](CondemnedTrack *to, CondemnedTrack *from) {
        std::memcpy(static_cast<void *>(to), static_cast<const void *>(from), sizeof(CondemnedTrack));
    };

    QList<CondemnedTrack> front(named);
    for (qsizetype a = 0; a < placement.absentSubjects.size(); ++a) {
        const int subjectAt = placement.absentSubjects.at(a);
        const auto &subject = under.subjects.at(subjectAt);
        auto &missing = front[destination[size_t(count + a)]];
        missing.name = subject.name;
        missing.artist = subject.artist;
        missing.absentKey = absentKey(int(a) + 1, keys.keys[size_t(keys.slotOfSubject[size_t(subjectAt)])]);
    }
    CondemnedTrack *const fronts = front.data();
    for (qsizetype i = 0; i < count; ++i) {
        const int to = destination[size_t(i)];
        if (to < named) {
            fronts[to].~CondemnedTrack();
            relocate(fronts + to, rows.data() + i);
        } else if (to >= kept) {
            rows.data()[i].~CondemnedTrack(); // a duplicate, let go
        }
    }
    if (kept > count) {
        rows.resize(kept); // room for the absent entries: empty rows, made vacant
        for (qsizetype i = count; i < kept; ++i)
            rows.data()[i].~CondemnedTrack();
    }
    CondemnedTrack *const data = rows.data();
    for (qsizetype i = 0; i < count; ++i) {
        if (isRest(i) && destination[size_t(i)] < i)
            relocate(data + destination[size_t(i)], data + i);
    }
    for (qsizetype i = count - 1; i >= 0; --i) {
        if (isRest(i) && destination[size_t(i)] > i)
            relocate(data + destination[size_t(i)], data + i);
    }
    // The warrant's section into the places left at the top; the list it came in ends with empty rows.
    for (qsizetype k = 0; k < named; ++k) {
        relocate(data + k, fronts + k);
        new (fronts + k) CondemnedTrack();
    }
    // Every place past the kept rows is vacant now: empty rows again, then cut off.
    for (qsizetype i = kept; i < rows.size(); ++i)
        new (data + i) CondemnedTrack();
    rows.resize(kept);
}

} // namespace

Arrangement Arrangement::arrange(QList<CondemnedTrack> block, const Warrant &under)
{
    RowMatcher matcher(block, under, threadsFor(block.size()) - 1);
    auto placement = place(block, nullptr, matcher.keys(), matcher.rowSlots(), under);
    rearrange(block, placement, under, matcher.keys());
    return Arrangement{std::move(block), std::move(placement.named), placement.namedRows};
}

ReadOutcome settleRead(QList<CondemnedTrack> tracks, const std::optional<Warrant> &standing, const EarlierChoices &earlier)
{
    ReadOutcome outcome;
    const auto count = tracks.size();

    static const Warrant noWarrant;
    const auto &under = standing ? *standing : noWarrant;
    // Every row's persistent ID hashed first, on a few threads: the table below is far larger
    // than the cache, and with the hashes at hand each insert finds the slot of a row some way
    // ahead already on its way in. The texts lie apart from the rows, so they too are fetched ahead.
    const qsizetype threads = threadsFor(count);
    std::vector<std::uint64_t> hashes(static_cast<size_t>(count));
    constexpr qsizetype ahead = 16;
    shareOut(count, threads, [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            if (i + ahead < to)
                __builtin_prefetch(tracks.at(i + ahead).persistentID.constData());
            hashes[size_t(i)] = FlatIndex::hashOf(tracks.at(i).persistentID);
        }
    });

    // The other threads match the rows' keys meanwhile.
    RowMatcher matcher(tracks, under, threads - 1);

    // Duplicates are flagged, not moved out: the first of every persistent ID is the row.
    auto &rowIDs = outcome.rowIndex;
    rowIDs.reset(count);
    std::vector<char> duplicate(size_t(count), 0);
    bool duplicates = false;
    for (qsizetype i = 0; i < count; ++i) {
        if (i + ahead < count)
            rowIDs.prefetch(hashes[size_t(i + ahead)]);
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

    matcher.help();
    auto placement = place(tracks, duplicates ? &duplicate : nullptr, matcher.keys(), matcher.rowSlots(), under);
    rowIDs.remap(placement.destination);
    rearrange(tracks, placement, under, matcher.keys());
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
