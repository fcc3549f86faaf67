/*
 * Compares texts regardless of case and accent form, and formats seconds as a clock time by
 * filling a buffer from its end backwards.
 */
#include "music/MusicText.h"

#include <algorithm>

bool MusicText::sameText(const QString &a, const QString &b)
{
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    return a.normalized(QString::NormalizationForm_C)
               .compare(b.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive)
        == 0;
}

QString MusicText::timeText(qint64 total)
{
    // A negative length counts as 0. For 3725 the steps write 05, then 62 % 60 as 02, then 1,
    // giving 1:02:05.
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
