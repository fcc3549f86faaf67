#pragma once

#include "engine/RowIndex.h"
#include "records/CondemnedTrack.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <optional>
#include <vector>

// The roster: one row per subject, the marks on them and the index of their rows, held once
// (a copy elsewhere would be detached, whole, by the first strike or mark). Every change is made
// here, and the model says what it changed: a strike or a mark changes its own row only.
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

    // What a replacement took out, for the caller to free where it likes.
    struct Contents
    {
        QList<CondemnedTrack> rows;
        QSet<QString> marked;
        RowIndex rowOf;
    };

    explicit RosterModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<CondemnedTrack> &rows() const { return m_rows; }
    [[nodiscard]] const CondemnedTrack &at(int row) const { return m_rows.at(row); }
    [[nodiscard]] qsizetype size() const { return m_rows.size(); }
    [[nodiscard]] const QSet<QString> &marked() const { return m_marked; }
    [[nodiscard]] const RowIndex &rowIndex() const { return m_rowOf; }
    // The first row of a persistent ID, or noRow.
    [[nodiscard]] int rowOf(const QString &persistentID) const;
    // Subjects the warrant names that the library lacks.
    [[nodiscard]] int absent() const { return m_absent; }
    // Marks that name a row of the roster.
    [[nodiscard]] int markedTracks() const { return m_markedTracks; }
    // The rows whose track is marked, in roster order.
    [[nodiscard]] QList<int> markedRows() const;

    // Rows, marks and index replaced at once, as one reset. readIndex: the read's own index of the
    // rows (no persistent ID twice), else one is built; marksFromRoster when every mark is known to
    // name a row. Marks equal to those held are kept as they are.
    Contents replace(QList<CondemnedTrack> rows, QSet<QString> marked, std::optional<RowIndex> readIndex,
                     bool marksFromRoster);
    // The marks replaced; the rows whose mark moved say so. Returns the marks before.
    QSet<QString> replaceMarks(QSet<QString> marked);
    // The mark on row set or cleared; false when there was nothing to change.
    bool setMark(int row, bool marking);
    // The strike state of row set; returns the state it had.
    CondemnedTrack::StrikeState setStrikeState(int row, const CondemnedTrack::StrikeState &state);

Q_SIGNALS:
    void countChanged();

private:
    void countMarkedTracks(bool marksFromRoster);
    // The per-row marks follow m_marked afresh.
    void refreshMarkedRows();

    QList<CondemnedTrack> m_rows;
    QSet<QString> m_marked;
    RowIndex m_rowOf; // persistent ID → its first row
    // Whether each row's track is marked, beside m_marked: the seal lists the condemned without
    // a lookup per row. Rows of an absent subject are never marked.
    std::vector<char> m_markedRow;
    bool m_rowsDistinct = false; // no persistent ID holds two rows, so m_rowOf finds every marked row
    int m_absent = 0;
    int m_markedTracks = 0;
};
