#include "music/standin/TextPool.h"

#include <utility>

QString TextPool::text(std::string_view utf8)
{
    const size_t hash = std::hash<std::string_view>{}(utf8);
    if (!m_slots.empty()) {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask; m_slots[i].used; i = (i + 1) & mask) {
            if (m_slots[i].hash == hash && m_slots[i].utf8 == utf8)
                return m_slots[i].text;
        }
    }
    QString made = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    if (m_count >= limit)
        return made;
    // At most half full, so that a probe ends soon at a free slot.
    if (2 * (m_count + 1) > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].used)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, true, std::string(utf8), made};
    ++m_count;
    return made;
}

void TextPool::grow()
{
    const size_t size = m_slots.empty() ? 256 : 2 * m_slots.size();
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size));
    const size_t mask = m_slots.size() - 1;
    for (Slot &slot : old) {
        if (!slot.used)
            continue;
        size_t i = slot.hash & mask;
        while (m_slots[i].used)
            i = (i + 1) & mask;
        m_slots[i] = std::move(slot);
    }
}
