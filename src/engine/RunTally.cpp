#include "engine/RunTally.h"

#include "engine/StayedModel.h"

#include <algorithm>

RunTally::RunTally(const QList<CondemnedTrack> &roster, const QSet<QString> &marked, const RowIndex &rowOf)
    : m_roster(roster), m_marked(marked), m_rowOf(rowOf)
{
}

void RunTally::setStayedModel(StayedModel *model)
{
    m_stayedModel = model;
    if (model)
        model->setReasons(&m_stayedReasons);
}

QString RunTally::stayedLine(const CondemnedTrack &track)
{
    return track.name + QStringLiteral(" \u00B7 ") + track.artist;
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
    return inReprieveRange(row) && !track.isAbsent() && !m_marked.contains(track.persistentID)
        && !track.strikeState.isStruckOrGone();
}

bool RunTally::holdsRowFor(const QString &persistentID) const
{
    return !persistentID.isEmpty() && m_rowOf.contains(persistentID);
}

void RunTally::recountReprieved()
{
    const auto end = m_warrantSection ? std::min<qsizetype>(*m_warrantSection, m_roster.size()) : m_roster.size();
    // Over the whole roster of distinct tracks, none of them struck, the unmarked are simply the rest.
    if (m_struck == 0 && end == m_roster.size() && m_rowOf.size() == m_roster.size() - m_absent) {
        m_reprieved = int(m_rowOf.size()) - m_markedTracks;
        return;
    }
    int reprieved = 0;
    for (qsizetype row = 0; row < end; ++row) {
        if (countsAsReprieved(int(row)))
            ++reprieved;
    }
    m_reprieved = reprieved;
}

void RunTally::recount(std::optional<int> warrantSection, bool marksFromRoster, bool freshRead)
{
    m_warrantSection = warrantSection;
    m_struck = 0;
    m_absent = 0;
    if (m_stayedModel)
        m_stayedModel->beginListReset();
    m_stayedRows.clear();
    m_stayedLines.clear();
    m_stayedReasons.clear();
    if (freshRead) {
        // A read's rows are all pending, and its index holds every row with a persistent ID
        // (and the one nameless row, if the Block had any).
        const bool nameless = m_rowOf.contains(QString());
        m_absent = int(m_roster.size() - (m_rowOf.size() - (nameless ? 1 : 0)));
    }
    for (int row = 0; !freshRead && row < m_roster.size(); ++row) {
        const auto &track = m_roster.at(row);
        if (track.isAbsent())
            ++m_absent;
        if (track.strikeState.isStruckOrGone())
            ++m_struck;
        else if (track.strikeState.kind() == StrikeState::Kind::Failed) {
            m_stayedRows.append(row);
            m_stayedLines.append(stayedLine(track));
            m_stayedReasons.append(track.strikeState.text());
        }
    }
    if (m_stayedModel)
        m_stayedModel->endListReset();
    if (marksFromRoster) {
        m_markedTracks = int(m_marked.size());
    } else {
        m_markedTracks = int(std::count_if(m_marked.cbegin(), m_marked.cend(),
                                           [&](const QString &id) { return holdsRowFor(id); }));
    }
    recountReprieved();
}

void RunTally::noteMark(int row, bool marking)
{
    m_markedTracks += marking ? 1 : -1;
    if (inReprieveRange(row) && !m_roster.at(row).strikeState.isStruckOrGone())
        m_reprieved += marking ? -1 : 1;
}

void RunTally::noteStateChange(int row, const StrikeState &from, const StrikeState &to)
{
    m_struck += int(to.isStruckOrGone()) - int(from.isStruckOrGone());
    if (to.isStruckOrGone() != from.isStruckOrGone() && inReprieveRange(row)
        && !m_marked.contains(m_roster.at(row).persistentID))
        m_reprieved += to.isStruckOrGone() ? -1 : 1;
    const bool wasStayed = from.kind() == StrikeState::Kind::Failed;
    const bool isStayed = to.kind() == StrikeState::Kind::Failed;
    if (wasStayed && isStayed) {
        // Stayed again, perhaps for another reason.
        const auto at = m_stayedRows.indexOf(row);
        if (at >= 0 && m_stayedReasons.at(at) != to.text()) {
            m_stayedReasons[at] = to.text();
            if (m_stayedModel)
                m_stayedModel->reasonChanged(int(at));
        }
        return;
    }
    if (wasStayed == isStayed)
        return;
    // A run goes in roster order, so the place is nearly always at the end.
    const auto at = qsizetype(std::lower_bound(m_stayedRows.cbegin(), m_stayedRows.cend(), row) - m_stayedRows.cbegin());
    if (isStayed) {
        if (m_stayedModel)
            m_stayedModel->beginLineInserted(int(at));
        m_stayedRows.insert(at, row);
        m_stayedLines.insert(at, stayedLine(m_roster.at(row)));
        m_stayedReasons.insert(at, to.text());
        if (m_stayedModel)
            m_stayedModel->endLineInserted();
    } else {
        if (m_stayedModel)
            m_stayedModel->beginLineRemoved(int(at));
        m_stayedRows.remove(at);
        m_stayedLines.remove(at);
        m_stayedReasons.remove(at);
        if (m_stayedModel)
            m_stayedModel->endLineRemoved();
    }
}
