#pragma once

#include <QHash>
#include <QStringView>
#include <bit>
#include <cstdint>
#include <vector>

// Row numbers by text key, for lists of a hundred thousand rows: an open-addressed table of
// (tag, row) pairs, eight bytes a slot, so that a probe costs one cache line. The keys themselves
// stay in the caller's rows; `same(row)` tells whether the row at a slot has the key looked for,
// and is only asked when the tags agree. Callers that know their next keys may prefetch() them.
class FlatIndex
{
public:
    static constexpr int none = -1;

    [[nodiscard]] static std::uint64_t hashOf(QStringView key)
    {
        return std::uint64_t(qHash(key, std::size_t(0x9E3779B97F4A7C15ull)));
    }

    void reset(qsizetype expected)
    {
        const auto wanted = std::bit_ceil(std::size_t(expected < 4 ? 8 : expected * 2));
        m_slots.assign(wanted, Slot{});
        m_mask = wanted - 1;
        m_size = 0;
    }

    [[nodiscard]] qsizetype size() const { return m_size; }

    void prefetch(std::uint64_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[std::size_t(hash) & m_mask]);
    }

    template<typename Same>
    [[nodiscard]] int find(std::uint64_t hash, Same same) const
    {
        if (m_slots.empty())
            return none;
        const auto tag = tagOf(hash);
        for (auto at = std::size_t(hash) & m_mask;; at = (at + 1) & m_mask) {
            const auto &slot = m_slots[at];
            if (slot.tag == 0)
                return none;
            if (slot.tag == tag && same(slot.row))
                return slot.row;
        }
    }

    // Inserts row under the key unless the key is there already; gives the row that holds it.
    template<typename Same>
    int insert(std::uint64_t hash, int row, Same same)
    {
        if (std::size_t(m_size + 1) * 2 > m_slots.size())
            grow();
        const auto tag = tagOf(hash);
        for (auto at = std::size_t(hash) & m_mask;; at = (at + 1) & m_mask) {
            auto &slot = m_slots[at];
            if (slot.tag == 0) {
                slot = Slot{tag, row, std::uint32_t(hash)};
                ++m_size;
                return row;
            }
            if (slot.tag == tag && same(slot.row))
                return slot.row;
        }
    }

    // Every row number r becomes moved[r], after the rows were rearranged.
    void remap(const std::vector<int> &moved)
    {
        for (auto &slot : m_slots) {
            if (slot.tag != 0)
                slot.row = moved[std::size_t(slot.row)];
        }
    }

private:
    // The tag is the hash's upper half (never zero: zero marks an empty slot); the lower half
    // is kept as well so that the table can grow without the keys.
    struct Slot
    {
        std::uint32_t tag = 0;
        int row = none;
        std::uint32_t low = 0;
    };
    static std::uint32_t tagOf(std::uint64_t hash) { return std::uint32_t(hash >> 32) | 1u; }

    void grow()
    {
        const auto old = std::move(m_slots);
        m_slots.assign(old.empty() ? 8 : old.size() * 2, Slot{});
        m_mask = m_slots.size() - 1;
        for (const auto &slot : old) {
            if (slot.tag == 0)
                continue;
            auto at = std::size_t(slot.low) & m_mask;
            while (m_slots[at].tag != 0)
                at = (at + 1) & m_mask;
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    qsizetype m_size = 0;
};
