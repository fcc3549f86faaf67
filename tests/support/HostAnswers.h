#pragma once

#include "music/MusicHost.h"
#include "records/Expected.h"

#include <QCoroTask>

#include <memory>

namespace answers {
enum class Outcome { Struck, AlreadyGone, Mismatch };

inline Expected<QList<CondemnedTrack>, MusicFault> tracksOf(BlockRead answer)
{
    if (answer.kind != BlockRead::Kind::Tracks)
        return answer.fault;
    return std::move(answer.tracks);
}

inline Expected<Outcome, MusicFault> outcomeOf(const StrikeAnswer &given)
{
    switch (given.kind) {
    case StrikeAnswer::Kind::Struck: return Outcome::Struck;
    case StrikeAnswer::Kind::AlreadyGone: return Outcome::AlreadyGone;
    case StrikeAnswer::Kind::Stayed: return Outcome::Mismatch;
    default: return given.fault;
    }
}
} // namespace answers

// A host's answers waited for one at a time, as a test asks them, the event loop turning meanwhile:
// the tracks or a strike's outcome, else the fault with its number and message.
class HostAnswers
{
public:
    using Outcome = answers::Outcome;

    explicit HostAnswers(std::unique_ptr<MusicHost> host) : m_host(std::move(host)) {}

    [[nodiscard]] BlockRead read() { return QCoro::waitFor(m_host->readBlock()); }
    [[nodiscard]] StrikeAnswer answer(const CondemnedTrack &subject) { return QCoro::waitFor(m_host->strike(subject)); }
    [[nodiscard]] Expected<QList<CondemnedTrack>, MusicFault> readBlock() { return answers::tracksOf(read()); }
    [[nodiscard]] Expected<Outcome, MusicFault> strike(const CondemnedTrack &subject)
    {
        return answers::outcomeOf(answer(subject));
    }
    [[nodiscard]] MusicHost &host() { return *m_host; }

private:
    std::unique_ptr<MusicHost> m_host;
};

// The same answers from a library's own logic, worked out on the test's thread (where a test may
// lower its permissions) instead of on a host's worker.
template<typename Music>
class DirectAnswers
{
public:
    using Outcome = answers::Outcome;

    template<typename... Args>
    explicit DirectAnswers(Args &&...args) : m_music(std::forward<Args>(args)...) {}

    [[nodiscard]] BlockRead read() { return m_music.readBlock(); }
    [[nodiscard]] Expected<QList<CondemnedTrack>, MusicFault> readBlock() { return answers::tracksOf(read()); }
    [[nodiscard]] Expected<Outcome, MusicFault> strike(const CondemnedTrack &subject)
    {
        return answers::outcomeOf(m_music.strike(subject));
    }

private:
    Music m_music;
};
