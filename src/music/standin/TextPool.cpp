#include "music/standin/TextPool.h"

#include <QVarLengthArray>

#include <algorithm>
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

std::pair<QString, QString> TextPool::textPair(std::string_view first, std::string_view second)
{
    const auto ascii = [](char c) { return uchar(c) < 0x80; };
    if (!std::all_of(first.begin(), first.end(), ascii))
        return {QString::fromUtf8(first.data(), qsizetype(first.size())), QString::fromUtf8(second.data(), qsizetype(second.size()))};
    // Decoded in one go as "first NUL second": each text then ends in a NUL of its own, as a
    // QString's data must.
    QVarLengthArray<char, 256> bytes;
    bytes.append(first.data(), qsizetype(first.size()));
    bytes.append('\0');
    bytes.append(second.data(), qsizetype(second.size()));
    QString head = QString::fromUtf8(bytes.constData(), bytes.size());
    // A QString may start anywhere in its block, as one does once its front is removed; the copy
    // shares the block by its count, so either text is copied out before it is changed.
    QString tail = head;
    const auto split = qsizetype(first.size());
    tail.data_ptr().ptr += split + 1;
    tail.data_ptr().size -= split + 1;
    head.data_ptr().size = split;
    return {std::move(head), std::move(tail)};
}
