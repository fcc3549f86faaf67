#pragma once

#include "court/Warrant.h"

#include <QCoroTask>
#include <optional>

// What a run and a read ask of the court: the standing warrant fetched afresh and as it stands,
// and the report of service once a run has ended. The office's court is the WarrantOffice; the
// demonstration's is one that sends nothing.
class Court
{
public:
    virtual ~Court() = default;
    virtual QCoro::Task<> refresh() = 0;
    [[nodiscard]] virtual std::optional<Warrant> standing() const = 0;
    virtual void reportServed(int struck) = 0;
};
