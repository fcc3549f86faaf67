#include "engine/RosterModel.h"

RosterModel::RosterModel(QObject *parent) : QAbstractListModel(parent) {}

int RosterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RosterModel::data(const QModelIndex &index, int role) const
{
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

void RosterModel::resetRoster(const QList<CondemnedTrack> &roster, const QSet<QString> &marked)
{
    const auto before = m_rows.size();
    beginResetModel();
    m_rows = roster;
    m_marked = marked;
    endResetModel();
    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

void RosterModel::updateMarks(const QSet<QString> &marked)
{
    const auto old = std::exchange(m_marked, marked);
    for (int row = 0; row < m_rows.size(); ++row) {
        const auto &id = m_rows.at(row).persistentID;
        if (!id.isEmpty() && old.contains(id) != m_marked.contains(id)) {
            const auto at = index(row);
            Q_EMIT dataChanged(at, at, {MarkedRole});
        }
    }
}

void RosterModel::updateMark(int row, bool marked)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const auto &id = m_rows.at(row).persistentID;
    if (id.isEmpty() || m_marked.contains(id) == marked)
        return;
    if (marked)
        m_marked.insert(id);
    else
        m_marked.remove(id);
    const auto at = index(row);
    Q_EMIT dataChanged(at, at, {MarkedRole});
}

void RosterModel::updateStrikeState(int row, const CondemnedTrack::StrikeState &state)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].strikeState = state;
    const auto at = index(row);
    Q_EMIT dataChanged(at, at, {StrikeStateRole});
}
