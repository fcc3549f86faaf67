/*
 * Declares the stateless RollWriter that leaves all file handling to MortuaryRoll.
 */
#pragma once

#include "roll/RollWriter.h"

// The office's roll writer: a MortuaryRoll on disk, in the rolls folder.
class DiskRollWriter final : public RollWriter
{
public:
    // Each entry of rows is a zero-based index into roster and must lie within it; rows {4, 0}
    // writes the fifth subject first, then the first.
    [[nodiscard]] Expected<std::optional<MortuaryRoll>, QString> write(const QList<CondemnedTrack> &roster,
                                                                       const QList<int> &rows,
                                                                       std::optional<QDateTime> byWarrant,
                                                                       const QDateTime &at,
                                                                       const RollWording &wording) override;
};
