/*
 * Serves the roster to Qt views as a flat list and keeps the marks beside it. The set of marked
 * IDs is the source. The index from ID to row, the count of marked tracks and the per-row flags
 * are derived from it and the rows, and every change of rows or marks brings them up to date
 * before views are told. Whole replacements hand back what they displaced, and single changes of a
 * mark or strike state announce only their row and role.
 */
#include "engine/RosterModel.h"

#include "engine/Arrangement.h"

#include <algorithm>

RosterModel::RosterModel(QObject *parent) : QAbstractListModel(parent) {}

int RosterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RosterModel::data(const QModelIndex &index, int role) const
{
    // A stale or out-of-range index gets an invalid QVariant here, so the row lookup below cannot
    // run past the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto &track = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return track.name;
    case TrackIdRole: return track.id();
    case PersistentIdRole: return track.persistentID;
    case ArtistRole: return track.artist;
    case AlbumRole: return track.album;
    case YearRole: return track.year;
    case TimeRole: return track.time;
    case AbsentRole: return track.isAbsent();
    case StrikeStateRole: return QVariant::fromValue(track.strikeState.kind());
    case MarkedRole: return !track.isAbsent() && m_marked.contains(track.persistentID);
    default: return {};
    }
}

QHash<int, QByteArray> RosterModel::roleNames() const
{
    return {
        {TrackIdRole, "trackId"},
        {PersistentIdRole, "persistentID"},
        {NameRole, "name"},
        {ArtistRole, "artist"},
        {AlbumRole, "album"},
        {YearRole, "year"},
        {TimeRole, "time"},
        {AbsentRole, "absent"},
        {StrikeStateRole, "strikeState"},
        {MarkedRole, "marked"},
    };
}

// The empty ID is refused before the lookup because a read's index may hold a nameless row under
// the empty key.
int RosterModel::rowOf(const QString &persistentID) const
{
    if (persistentID.isEmpty())
        return noRow;
    return m_rowOf.value(persistentID, noRow);
}

QList<int> RosterModel::markedRows() const
{
    QList<int> rows;
    // Only a hint: where an ID holds two rows, more rows than marked tracks are appended.
    rows.reserve(m_markedTracks);
    for (size_t row = 0; row < m_markedRow.size(); ++row) {
        if (m_markedRow[row])
            rows.append(int(row));
    }
    return rows;
}

RosterModel::Contents RosterModel::replace(QList<CondemnedTrack> rows, QSet<QString> marked,
                                           std::optional<RowIndex> readIndex, bool marksFromRoster)
{
    const auto rowsBefore = m_rows.size();
    // All the swaps and recounts happen inside the reset, so no view reads new rows against old
    // marks or flags.
    beginResetModel();
    Contents before;
    before.rows = std::exchange(m_rows, std::move(rows));
    // When the marks are equal, before.marked stays as it was constructed.
    if (m_marked != marked)
        before.marked = std::exchange(m_marked, std::move(marked));
    // Passing an index is the caller's promise that no persistent ID holds two rows; setMark and
    // refreshMarkedRows take their short paths on it.
    m_rowsDistinct = readIndex.has_value();
    before.rowOf = std::exchange(m_rowOf, readIndex ? std::move(*readIndex) : Arrangement::rowsByID(m_rows));
    if (m_rowsDistinct) {
        // A read's index holds every row with a persistent ID (and the one nameless row, if the
        // Block had any); the rest are absent subjects.
        const bool nameless = m_rowOf.contains(QString());
        // The nameless row counts as absent: 10 rows with 8 keys, one of them empty, give 10 - (8
        // - 1) = 3.
        m_absent = int(m_rows.size() - (m_rowOf.size() - (nameless ? 1 : 0)));
    } else {
        m_absent = int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const CondemnedTrack &t) { return t.isAbsent(); }));
    }
    // Must precede refreshMarkedRows, which compares the marked count and m_absent to choose its
    // path.
    countMarkedTracks(marksFromRoster);
    refreshMarkedRows();
    endResetModel();
    if (m_rows.size() != rowsBefore)
        Q_EMIT countChanged();
    return before;
}

QSet<QString> RosterModel::replaceMarks(QSet<QString> marked)
{
    // Equal sets change nothing and signal nothing; the given set equals the displaced one, so it
    // serves as the answer.
    if (m_marked == marked)
        return marked;
    auto before = std::exchange(m_marked, std::move(marked));
    countMarkedTracks(false);
    refreshMarkedRows();
    for (int row = 0; row < m_rows.size(); ++row) {
        const auto &id = m_rows.at(row).persistentID;
        if (!id.isEmpty() && before.contains(id) != m_marked.contains(id)) {
            const auto at = index(row);
            Q_EMIT dataChanged(at, at, {MarkedRole});
        }
    }
    return before;
}

bool RosterModel::setMark(int row, bool marking)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    const auto &id = m_rows.at(row).persistentID;
    if (id.isEmpty() || m_marked.contains(id) == marking)
        return false;
    if (marking)
        m_marked.insert(id);
    else
        m_marked.remove(id);
    // The ID comes from a row, so the count moves by exactly one track, however many rows share
    // it.
    m_markedTracks += marking ? 1 : -1;
    if (m_rowsDistinct)
        m_markedRow[size_t(row)] = marking;
    else
        refreshMarkedRows();
    const auto at = index(row);
    Q_EMIT dataChanged(at, at, {MarkedRole});
    return true;
}

// The row must be valid, since it is used unchecked; the state replaced is returned.
CondemnedTrack::StrikeState RosterModel::setStrikeState(int row, const CondemnedTrack::StrikeState &state)
{
    auto &track = m_rows[row];
    auto before = std::exchange(track.strikeState, state);
    const auto at = index(row);
    Q_EMIT dataChanged(at, at, {StrikeStateRole});
    return before;
}

void RosterModel::countMarkedTracks(bool marksFromRoster)
{
    if (marksFromRoster) {
        m_markedTracks = int(m_marked.size());
        return;
    }
    // Counts tracks, not rows, and skips marks the roster lacks: marks A, B and X over rows A, A
    // and B give 2.
    m_markedTracks = int(std::count_if(m_marked.cbegin(), m_marked.cend(), [&](const QString &id) {
        return !id.isEmpty() && m_rowOf.contains(id);
    }));
}

void RosterModel::refreshMarkedRows()
{
    const auto count = m_rows.size();
    m_markedRow.assign(size_t(count), 0);
    if (!m_rowsDistinct) {
        // A roster seeded from outside may name a track twice: every row of a marked ID is marked.
        for (qsizetype row = 0; row < count; ++row) {
            const auto &track = m_rows.at(row);
            m_markedRow[size_t(row)] = !track.isAbsent() && m_marked.contains(track.persistentID);
        }
        return;
    }
    // With 5 rows, 2 absent and 3 marks all found, 3 + 2 = 5 leaves no unmarked track. An empty
    // mark would spoil the sum: marks A and empty, taken as from the roster, over A, B and a
    // nameless row give 2 + 1 = 3 although B is unmarked.
    if (m_marked.size() == m_markedTracks && m_marked.size() + m_absent == count && !m_marked.contains(QString())) {
        // Every track marked, as after a read without a warrant: no lookups at all.
        for (qsizetype row = 0; row < count; ++row)
            m_markedRow[size_t(row)] = !m_rows.at(row).isAbsent();
        return;
    }
    // Costs one lookup per mark rather than per row; distinct rows make the one row found the only
    // one to flag.
    for (const auto &id : m_marked) {
        const int row = rowOf(id);
        if (row != noRow)
            m_markedRow[size_t(row)] = 1;
    }
}
