#pragma once

#include "records/CondemnedTrack.h"

#include <QList>
#include <QStringList>

// The tracks one to a line, their fields in order with "|" between, so a comparison shows which differ.
inline QString describe(const QList<CondemnedTrack> &tracks)
{
    QStringList lines;
    for (const CondemnedTrack &t : tracks)
        lines.append(QStringLiteral("%1|%2|%3|%4|%5|%6").arg(t.persistentID, t.name, t.artist, t.album).arg(t.year).arg(t.time));
    return lines.join(QLatin1Char('\n'));
}
