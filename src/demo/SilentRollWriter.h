#pragma once

#include "roll/RollWriter.h"

// The demonstration's roll writer: its runs strike nothing, so no roll is written.
class SilentRollWriter final : public RollWriter
{
public:
    [[nodiscard]] Expected<std::optional<MortuaryRoll>, QString> write(const QList<CondemnedTrack> &, const QList<int> &,
                                                                       std::optional<QDateTime>,
                                                                       const QDateTime &, const RollWording &) override
    {
        return std::optional<MortuaryRoll>();
    }
};
