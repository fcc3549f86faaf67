/*
 * Delegates to MortuaryRoll::write and fits its result to the RollWriter signature, passing the
 * failure text on unchanged.
 */
#include "roll/DiskRollWriter.h"

Expected<std::optional<MortuaryRoll>, QString> DiskRollWriter::write(const QList<CondemnedTrack> &roster,
                                                                     const QList<int> &rows,
                                                                     std::optional<QDateTime> byWarrant,
                                                                     const QDateTime &at,
                                                                     const RollWording &wording)
{
    auto written = MortuaryRoll::write(roster, rows, byWarrant, at, wording);
    if (!written)
        return written.error();
    // The optional is always filled here: a roll that could not be written comes back as an error,
    // never as nullopt.
    return std::optional<MortuaryRoll>(written.value());
}
