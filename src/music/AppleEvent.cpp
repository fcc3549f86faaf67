/*
 * Holds an event's header fields and its parameters as keyword and descriptor pairs in a plain
 * list, searched from the front. Setting a keyword again replaces its value in place, so each
 * keyword stands once and keywords() gives them in the order they were first set.
 */
#include "music/AppleEvent.h"

#include <QCoreApplication>

AppleEvent::Target AppleEvent::Target::currentProcess()
{
    return Target{QCoreApplication::applicationPid()};
}

bool AppleEvent::Target::isCurrentProcess() const
{
    return processID == QCoreApplication::applicationPid();
}

AppleEvent::AppleEvent(FourCharCode eventClass, FourCharCode eventID, Target target, qint16 returnID,
                       qint32 transactionID)
    : m_eventClass(eventClass), m_eventID(eventID), m_target(target), m_returnID(returnID),
      m_transactionID(transactionID)
{
}

void AppleEvent::setParameter(FourCharCode keyword, Descriptor value)
{
    for (auto &entry : m_parameters) {
        if (entry.first == keyword) {
            entry.second = std::move(value);
            return;
        }
    }
    m_parameters.append({keyword, std::move(value)});
}

// The pointer leads into the event's own list, so a later setParameter may leave it dangling.
const Descriptor *AppleEvent::parameter(FourCharCode keyword) const
{
    for (const auto &entry : m_parameters) {
        if (entry.first == keyword)
            return &entry.second;
    }
    return nullptr;
}

QList<FourCharCode> AppleEvent::keywords() const
{
    QList<FourCharCode> result;
    result.reserve(m_parameters.size());
    for (const auto &entry : m_parameters)
        result.append(entry.first);
    return result;
}
