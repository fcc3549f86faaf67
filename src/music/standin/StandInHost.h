#pragma once

#include "music/ScriptHost.h"
#include "music/standin/MusicLibrary.h"

#include <memory>

// This platform's Music as a script host: it compiles only the office's own script and answers
// its two handlers from the stand-in library, with the error numbers Music gives.
class StandInHost : public ScriptHost
{
public:
    // Error numbers of the stand-in's own faults.
    static constexpr int generalError = -2700;      // errOSAGeneralError: the library is unusable
    static constexpr int syntaxError = -2741;       // errOSASyntaxError: a script it cannot compile
    static constexpr int eventNotHandled = -1708;   // errAEEventNotHandled: no such handler
    static constexpr int wrongParameterCount = -1721; // errAEWrongNumberArgs

    StandInHost(QString libraryPath, int timeoutMs);
    ~StandInHost() override;

    [[nodiscard]] std::optional<ScriptErrorInfo> compile(const QString &source) override;
    [[nodiscard]] Expected<Descriptor, ScriptErrorInfo> execute(const AppleEvent &event) override;

private:
    Expected<std::unique_ptr<MusicLibrary>, ScriptErrorInfo> library();
    Expected<Descriptor, ScriptErrorInfo> readBlock(MusicLibrary &library);
    Expected<Descriptor, ScriptErrorInfo> strike(MusicLibrary &library, const Descriptor &arguments);
    ScriptErrorInfo refusal(const LibraryError &error) const;

    QString m_libraryPath;
    int m_timeoutMs;
    bool m_compiled = false;
};
