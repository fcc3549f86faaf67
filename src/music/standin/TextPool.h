#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Hands out one shared QString for equal texts read in one go: artists and albums repeat across
// a library, and a long read then makes each of them once.
class TextPool
{
public:
    [[nodiscard]] QString text(std::string_view utf8);
    // Two texts of one row that never repeat (a persistent ID and a name), made as one block the
    // two share: one allocation a row instead of two, its header and slack paid once. The first
    // must be ASCII, so that where it ends in UTF-16 is known; otherwise two texts are made.
    [[nodiscard]] static std::pair<QString, QString> textPair(std::string_view first, std::string_view second);

private:
    // Open addressing over a power-of-two table, looked up by the row's bytes as they stand:
    // a read asks twice a row, and a probe of one slot beats a node-based map's bucket walk.
    struct Slot
    {
        size_t hash = 0;
        bool used = false;
        std::string utf8;
        QString text;
    };
    // Past this many distinct texts, new ones are made without being kept.
    static constexpr size_t limit = 1 << 16;

    void grow();

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};
