#pragma once

#include "music/Descriptor.h"

#include <QString>
#include <optional>

// The error information a script host gives back: the error-number entry and the error-message
// entry, either of which may be absent or hold a value of the wrong kind.
struct ScriptErrorInfo
{
    std::optional<Descriptor> number;
    std::optional<Descriptor> message;

    // Information with an integer number and a text message, as a well-behaved host reports it.
    [[nodiscard]] static ScriptErrorInfo of(qint32 number, const QString &message)
    {
        return ScriptErrorInfo{Descriptor::integer(number), Descriptor::text(message)};
    }
};
