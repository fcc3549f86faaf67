#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <unordered_map>

// Hands out one shared QString for equal texts read in one go: artists and albums repeat across
// a library, and a long read then makes each of them once.
class TextPool
{
public:
    [[nodiscard]] QString text(std::string_view utf8);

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
