#pragma once

#include "music/MusicHost.h"
#include "music/MusicVoice.h"
#include "music/standin/MusicLibrary.h"
#include "music/standin/StandInHost.h"

#include <QCoroTask>

#include <memory>

// The stand-in Music as the tests hand it to an engine, in place of the host the office chooses at
// start-up, and the answers of any host as a test waits for them.

// A host on the stand-in library at path (by default the one AXWRIGHT_MUSIC_LIBRARY names now).
inline std::unique_ptr<MusicHost> standInHost(const QString &path = MusicLibrary::defaultPath(),
                                              int timeoutMs = MusicLibrary::defaultTimeoutMs())
{
    return std::make_unique<StandInHost>(path, timeoutMs);
}

// The answer of a host's task, the caller's event loop turning meanwhile.
template<typename T>
T answerOf(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// A host that counts the orders it passes on to another: reads and strikes alike.
class CountingHost final : public MusicHost
{
public:
    // `runsEnded`, when given, counts the ends of runs the host is told of.
    CountingHost(std::unique_ptr<MusicHost> inner, int &orders, int *runsEnded = nullptr)
        : m_inner(std::move(inner)), m_orders(orders), m_runsEnded(runsEnded)
    {
    }

    QCoro::Task<BlockRead> readBlock() override
    {
        ++m_orders;
        return m_inner->readBlock();
    }
    QCoro::Task<StrikeAnswer> strike(CondemnedTrack subject) override
    {
        ++m_orders;
        return m_inner->strike(std::move(subject));
    }
    void runEnded() override
    {
        if (m_runsEnded)
            ++*m_runsEnded;
        m_inner->runEnded();
    }
    const MusicVoice &voice() const override { return m_inner->voice(); }
    LibraryPlace libraryPlace() const override { return m_inner->libraryPlace(); }
    QUrl consentSettingsPage() const override { return m_inner->consentSettingsPage(); }
    QUrl struckPlace() const override { return m_inner->struckPlace(); }

private:
    std::unique_ptr<MusicHost> m_inner;
    int &m_orders;
    int *m_runsEnded;
};
