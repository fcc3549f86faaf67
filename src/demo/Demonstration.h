#pragma once

#include "demo/InventedCourt.h"
#include "demo/SilentRollWriter.h"

#include <chrono>
#include <memory>

class Court;
class ExecutionEngine;
class InventedHost;
class MusicHost;
class RollWriter;
class TokenStore;
class WarrantOffice;

// The demonstration as a substitution: the engine is handed the invented library, a court that
// sends nothing and a roll writer that writes nothing, and the office's own token store is set
// aside, until the demonstration is left and the office's own are handed back.
class Demonstration
{
public:
    Demonstration();
    ~Demonstration();
    Demonstration(const Demonstration &) = delete;
    Demonstration &operator=(const Demonstration &) = delete;

    [[nodiscard]] bool entered() const { return m_entered; }
    // The office's own store, set aside before the office was made (a launch into the
    // demonstration); handed back on leaving.
    void holdStore(TokenStore *store) { m_store = store; }

    void enter(ExecutionEngine &engine, WarrantOffice &office);
    // The invented state afresh (entering first); in capture mode the scene asked for, then the capture.
    void seed(ExecutionEngine &engine, WarrantOffice &office);
    // The engine adjourned, the office's own library, court, roll writer and store back, the office restored.
    void leave(ExecutionEngine &engine, WarrantOffice &office);

private:
    std::shared_ptr<InventedHost> m_host;
    InventedCourt m_court;
    SilentRollWriter m_rolls;
    bool m_entered = false;
    std::shared_ptr<MusicHost> m_ownHost;
    Court *m_ownCourt = nullptr;
    RollWriter *m_ownRolls = nullptr;
    TokenStore *m_store = nullptr;
    std::chrono::milliseconds m_ownPause{0};
};
