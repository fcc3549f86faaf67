/*
 * Rounds a duration to whole seconds, then hands the total to MusicText for display.
 */
#include "music/standin/LibraryTrack.h"

#include "music/MusicText.h"

#include <cmath>
#include <algorithm>

std::optional<QString> LibraryTrack::timeText() const
{
    if (!duration)
        return std::nullopt;
    return timeText(*duration);
}

QString LibraryTrack::timeText(double seconds)
{
    return timeTextOfWholeSeconds(wholeSeconds(seconds));
}

qint64 LibraryTrack::wholeSeconds(double seconds)
{
    // The cap keeps llround() within range. 59.5 gives 60; infinity, NaN and negatives give 0.
    return std::isfinite(seconds) && seconds > 0 ? std::llround(std::min(seconds, 1e15)) : 0;
}

QString LibraryTrack::timeTextOfWholeSeconds(qint64 total)
{
    return MusicText::timeText(total);
}
