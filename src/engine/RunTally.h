#pragma once

#include "engine/RowIndex.h"
#include "records/CondemnedTrack.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The aftermath's tallies over the whole roster (struck, stayed, reprieved, absent, marked tracks)
// and the unheard count of the last run. The roster, its marks and its index stay the engine's; the
// tallies follow each change as it is made, so reading them costs nothing.
class StayedModel;

class RunTally
{
public:
    using StrikeState = CondemnedTrack::StrikeState;

    // Borrows what it counts over; each must outlive the tally.
    RunTally(const QList<CondemnedTrack> &roster, const QSet<QString> &marked, const RowIndex &rowOf);

    // Everything counted afresh once the roster, its warrant or the marks were replaced.
    // warrantSection: the rows the warrant names, when the roster has one (only those can be
    // reprieved); marksFromRoster when every mark is known to name a track of the roster;
    // freshRead when the rows are a read's (all pending) and rowOf was built by that read.
    void recount(std::optional<int> warrantSection, bool marksFromRoster, bool freshRead);
    // The mark on row was just set or cleared.
    void noteMark(int row, bool marking);
    // The strike state of row just went from one state to another.
    void noteStateChange(int row, const StrikeState &from, const StrikeState &to);
    // Whether it moved.
    bool setUnheard(int count);
    // The list model over stayedLines() that is told of every change to them.
    void setStayedModel(StayedModel *model);

    [[nodiscard]] int struck() const { return m_struck; }
    [[nodiscard]] int stayed() const { return int(m_stayedRows.size()); }
    [[nodiscard]] int reprieved() const { return m_reprieved; }
    [[nodiscard]] int absent() const { return m_absent; }
    [[nodiscard]] int markedTracks() const { return m_markedTracks; }
    [[nodiscard]] int unheard() const { return m_unheard; }
    // Rows whose sentence was stayed, ascending, and their "name · artist" in the same order.
    [[nodiscard]] const QList<int> &stayedRows() const { return m_stayedRows; }
    [[nodiscard]] const QStringList &stayedLines() const { return m_stayedLines; }
    // Why each was stayed, in the same order.
    [[nodiscard]] const QStringList &stayedReasons() const { return m_stayedReasons; }

    // How a stayed track is listed.
    [[nodiscard]] static QString stayedLine(const CondemnedTrack &track);

private:
    [[nodiscard]] bool inReprieveRange(int row) const;
    [[nodiscard]] bool countsAsReprieved(int row) const;
    [[nodiscard]] bool holdsRowFor(const QString &persistentID) const;
    void recountReprieved();

    const QList<CondemnedTrack> &m_roster;
    const QSet<QString> &m_marked;
    const RowIndex &m_rowOf;
    std::optional<int> m_warrantSection;
    int m_struck = 0;
    int m_reprieved = 0;
    int m_absent = 0;
    int m_markedTracks = 0;
    int m_unheard = 0;
    QList<int> m_stayedRows;
    QStringList m_stayedLines;
    QStringList m_stayedReasons;
    StayedModel *m_stayedModel = nullptr;
};
