#pragma once

#include "court/Court.h"

// The demonstration's court: it holds the invented warrant and sends nothing anywhere.
class InventedCourt final : public Court
{
public:
    QCoro::Task<> refresh() override { co_return; }
    [[nodiscard]] std::optional<Warrant> standing() const override { return m_standing; }
    void reportServed(int) override {}

    void setStanding(std::optional<Warrant> standing) { m_standing = std::move(standing); }

private:
    std::optional<Warrant> m_standing;
};
