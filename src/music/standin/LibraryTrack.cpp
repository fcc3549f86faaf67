#include "music/standin/LibraryTrack.h"

#include <cmath>
#include <cstdio>

std::optional<QString> LibraryTrack::timeText() const
{
    if (!duration)
        return std::nullopt;
    return timeText(*duration);
}

QString LibraryTrack::timeText(double seconds)
{
    const long long total = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds) : 0;
    char text[32];
    int length;
    if (total >= 3600)
        length = std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    else
        length = std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return QString::fromLatin1(text, length);
}
