#pragma once

#include "music/MusicHost.h"
#include "music/standin/MusicLibrary.h"

#include <memory>
#include <optional>

// The stand-in's answers, worked out where they are asked for: one thread at a time (the host's
// worker). The library is opened on first use, and again after its file was replaced or removed.
class StandInMusic
{
public:
    StandInMusic(QString libraryPath, int timeoutMs);
    ~StandInMusic();

    [[nodiscard]] BlockRead readBlock();
    [[nodiscard]] StrikeAnswer strike(const CondemnedTrack &subject);

private:
    // What tells one file from another that took its place at the same path.
    struct FileIdentity
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity &) const = default;
    };
    [[nodiscard]] static std::optional<FileIdentity> identityOf(const QString &path);

    // The open library whose consent is granted, else the fault that says why not.
    Expected<MusicLibrary *, MusicFault> commandable();
    Expected<MusicLibrary *, MusicFault> library();
    void closeLibrary();
    // The fault of an error, letting go of a connection the error leaves in doubt.
    MusicFault dropOn(const LibraryError &error);
    [[nodiscard]] static MusicFault faultOf(const LibraryError &error);

    QString m_libraryPath;
    int m_timeoutMs;
    std::unique_ptr<MusicLibrary> m_library;
    std::optional<FileIdentity> m_identity;          // of the file m_library has open
    std::optional<FileIdentity> m_sideIdentities[2]; // of its log and shared-memory files
};
