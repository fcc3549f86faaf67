#pragma once

#include "court/TokenStore.h"

#include <QString>
#include <optional>

// The office's token kept in memory, for tests about something other than the store: it never
// reaches the secret store or a file, and counts how often the office reached for it.
class MemoryTokenStore final : public TokenStore
{
public:
    MemoryTokenStore() : TokenStore(QStringLiteral("Axwright test"), QStringLiteral("unused"), Places::FileOnly) {}
    // Each answers at once, as the private file does.
    QCoro::Task<std::optional<QString>> read() override
    {
        ++reads;
        // A copy on purpose: QCoro moves from an lvalue handed to co_return.
        co_return std::optional<QString>(token);
    }
    QCoro::Task<bool> write(QString value) override
    {
        ++writes;
        if (refuses)
            co_return false;
        token = value;
        co_return true;
    }
    QCoro::Task<bool> remove() override
    {
        ++removals;
        token.reset();
        co_return true;
    }
    std::optional<QString> token;
    // A store with nowhere to keep anything: every write fails.
    bool refuses = false;
    int reads = 0;
    int writes = 0;
    int removals = 0;
};
