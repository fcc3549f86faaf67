#pragma once

#include "music/ScriptHost.h"

#include <QString>
#include <functional>
#include <memory>

class MusicScripting;

// Which Music this run talks to: the hosts this platform has, and the one the settings choose.
// Called once at start-up; the bridge itself never knows which host it runs on.
class MusicHosts
{
public:
    // Where the settings put the Music library: AXWRIGHT_MUSIC_LIBRARY, empty when unset.
    [[nodiscard]] static QString setting();
    // The maker of hosts of the first kind that takes the setting.
    [[nodiscard]] static ScriptHostMaker choose(const QString &setting);
    // The engine's scripting factory: each bridge compiled on a fresh host of the kind chosen now.
    [[nodiscard]] static std::function<std::unique_ptr<MusicScripting>()> scriptingFactory();
};
