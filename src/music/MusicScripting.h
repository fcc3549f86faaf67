#pragma once

#include "records/CondemnedTrack.h"
#include "records/Expected.h"
#include "music/ScriptError.h"

#include <QList>
#include <QString>
#include <memory>

class ScriptHost;
class Descriptor;

// The bridge to Music: the system's own script, compiled once, whose two handlers are called by
// Apple events. Synchronous; main thread only.
class MusicScripting
{
public:
    enum class StrikeOutcome { Struck, AlreadyGone, Mismatch };

    // Compiles the script on this platform's Music (the stand-in library of AXWRIGHT_MUSIC_LIBRARY).
    // Null when the script cannot be created or compiled.
    [[nodiscard]] static std::unique_ptr<MusicScripting> create();
    // The same on a host of the caller's choosing.
    [[nodiscard]] static std::unique_ptr<MusicScripting> create(std::unique_ptr<ScriptHost> host);

    ~MusicScripting();

    [[nodiscard]] Expected<QList<CondemnedTrack>, ScriptError> readBlock();
    [[nodiscard]] Expected<StrikeOutcome, ScriptError> strike(const CondemnedTrack &track);

    // The script text, byte for byte.
    [[nodiscard]] static QString scriptSource();

private:
    explicit MusicScripting(std::unique_ptr<ScriptHost> host);
    [[nodiscard]] Expected<Descriptor, ScriptError> call(const QString &handler, const QList<Descriptor> &arguments);

    std::unique_ptr<ScriptHost> m_host;
};
