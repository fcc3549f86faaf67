#pragma once

#include <QHash>
#include <QStringView>
#include <bit>
#include <cstdint>
#include <vector>

// Row numbers by text key, for lists of a hundred thousand rows: an open-addressed table of
// (hash, row) pairs that sits in a few cache lines per probe. The keys themselves stay in the
// caller's rows; `same(row)` tells whether the row at a slot has the key looked for, and is only
// asked when the full 64-bit hashes agree.
class FlatIndex
{
public:
    static constexpr int none = -1;

    [[nodiscard]] static std::uint64_t hashOf(QStringView key)
    {
        // Zero marks an empty slot, so no key may hash to it.
        return std::uint64_t(qHash(key, std::size_t(0x9E3779B97F4A7C15ull))) | 1u;
    }

    void reset(qsizetype expected)
    {
        const auto wanted = std::bit_ceil(std::size_t(expected < 4 ? 8 : expected * 2));
        m_slots.assign(wanted, Slot{});
        m_mask = wanted - 1;
        m_size = 0;
    }

    [[nodiscard]] qsizetype size() const { return m_size; }

    template<typename Same>
    [[nodiscard]] int find(std::uint64_t hash, Same same) const
    {
        if (m_slots.empty())
            return none;
        for (auto at = std::size_t(hash) & m_mask;; at = (at + 1) & m_mask) {
            const auto &slot = m_slots[at];
            if (slot.hash == 0)
                return none;
            if (slot.hash == hash && same(slot.row))
                return slot.row;
        }
    }

    // Inserts row under the key unless the key is there already; gives the row that holds it.
    template<typename Same>
    int insert(std::uint64_t hash, int row, Same same)
    {
        if (std::size_t(m_size + 1) * 2 > m_slots.size())
            grow();
        for (auto at = std::size_t(hash) & m_mask;; at = (at + 1) & m_mask) {
            auto &slot = m_slots[at];
            if (slot.hash == 0) {
                slot = Slot{hash, row};
                ++m_size;
                return row;
            }
            if (slot.hash == hash && same(slot.row))
                return slot.row;
        }
    }

    // Every row number r becomes moved[r], after the rows were rearranged.
    void remap(const std::vector<int> &moved)
    {
        for (auto &slot : m_slots) {
            if (slot.hash == 0)
                continue;
            slot.row = moved[std::size_t(slot.row)];
        }
    }

private:
    struct Slot
    {
        std::uint64_t hash = 0;
        int row = none;
    };

    void grow()
    {
        const auto old = std::move(m_slots);
        m_slots.assign(old.empty() ? 8 : old.size() * 2, Slot{});
        m_mask = m_slots.size() - 1;
        for (const auto &slot : old) {
            if (slot.hash == 0)
                continue;
            auto at = std::size_t(slot.hash) & m_mask;
            while (m_slots[at].hash != 0)
                at = (at + 1) & m_mask;
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    qsizetype m_size = 0;
};
