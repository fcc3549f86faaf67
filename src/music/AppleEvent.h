#pragma once

#include "music/Descriptor.h"
#include "music/FourCharCode.h"

#include <QList>
#include <QtGlobal>
#include <utility>

// One Apple event: its class and ID, its target, its return and transaction IDs and its keyword
// parameters. The bridge only ever addresses its own process, where the compiled script runs.
class AppleEvent
{
public:
    static constexpr qint16 autoGenerateReturnID = -1; // kAutoGenerateReturnID
    static constexpr qint32 anyTransactionID = 0;      // kAnyTransactionID

    // The process an event is addressed to.
    struct Target
    {
        qint64 processID = 0;
        [[nodiscard]] static Target currentProcess();
        [[nodiscard]] bool isCurrentProcess() const;
        bool operator==(const Target &) const = default;
    };

    AppleEvent(FourCharCode eventClass, FourCharCode eventID, Target target, qint16 returnID, qint32 transactionID);

    [[nodiscard]] FourCharCode eventClass() const { return m_eventClass; }
    [[nodiscard]] FourCharCode eventID() const { return m_eventID; }
    [[nodiscard]] Target target() const { return m_target; }
    [[nodiscard]] qint16 returnID() const { return m_returnID; }
    [[nodiscard]] qint32 transactionID() const { return m_transactionID; }

    // Puts a descriptor under a keyword, replacing what stood there.
    void setParameter(FourCharCode keyword, Descriptor value);
    // The descriptor under a keyword; null when there is none.
    [[nodiscard]] const Descriptor *parameter(FourCharCode keyword) const;
    [[nodiscard]] QList<FourCharCode> keywords() const;

private:
    FourCharCode m_eventClass;
    FourCharCode m_eventID;
    Target m_target;
    qint16 m_returnID;
    qint32 m_transactionID;
    QList<std::pair<FourCharCode, Descriptor>> m_parameters;
};
