#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

// Hands out one shared QString for equal texts read in one go: artists and albums repeat across
// a library, and a long read then makes each of them once. An open-addressed table, since it is
// asked once for every artist and album of the read.
class TextPool
{
public:
    [[nodiscard]] QString text(std::string_view utf8);

private:
    struct Entry
    {
        quint64 hash = 0;
        quint32 keyOffset = 0;
        quint32 keySize = 0;
        QString value; // null: a free slot
    };
    // Past this many distinct texts, new ones are made without being kept.
    static constexpr size_t limit = 1 << 16;

    void grow();

    std::vector<Entry> m_entries; // a power of two in size, at most half full
    std::string m_keys;           // the UTF-8 bytes of every kept text, end to end
    size_t m_count = 0;
};
