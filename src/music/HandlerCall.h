#pragma once

#include "music/AppleEvent.h"
#include "music/Descriptor.h"
#include "music/ScriptErrorInfo.h"
#include "records/Expected.h"

// One call of the office's script as a host receives it: which of its two handlers, with which
// arguments. Every host refuses a malformed event with the numbers AppleScript gives.
struct HandlerCall
{
    enum class Handler { ReadBlock, Strike };

    static constexpr int eventNotHandled = -1708;     // errAEEventNotHandled: no such handler
    static constexpr int wrongParameterCount = -1721; // errAEWrongNumberArgs

    Handler handler = Handler::ReadBlock;
    Descriptor arguments = Descriptor::list(); // exactly as many as the handler takes

    // The call an event makes on the compiled script, or the error information it is refused with.
    [[nodiscard]] static Expected<HandlerCall, ScriptErrorInfo> of(const AppleEvent &event);
};
