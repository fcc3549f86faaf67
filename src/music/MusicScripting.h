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

    // Compiles the script on the given host, the Music of this run (chosen at start-up, never here).
    // Null when there is no host or the script does not compile on it.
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
