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
    std::optional<QString> read() override
    {
        ++reads;
        return token;
    }
    bool write(const QString &value) override
    {
        ++writes;
        token = value;
        return true;
    }
    bool remove() override
    {
        ++removals;
        token.reset();
        return true;
    }
    std::optional<QString> token;
    int reads = 0;
    int writes = 0;
    int removals = 0;
};
