#pragma once

#include <QString>
#include <memory>

class MusicHost;

// Which library this run works on: the hosts this platform has, and the one the settings choose.
// Called once at start-up; nothing else of the office knows which host it works on.
class MusicHosts
{
public:
    // Where the settings put the Music library: AXWRIGHT_MUSIC_LIBRARY, empty when unset.
    [[nodiscard]] static QString setting();
    // The host the setting chooses: a folder is a music folder, a file (or a path not there yet) the
    // stand-in's library; unset, the desktop's Music folder, with or without its Block. A setting that
    // is no absolute path nor "~/…" gets a host that says so at every read.
    [[nodiscard]] static std::unique_ptr<MusicHost> choose(const QString &setting);
};
