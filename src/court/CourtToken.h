#pragma once

#include <QStringView>

// The court's token travels as the value of a header on every request that carries it, so the
// office takes only what such a value holds as it is: 1 to 4096 visible ASCII characters (0x21 to
// 0x7E). No space, no tab, no control character (a CR or LF would end the header and start another
// of the court's choosing), nothing beyond ASCII. A claim answered with anything else is a wrong
// answer, and a token read back from a store that fails this is not used.
namespace CourtToken {

inline constexpr qsizetype maxLength = 4096;

[[nodiscard]] inline bool isWellFormed(QStringView token)
{
    if (token.isEmpty() || token.size() > maxLength)
        return false;
    for (const QChar c : token) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

} // namespace CourtToken
