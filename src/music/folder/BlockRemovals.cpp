/*
 * Gathers struck IDs in a set and rewrites the playlist without their entries: add marks work as
 * waiting, due paces it, and a write must succeed before endRun forgets any ID.
 */
#include "music/folder/BlockRemovals.h"

BlockRemovals::BlockRemovals(std::chrono::milliseconds interval) : m_interval(interval) {}

void BlockRemovals::add(const QString &persistentID)
{
    m_struck.insert(persistentID);
    m_pending = true;
}

bool BlockRemovals::due() const
{
    return m_pending && (!m_sinceWrite.isValid() || std::chrono::milliseconds(m_sinceWrite.elapsed()) >= m_interval);
}

std::optional<QString> BlockRemovals::write(const QString &playlist, const IdOf &idOf)
{
    if (!m_pending)
        return std::nullopt;
    const auto removed = PlaylistRewrite(playlist).remove([&](const Playlist::Entry &entry) { return m_struck.contains(idOf(entry.location)); });
    // Started before the result is looked at, so after a failed rewrite due also holds back for
    // the interval.
    m_sinceWrite.start();
    if (!removed) {
        m_failure = removed.error();
        return m_failure;
    }
    m_failure.reset();
    m_pending = false;
    return std::nullopt;
}

void BlockRemovals::endRun()
{
    if (m_pending)
        return;
    m_struck.clear();
    m_sinceWrite.invalidate();
}
