#include "music/standin/LibraryTrack.h"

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
    return std::isfinite(seconds) && seconds > 0 ? std::llround(std::min(seconds, 1e15)) : 0;
}

QString LibraryTrack::timeTextOfWholeSeconds(qint64 total)
{
    total = std::max<qint64>(total, 0);
    // Written by hand: this runs once for every track of a read.
    char text[32];
    char *end = text + sizeof text;
    char *at = end;
    const auto twoDigits = [&at](qint64 value) {
        *--at = char('0' + value % 10);
        *--at = char('0' + value / 10);
    };
    twoDigits(total % 60);
    *--at = ':';
    qint64 rest = total / 60;
    if (total >= 3600) {
        twoDigits(rest % 60);
        *--at = ':';
        rest /= 60;
    }
    do {
        *--at = char('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    return QString::fromLatin1(at, end - at);
}
