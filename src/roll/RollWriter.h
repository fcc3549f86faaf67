#pragma once

#include "records/CondemnedTrack.h"
#include "records/Expected.h"
#include "roll/MortuaryRoll.h"

#include <QDateTime>
#include <QList>
#include <optional>

// Who keeps the roll of a run: written whole before the first strike. A writer that keeps none
// answers with no roll, and then no disposition is appended either.
class RollWriter
{
public:
    virtual ~RollWriter() = default;
    [[nodiscard]] virtual Expected<std::optional<MortuaryRoll>, QString> write(const QList<CondemnedTrack> &roster,
                                                                               const QList<int> &rows,
                                                                               std::optional<QDateTime> byWarrant,
                                                                               const QDateTime &at,
                                                                               const RollWording &wording) = 0;
};
