#pragma once

#include <QString>
#include <QtGlobal>

// Apple-event codes are four ASCII characters packed big-endian into 32 bits ('ascr', '----').
using FourCharCode = quint32;

[[nodiscard]] constexpr FourCharCode fourCharCode(const char (&code)[5])
{
    return (FourCharCode(quint8(code[0])) << 24) | (FourCharCode(quint8(code[1])) << 16)
        | (FourCharCode(quint8(code[2])) << 8) | FourCharCode(quint8(code[3]));
}

// The four characters of a code, for messages.
[[nodiscard]] inline QString fourCharText(FourCharCode code)
{
    const char text[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    return QString::fromLatin1(text, 4);
}

// The codes the bridge speaks.
namespace AECode {
inline constexpr FourCharCode appleScriptSuite = fourCharCode("ascr"); // kASAppleScriptSuite
inline constexpr FourCharCode subroutineEvent = fourCharCode("psbr");  // kASSubroutineEvent
inline constexpr FourCharCode subroutineName = fourCharCode("snam");   // keyASSubroutineName
inline constexpr FourCharCode directObject = fourCharCode("----");     // keyDirectObject
}
