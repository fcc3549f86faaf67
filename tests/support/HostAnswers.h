#pragma once

#include "music/MusicHost.h"
#include "records/Expected.h"

#include <QCoroTask>

#include <memory>

// A host's answers waited for one at a time, as a test asks them, the event loop turning meanwhile:
// the tracks or a strike's outcome, else the fault with its number and message.
class HostAnswers
{
public:
    enum class Outcome { Struck, AlreadyGone, Mismatch };

    explicit HostAnswers(std::unique_ptr<MusicHost> host) : m_host(std::move(host)) {}

    [[nodiscard]] BlockRead read() { return QCoro::waitFor(m_host->readBlock()); }
    [[nodiscard]] StrikeAnswer answer(const CondemnedTrack &subject) { return QCoro::waitFor(m_host->strike(subject)); }

    [[nodiscard]] Expected<QList<CondemnedTrack>, MusicFault> readBlock()
    {
        BlockRead answer = read();
        if (answer.kind != BlockRead::Kind::Tracks)
            return answer.fault;
        return std::move(answer.tracks);
    }
    [[nodiscard]] Expected<Outcome, MusicFault> strike(const CondemnedTrack &subject)
    {
        const StrikeAnswer given = answer(subject);
        switch (given.kind) {
        case StrikeAnswer::Kind::Struck: return Outcome::Struck;
        case StrikeAnswer::Kind::AlreadyGone: return Outcome::AlreadyGone;
        case StrikeAnswer::Kind::Stayed: return Outcome::Mismatch;
        default: return given.fault;
        }
    }
    [[nodiscard]] MusicHost &host() { return *m_host; }

private:
    std::unique_ptr<MusicHost> m_host;
};
