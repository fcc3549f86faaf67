#pragma once

#include "records/CondemnedTrack.h"

#include <QAbstractListModel>
#include <QSet>

// The roster as the screens see it: one row per subject. A strike changes its own row only.
// It reads the engine's own roster and marks, so a roster of a million rows is never held twice
// (a copy here would be detached, whole, by the first strike or mark).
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

    RosterModel(const QList<CondemnedTrack> &rows, const QSet<QString> &marked, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The engine tells the model what changed, around or after changing it.
    void beginRosterReset();
    void endRosterReset(qsizetype rowsBefore);
    // The marks were replaced; `before` is what they were.
    void marksReplaced(const QSet<QString> &before);
    // One row marked or unmarked: dataChanged for that row's MarkedRole only.
    void markChanged(int row);
    void strikeStateChanged(int row);

Q_SIGNALS:
    void countChanged();

private:
    const QList<CondemnedTrack> &m_rows;
    const QSet<QString> &m_marked;
};
