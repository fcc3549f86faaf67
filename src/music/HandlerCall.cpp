/*
 * Turns an Apple event into a checked handler call or an error. It tests the event's codes, target
 * and the presence of a handler name, then that name against the two handlers, then the argument
 * count; the first test that fails decides the error.
 */
#include "music/HandlerCall.h"

#include "music/FourCharCode.h"

Expected<HandlerCall, ScriptErrorInfo> HandlerCall::of(const AppleEvent &event)
{
    const Descriptor *nameParameter = event.parameter(AECode::subroutineName);
    const auto handler = nameParameter ? nameParameter->textValue() : std::nullopt;
    if (event.eventClass() != AECode::appleScriptSuite || event.eventID() != AECode::subroutineEvent || !handler
        || !event.target().isCurrentProcess())
        return ScriptErrorInfo::of(eventNotHandled, QStringLiteral("The script doesn’t understand the «event %1%2» message.")
                                                        .arg(fourCharText(event.eventClass()), fourCharText(event.eventID())));

    const Descriptor *given = event.parameter(AECode::directObject);
    HandlerCall call;
    // A direct object that is absent or no list leaves the default empty list: readblock then
    // still passes, while strike is refused with a count of 0.
    if (given && given->isList())
        call.arguments = *given;
    // AppleScript's handler names ignore case.
    const bool isReadBlock = handler->compare(QStringLiteral("readblock"), Qt::CaseInsensitive) == 0;
    const bool isStrike = handler->compare(QStringLiteral("strike"), Qt::CaseInsensitive) == 0;
    if (!isReadBlock && !isStrike)
        return ScriptErrorInfo::of(eventNotHandled, QStringLiteral("The script doesn’t understand the “%1” message.").arg(*handler));
    const int expected = isReadBlock ? 0 : 3;
    // Only the count is checked, not the kinds: three integers pass as strike's arguments.
    if (call.arguments.itemCount() != expected)
        return ScriptErrorInfo::of(wrongParameterCount, QStringLiteral("%1 takes %2 parameters, not %3.")
                                                            .arg(*handler)
                                                            .arg(expected)
                                                            .arg(call.arguments.itemCount()));
    call.handler = isReadBlock ? Handler::ReadBlock : Handler::Strike;
    return call;
}
