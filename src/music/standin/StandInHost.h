#pragma once

#include "music/HandlerCall.h"
#include "music/ScriptHost.h"
#include "music/standin/MusicLibrary.h"

#include <memory>
#include <optional>

// This platform's Music as a script host: it compiles only the office's own script and answers
// its two handlers from the stand-in library, with the error numbers Music gives.
class StandInHost : public ScriptHost
{
public:
    // Error numbers of the stand-in's own faults.
    static constexpr int generalError = -2700;      // errOSAGeneralError: the library is unusable
    static constexpr int syntaxError = -2741;       // errOSASyntaxError: a script it cannot compile
    static constexpr int eventNotHandled = HandlerCall::eventNotHandled;
    static constexpr int wrongParameterCount = HandlerCall::wrongParameterCount;

    StandInHost(QString libraryPath, int timeoutMs);
    // The stand-in takes any setting of the Music library: the file it names, else the standard
    // library; the wait for a locked library is AXWRIGHT_MUSIC_TIMEOUT_MS, read now.
    [[nodiscard]] static ScriptHostMaker choose(const QString &setting);
    ~StandInHost() override;

    [[nodiscard]] std::optional<ScriptErrorInfo> compile(const QString &source) override;
    [[nodiscard]] Expected<Descriptor, ScriptErrorInfo> execute(const AppleEvent &event) override;

private:
    // What tells one file from another that took its place at the same path.
    struct FileIdentity
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity &) const = default;
    };
    [[nodiscard]] static std::optional<FileIdentity> identityOf(const QString &path);

    // The open library, opened on first use and again after its file was replaced or removed.
    Expected<MusicLibrary *, ScriptErrorInfo> library();
    void closeLibrary();
    // The refusal of an error, letting go of a connection the error leaves in doubt.
    ScriptErrorInfo dropOn(const LibraryError &error);
    Expected<Descriptor, ScriptErrorInfo> readBlock(MusicLibrary &library);
    Expected<Descriptor, ScriptErrorInfo> strike(MusicLibrary &library, const Descriptor &arguments);
    ScriptErrorInfo refusal(const LibraryError &error) const;

    QString m_libraryPath;
    int m_timeoutMs;
    bool m_compiled = false;
    std::unique_ptr<MusicLibrary> m_library;
    std::optional<FileIdentity> m_identity;          // of the file m_library has open
    std::optional<FileIdentity> m_sideIdentities[2]; // of its log and shared-memory files
};
