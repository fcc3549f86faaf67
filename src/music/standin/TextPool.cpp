#include "music/standin/TextPool.h"

#include <cstring>
#include <limits>

namespace {

// FNV-1a: the texts are short, and it is cheap.
quint64 hashOf(std::string_view text)
{
    quint64 hash = 1469598103934665603ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

QString TextPool::text(std::string_view utf8)
{
    if (m_entries.empty())
        m_entries.resize(1024);
    const quint64 hash = hashOf(utf8);
    const size_t mask = m_entries.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        Entry &entry = m_entries[slot];
        if (entry.value.isNull())
            break;
        if (entry.hash == hash && entry.keySize == utf8.size()
            && std::memcmp(m_keys.data() + entry.keyOffset, utf8.data(), utf8.size()) == 0)
            return entry.value;
    }
    QString made = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // The null QString marks a free slot, so an empty text is kept as a non-null empty one.
    if (made.isNull())
        made = QString(QLatin1String(""));
    if (m_count >= limit || m_keys.size() + utf8.size() > std::numeric_limits<quint32>::max())
        return made;
    if (2 * (m_count + 1) > m_entries.size())
        grow();
    const size_t newMask = m_entries.size() - 1;
    size_t slot = hash & newMask;
    while (!m_entries[slot].value.isNull())
        slot = (slot + 1) & newMask;
    m_entries[slot] = Entry{hash, quint32(m_keys.size()), quint32(utf8.size()), made};
    m_keys.append(utf8);
    ++m_count;
    return made;
}

void TextPool::grow()
{
    std::vector<Entry> old(m_entries.size() * 2);
    old.swap(m_entries);
    const size_t mask = m_entries.size() - 1;
    for (Entry &entry : old) {
        if (entry.value.isNull())
            continue;
        size_t slot = entry.hash & mask;
        while (!m_entries[slot].value.isNull())
            slot = (slot + 1) & mask;
        m_entries[slot] = std::move(entry);
    }
}
