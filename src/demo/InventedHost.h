#pragma once

#include "music/MusicHost.h"

// The demonstration's library: its Block holds the invented subjects, and every strike on it is
// answered struck without anything being touched.
class InventedHost final : public MusicHost
{
public:
    [[nodiscard]] QCoro::Task<BlockRead> readBlock() override;
    [[nodiscard]] QCoro::Task<StrikeAnswer> strike(CondemnedTrack subject) override;
    [[nodiscard]] const MusicVoice &voice() const override;
    // Nothing to open: the library exists only in the demonstration.
    [[nodiscard]] LibraryPlace libraryPlace() const override { return {}; }
};
