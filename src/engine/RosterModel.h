#pragma once

#include "records/CondemnedTrack.h"

#include <QAbstractListModel>
#include <QSet>

// The roster as the screens see it: one row per subject. A strike changes its own row only.
class RosterModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        TrackIdRole = Qt::UserRole + 1, // the row's identity (persistent ID, or the absent key)
        PersistentIdRole,
        NameRole,
        ArtistRole,
        AlbumRole,
        YearRole,
        TimeRole,
        AbsentRole,      // a subject the warrant names that this library lacks
        StrikeStateRole, // the case of the row's strike state, a Strike::Kind
        MarkedRole,
    };
    Q_ENUM(Role)

    explicit RosterModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The engine tells the model what changed.
    void resetRoster(const QList<CondemnedTrack> &roster, const QSet<QString> &marked);
    void updateMarks(const QSet<QString> &marked);
    // One row marked or unmarked: dataChanged for that row's MarkedRole only.
    void updateMark(int row, bool marked);
    void updateStrikeState(int row, const CondemnedTrack::StrikeState &state);

Q_SIGNALS:
    void countChanged();

private:
    QList<CondemnedTrack> m_rows;
    QSet<QString> m_marked;
};
