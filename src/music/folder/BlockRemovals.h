#pragma once

#include "music/folder/PlaylistRewrite.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// The struck files' entries to be taken off The Block, written at the cost of the work: the
// playlist is rewritten at the first strike of a run, then at most once an interval, and when
// the run ends (the next read, or the host's end). Until then a struck file's entry stays on The
// Block; its file rests in the Trash, so a read finds it gone and its strike takes it off.
// Every file struck in a run is taken off at every rewrite, so that a struck entry that another
// program writes back goes again.
class BlockRemovals
{
public:
    // The persistent ID an entry of The Block leads to.
    using IdOf = std::function<QString(const QString &location)>;

    explicit BlockRemovals(std::chrono::milliseconds interval = std::chrono::seconds(1));

    // A file of this persistent ID was struck, or found gone.
    void add(const QString &persistentID);
    // Whether a rewrite is waiting and due now.
    [[nodiscard]] bool due() const;
    [[nodiscard]] bool pending() const { return m_pending; }
    // Why the last rewrite failed; none when it did not.
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }

    // Rewrites the playlist now, if anything waits; gives why it could not.
    std::optional<QString> write(const QString &playlist, const IdOf &idOf);
    // The run is over: once written, its struck files are forgotten.
    void endRun();

private:
    std::chrono::milliseconds m_interval;
    QSet<QString> m_struck;
    bool m_pending = false;
    QElapsedTimer m_sinceWrite; // invalid until the run's first rewrite
    std::optional<QString> m_failure;
};
