/*
 * Answers Qt views straight from the two containers given to the constructor, held by reference,
 * so both must outlive the model. A replaced roster must change between beginRosterReset() and
 * endRosterReset(). Marks and strike states change first and are reported afterwards, because a
 * view answers dataChanged by reading data() again.
 */
#include "engine/RosterModel.h"

RosterModel::RosterModel(const QList<CondemnedTrack> &rows, const QSet<QString> &marked, QObject *parent)
    : QAbstractListModel(parent), m_rows(rows), m_marked(marked)
{
}

int RosterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RosterModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid or out-of-range indexes, so at() below stays within the list.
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
    // An absent subject reads as unmarked even if its ID is among the marks.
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

void RosterModel::beginRosterReset()
{
    beginResetModel();
}

// The list already holds the new rows here, so the caller must pass the old size for the
// comparison.
void RosterModel::endRosterReset(qsizetype rowsBefore)
{
    endResetModel();
    if (m_rows.size() != rowsBefore)
        Q_EMIT countChanged();
}

// With marks going from {A, B} to {B, C}, only the rows of A and C are signalled.
void RosterModel::marksReplaced(const QSet<QString> &before)
{
    for (int row = 0; row < m_rows.size(); ++row) {
        const auto &id = m_rows.at(row).persistentID;
        if (!id.isEmpty() && before.contains(id) != m_marked.contains(id)) {
            const auto at = index(row);
            Q_EMIT dataChanged(at, at, {MarkedRole});
        }
    }
}

void RosterModel::markChanged(int row)
{
    // A row of -1, as from a failed lookup, is ignored.
    if (row < 0 || row >= m_rows.size())
        return;
    const auto at = index(row);
    Q_EMIT dataChanged(at, at, {MarkedRole});
}

void RosterModel::strikeStateChanged(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const auto at = index(row);
    Q_EMIT dataChanged(at, at, {StrikeStateRole});
}
