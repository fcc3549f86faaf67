#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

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
    // Looked up by the row's bytes as they stand, without making a key first.
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // Past this many distinct texts, new ones are made without being kept.
    static constexpr size_t limit = 1 << 16;

    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
};
