/*
 * Swaps the engine's host, court, roll writer and strike pause for invented ones, remembers what
 * they replaced, and puts it all back on leaving. Seeding enters first, then fills office and
 * engine with one invented state and poses the scene asked for.
 */
#include "demo/Demonstration.h"

#include "court/WarrantOffice.h"
#include "demo/AxwrightDemo.h"
#include "demo/InventedHost.h"
#include "engine/ExecutionEngine.h"

using namespace std::chrono_literals;

namespace {
// Each invented sentence takes the time a watcher needs to see it carried out, and can be halted meanwhile.
constexpr auto inventedStrikePause = 360ms;
} // namespace

Demonstration::Demonstration() : m_host(std::make_shared<InventedHost>()) {}

Demonstration::~Demonstration() = default;

void Demonstration::enter(ExecutionEngine &engine, WarrantOffice &office)
{
    // Seeding again comes through here; a second swap would record the invented parts as the
    // office's own.
    if (m_entered)
        return;
    m_entered = true;
    // Told before it is handed over, so the screens never hear the wrong voice.
    m_host->speakAs(engine.host());
    m_ownHost = engine.setHost(m_host);
    m_ownCourt = engine.setCourt(&m_court);
    m_ownRolls = engine.setRollWriter(&m_rolls);
    m_ownPause = engine.setStrikePause(inventedStrikePause);
    // A null return must not overwrite a store already given through holdStore(). While the store
    // is aside, a release cannot remove the real token.
    if (TokenStore *own = office.setStore(nullptr))
        m_store = own;
}

void Demonstration::seed(ExecutionEngine &engine, WarrantOffice &office)
{
    const auto invented = AxwrightDemo::inventedState();
    // This scene returns before entering, so engine and office stay untouched.
    if (invented.capturing && invented.scene == QStringLiteral("frontispiece")) {
        AxwrightDemo::startCapture();
        return;
    }
    enter(engine, office);
    m_court.setStanding(invented.warrant);
    // The screens show the office sworn, with the invented warrant standing.
    office.setToken(invented.token);
    office.setStanding(invented.warrant);
    engine.seedState(invented.roster, invented.marked, invented.warrant, invented.warrantNamedCount);
    engine.resetRunState();
    engine.setPhase(Phase::roster());

    if (invented.scene == QStringLiteral("executing")) {
        const auto marked = engine.markedTracks();
        // With six marked, indices 0 to 3 are struck; with three, all are.
        for (qsizetype i = 0; i < marked.size() && i < 4; ++i)
            engine.setStrikeState(CondemnedTrack::StrikeState::struck(), marked.at(i).persistentID);
        engine.setCurrentSentence(5);
        engine.setPhase(Phase::executing());
    } else if (invented.scene == QStringLiteral("aftermath")) {
        for (const auto &track : engine.markedTracks())
            engine.setStrikeState(CondemnedTrack::StrikeState::struck(), track.persistentID);
        engine.setPhase(Phase::aftermath(false));
    }
    if (invented.capturing)
        AxwrightDemo::startCapture();
}

void Demonstration::leave(ExecutionEngine &engine, WarrantOffice &office)
{
    // Adjourned while the engine still holds the parts it ran with.
    engine.adjourn();
    if (m_entered) {
        m_entered = false;
        engine.setHost(std::exchange(m_ownHost, nullptr));
        m_host->speakAs(nullptr);
        engine.setCourt(std::exchange(m_ownCourt, nullptr));
        engine.setRollWriter(std::exchange(m_ownRolls, nullptr));
        engine.setStrikePause(m_ownPause);
    }
    // Outside the check above, since holdStore() may have supplied a store without any entry.
    if (m_store)
        office.setStore(std::exchange(m_store, nullptr));
    // Comes last: it reads the token from the store just handed back, and without one would clear
    // it.
    office.restoreAfterDemonstration();
}
