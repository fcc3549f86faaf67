#pragma once

#include "records/CondemnedTrack.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class RosterModel;
class StayedModel;

// The aftermath's tallies over the whole roster (struck, stayed, reprieved, absent, marked tracks)
// and the unheard count of the last run. It counts over the roster it is given, which it reads
// and never changes; the tallies follow each change as it is made, so reading them costs nothing.
class RunTally
{
public:
    using StrikeState = CondemnedTrack::StrikeState;

    // Borrows the roster it counts over, which must outlive the tally.
    explicit RunTally(const RosterModel &roster);
    ~RunTally();

    // Everything counted afresh once the roster, its warrant or the marks were replaced.
    // warrantSection: the rows the warrant names, when the roster has one (only those can be
    // reprieved); freshRead when the rows are a read's, all pending.
    void recount(std::optional<int> warrantSection, bool freshRead);
    // The mark on row was just set or cleared.
    void noteMark(int row, bool marking);
    // The strike state of row just went from one state to another.
    void noteStateChange(int row, const StrikeState &from, const StrikeState &to);
    // Whether it moved.
    bool setUnheard(int count);

    [[nodiscard]] int struck() const { return m_struck; }
    [[nodiscard]] int stayed() const { return int(m_stayedRows.size()); }
    [[nodiscard]] int reprieved() const { return m_reprieved; }
    [[nodiscard]] int absent() const;
    [[nodiscard]] int markedTracks() const;
    [[nodiscard]] int unheard() const { return m_unheard; }
    // Rows whose sentence was stayed, ascending, and their "name · artist" in the same order.
    [[nodiscard]] const QList<int> &stayedRows() const { return m_stayedRows; }
    [[nodiscard]] const QStringList &stayedLines() const;
    // Why each was stayed, in the same order.
    [[nodiscard]] const QStringList &stayedReasons() const;
    // The same lines as a list model, told of every change to them.
    [[nodiscard]] StayedModel *stayedModel() const { return m_stayed.get(); }

    // How a stayed track is listed.
    [[nodiscard]] static QString stayedLine(const CondemnedTrack &track);

private:
    [[nodiscard]] bool inReprieveRange(int row) const;
    [[nodiscard]] bool countsAsReprieved(int row) const;
    void recountReprieved();

    const RosterModel &m_roster;
    std::optional<int> m_warrantSection;
    int m_struck = 0;
    int m_reprieved = 0;
    int m_unheard = 0;
    QList<int> m_stayedRows;
    std::unique_ptr<StayedModel> m_stayed;
};
