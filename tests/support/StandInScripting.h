#pragma once

#include "music/MusicScripting.h"
#include "music/standin/MusicLibrary.h"
#include "music/standin/StandInHost.h"

#include <functional>
#include <memory>

// The stand-in Music as the tests hand it to an engine, in place of the host the office chooses at
// start-up.

// A bridge on the stand-in library at path; null when it does not compile.
inline std::unique_ptr<MusicScripting> standInScripting(const QString &path, int timeoutMs = MusicLibrary::defaultTimeoutMs())
{
    return MusicScripting::create(std::make_unique<StandInHost>(path, timeoutMs));
}

// A bridge on the library AXWRIGHT_MUSIC_LIBRARY names when it is made (else the standard one).
inline std::unique_ptr<MusicScripting> standInScripting()
{
    return standInScripting(MusicLibrary::defaultPath());
}

// The engine's scripting factory for the stand-in: the setting is read each time a bridge is made,
// so a test may point it elsewhere between reads.
inline std::function<std::unique_ptr<MusicScripting>()> standInScriptingFactory()
{
    return [] { return standInScripting(); };
}
