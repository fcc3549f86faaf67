#include "engine/RunTally.h"

#include "engine/RosterModel.h"
#include "engine/StayedModel.h"

#include <algorithm>

RunTally::RunTally(const RosterModel &roster) : m_roster(roster), m_stayed(std::make_unique<StayedModel>()) {}

RunTally::~RunTally() = default;

QString RunTally::stayedLine(const CondemnedTrack &track)
{
    return track.name + QStringLiteral(" \u00B7 ") + track.artist;
}

int RunTally::absent() const
{
    return m_roster.absent();
}

int RunTally::markedTracks() const
{
    return m_roster.markedTracks();
}

const QStringList &RunTally::stayedLines() const
{
    return m_stayed->lines();
}

const QStringList &RunTally::stayedReasons() const
{
    return m_stayed->reasons();
}

bool RunTally::setUnheard(int count)
{
    if (m_unheard == count)
        return false;
    m_unheard = count;
    return true;
}

bool RunTally::inReprieveRange(int row) const
{
    return !m_warrantSection || row < *m_warrantSection;
}

// An unmarked subject the user spared. One already struck or gone (in an earlier run of this roster,
// before a retry narrowed the marks) was not spared, so it is never counted as reprieved.
bool RunTally::countsAsReprieved(int row) const
{
    const auto &track = m_roster.at(row);
    return inReprieveRange(row) && !track.isAbsent() && !m_roster.marked().contains(track.persistentID)
        && !track.strikeState.isStruckOrGone();
}

void RunTally::recountReprieved()
{
    const auto size = m_roster.size();
    const auto end = m_warrantSection ? std::min<qsizetype>(*m_warrantSection, size) : size;
    const auto indexed = m_roster.rowIndex().size();
    // Over the whole roster of distinct tracks, none of them struck, the unmarked are simply the rest.
    if (m_struck == 0 && end == size && indexed == size - m_roster.absent()) {
        m_reprieved = int(indexed) - m_roster.markedTracks();
        return;
    }
    int reprieved = 0;
    for (qsizetype row = 0; row < end; ++row) {
        if (countsAsReprieved(int(row)))
            ++reprieved;
    }
    m_reprieved = reprieved;
}

void RunTally::recount(std::optional<int> warrantSection, bool freshRead)
{
    m_warrantSection = warrantSection;
    m_struck = 0;
    m_stayedRows.clear();
    QStringList lines;
    QStringList reasons;
    // A read's rows are all pending: nothing struck, nothing stayed.
    for (int row = 0; !freshRead && row < m_roster.size(); ++row) {
        const auto &track = m_roster.at(row);
        if (track.strikeState.isStruckOrGone())
            ++m_struck;
        else if (track.strikeState.kind() == StrikeState::Kind::Failed) {
            m_stayedRows.append(row);
            lines.append(stayedLine(track));
            reasons.append(track.strikeState.text());
        }
    }
    m_stayed->replaceLines(std::move(lines), std::move(reasons));
    recountReprieved();
}

void RunTally::noteMark(int row, bool marking)
{
    if (inReprieveRange(row) && !m_roster.at(row).strikeState.isStruckOrGone())
        m_reprieved += marking ? -1 : 1;
}

void RunTally::noteStateChange(int row, const StrikeState &from, const StrikeState &to)
{
    m_struck += int(to.isStruckOrGone()) - int(from.isStruckOrGone());
    if (to.isStruckOrGone() != from.isStruckOrGone() && inReprieveRange(row)
        && !m_roster.marked().contains(m_roster.at(row).persistentID))
        m_reprieved += to.isStruckOrGone() ? -1 : 1;
    const bool wasStayed = from.kind() == StrikeState::Kind::Failed;
    const bool isStayed = to.kind() == StrikeState::Kind::Failed;
    if (wasStayed && isStayed) {
        // Stayed again, perhaps for another reason.
        const auto at = m_stayedRows.indexOf(row);
        if (at >= 0)
            m_stayed->setReason(int(at), to.text());
        return;
    }
    if (wasStayed == isStayed)
        return;
    // A run goes in roster order, so the place is nearly always at the end.
    const auto at = qsizetype(std::lower_bound(m_stayedRows.cbegin(), m_stayedRows.cend(), row) - m_stayedRows.cbegin());
    if (isStayed) {
        m_stayedRows.insert(at, row);
        m_stayed->insertLine(int(at), stayedLine(m_roster.at(row)), to.text());
    } else {
        m_stayedRows.remove(at);
        m_stayed->removeLine(int(at));
    }
}
