#pragma once

#include "music/MusicHost.h"

// The demonstration's library: its Block holds the invented subjects, and every strike on it is
// answered struck without anything being touched.
class InventedHost final : public MusicHost
{
public:
    [[nodiscard]] QCoro::Task<BlockRead> readBlock() override;
    [[nodiscard]] QCoro::Task<StrikeAnswer> strike(CondemnedTrack subject) override;
    // The library the office works on when the demonstration is left: its facts are the ones this
    // desktop's user lives with, so the demonstration states them too. Without one, the office's own.
    void speakAs(const MusicHost *library) { m_library = library; }
    [[nodiscard]] const MusicVoice &voice() const override;
    // Nothing to open: the library exists only in the demonstration.
    [[nodiscard]] LibraryPlace libraryPlace() const override { return {}; }

private:
    const MusicHost *m_library = nullptr;
};
