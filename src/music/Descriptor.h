#pragma once

#include "music/FourCharCode.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

// One Apple-event value: a text, a 32-bit integer, a list of descriptors, AppleScript's missing
// value, or a value of another kind (a real, a date, an object reference…) that has no text value.
// Values are compared and read without coercion: only a text has a text value, only an integer
// an integer value.
class Descriptor
{
public:
    enum class Kind { Missing, Text, Integer, List, Other };

    Descriptor() = default; // the missing value
    [[nodiscard]] static Descriptor missingValue() { return {}; }
    [[nodiscard]] static Descriptor text(QString value);
    [[nodiscard]] static Descriptor integer(qint32 value);
    [[nodiscard]] static Descriptor list(QList<Descriptor> items = {});
    // A value of the given descriptor type that carries no text or integer ('doub', 'ldt ', 'obj ').
    [[nodiscard]] static Descriptor other(FourCharCode type);

    [[nodiscard]] Kind kind() const { return Kind(m_value.index()); }
    [[nodiscard]] bool isList() const { return kind() == Kind::List; }
    [[nodiscard]] bool isMissingValue() const { return kind() == Kind::Missing; }
    // The descriptor type of an Other value; 0 for the kinds above.
    [[nodiscard]] FourCharCode otherType() const;

    // The number of items of a list; 0 for every other kind.
    [[nodiscard]] int itemCount() const;
    // The item at a position counted from 1; null when there is none (or this is no list).
    [[nodiscard]] const Descriptor *item(int position) const;
    [[nodiscard]] Descriptor *item(int position);

    [[nodiscard]] std::optional<QString> textValue() const;
    [[nodiscard]] std::optional<qint32> int32Value() const;
    // The text value moved out, leaving an empty text behind: for a reader that is done with
    // the descriptor and would rather not copy every text of a long answer.
    [[nodiscard]] std::optional<QString> takeTextValue();

    // Inserts into a list at a position counted from 1 (itemCount() + 1 appends). False, and
    // nothing changed, when this is no list or the position is outside 1 … itemCount() + 1.
    bool insert(const Descriptor &item, int position);
    // Appends to a list; false when this is no list.
    bool append(const Descriptor &item);
    bool append(Descriptor &&item);
    // Makes room for a list's items ahead of a long run of appends.
    void reserve(int count);
    // Removes a list's first `count` items (all of them when there are fewer). The whole pages
    // they took are given back to the system at once, not when the list goes: a reader that
    // walks a long answer in order and builds its own records from it then never holds both whole.
    void removeLeading(int count);

    bool operator==(const Descriptor &other) const;

private:
    // In the order of Kind.
    struct OtherType
    {
        FourCharCode code;
        bool operator==(const OtherType &) const = default;
    };
    using Value = std::variant<std::monostate, QString, qint32, QList<Descriptor>, OtherType>;
    explicit Descriptor(Value value) : m_value(std::move(value)) {}

    Value m_value;
};

// Its parts (a text, a list, plain values) may be moved in memory as bytes, so long lists grow cheaply.
Q_DECLARE_TYPEINFO(Descriptor, Q_RELOCATABLE_TYPE);

// Inline: a long answer's reader and writer call these for every item.
inline Descriptor Descriptor::text(QString value)
{
    return Descriptor(Value(std::in_place_index<1>, std::move(value)));
}

inline Descriptor Descriptor::integer(qint32 value)
{
    return Descriptor(Value(std::in_place_index<2>, value));
}

inline const Descriptor *Descriptor::item(int position) const
{
    const auto *items = std::get_if<QList<Descriptor>>(&m_value);
    if (!items || position < 1 || position > items->size())
        return nullptr;
    return &items->at(position - 1);
}

inline std::optional<QString> Descriptor::takeTextValue()
{
    auto *text = std::get_if<QString>(&m_value);
    return text ? std::optional<QString>(std::move(*text)) : std::nullopt;
}

inline Descriptor *Descriptor::item(int position)
{
    auto *items = std::get_if<QList<Descriptor>>(&m_value);
    if (!items || position < 1 || position > items->size())
        return nullptr;
    return &(*items)[position - 1];
}

inline std::optional<qint32> Descriptor::int32Value() const
{
    const auto *integer = std::get_if<qint32>(&m_value);
    return integer ? std::optional<qint32>(*integer) : std::nullopt;
}
