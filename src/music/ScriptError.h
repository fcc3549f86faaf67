#pragma once

#include <QString>

// The Music bridge's failure value: the Apple-event error number and its message.
struct ScriptError
{
    int number = 0;
    QString message;

    static constexpr int eventNotPermitted = -1743; // the user withheld automation consent
    static constexpr int noSuchObject = -1728;      // the object asked for does not exist
    static constexpr int blockShifted = -90001;     // the bridge's own: lists of unequal length
    static constexpr int timedOut = -1712;          // Music did not answer within the time allowed
};
