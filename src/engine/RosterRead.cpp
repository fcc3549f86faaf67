/*
 * Carries one library read through a single coroutine: pause, refresh the court, read the tracks,
 * settle them on the worker thread, then emit landed, or faulted when the answer holds no tracks.
 * After each wait self is tested before any member is touched, since the object may have been
 * destroyed meanwhile.
 */
#include "engine/RosterRead.h"

#include "court/Court.h"
#include "engine/Pause.h"
#include "music/WorkerThread.h"

#include <QPointer>
#include <QScopeGuard>

using namespace std::chrono_literals;

namespace {

constexpr auto readPause = 30ms;

} // namespace

RosterRead::RosterRead(Sources sources, QList<CondemnedTrack> rosterThen, QSet<QString> marksThen, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)), m_rosterThen(std::move(rosterThen)), m_marksThen(std::move(marksThen))
{
}

void RosterRead::start()
{
    steps();
}

bool RosterRead::stillWanted() const
{
    return m_sources.host() && m_sources.wanted();
}

QCoro::Task<> RosterRead::steps()
{
    const QPointer<RosterRead> self(this);
    // Runs on each way out of the coroutine. If the object was destroyed during a wait, self is
    // null and there is nothing left to delete.
    const auto gone = qScopeGuard([self] {
        if (self)
            self->deleteLater();
    });
    co_await Pause(readPause);
    if (!self || !m_sources.wanted())
        co_return;
    if (auto *court = m_sources.court())
        co_await court->refresh();
    // Nothing of the library is touched once the office has moved on meanwhile.
    if (!self || !stillWanted())
        co_return;
    auto reading = m_sources.host()->readBlock();
    BlockRead answer = co_await std::move(reading);
    if (!self || !stillWanted())
        co_return;
    if (answer.kind != BlockRead::Kind::Tracks) {
        Q_EMIT faulted(answer);
        co_return;
    }
    // Asked for again, as the court may have been replaced during the waits; without one the
    // settling gets no standing warrant.
    auto *court = m_sources.court();
    // Named, not a temporary of the awaiting expression: what it holds lives in one place.
    std::function<std::shared_ptr<ReadOutcome>()> settle =
        [tracks = std::move(answer.tracks), standing = court ? court->standing() : std::nullopt,
         rosterThen = std::move(m_rosterThen), marksThen = std::move(m_marksThen),
         warrantThen = m_sources.rosterWarrant()]() mutable {
            // An earlier row without a mark was spared: rows A, B, C with marks A and C give the
            // set {B}.
            QSet<QString> reprieved;
            for (const auto &track : std::as_const(rosterThen)) {
                if (!marksThen.contains(track.persistentID))
                    reprieved.insert(track.persistentID);
            }
            // Let go before the settling, so this closure does not hold the earlier roster while
            // the new one is built.
            rosterThen = {};
            return std::make_shared<ReadOutcome>(settleRead(
                std::move(tracks), standing, EarlierChoices{std::move(reprieved), std::move(marksThen), warrantThen}));
        };
    auto settling = m_sources.settler->run<std::shared_ptr<ReadOutcome>>(std::move(settle));
    const auto settled = co_await std::move(settling);
    if (!self || !stillWanted() || !settled)
        co_return;
    Q_EMIT landed(settled);
}
