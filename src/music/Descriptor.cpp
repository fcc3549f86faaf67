/*
 * Builds and reads a tagged value held in one variant. The factories choose the alternative by
 * index, and kind() casts that same index to Kind, so the variant's order and the enum's must stay
 * in step. Readers ask for one alternative and answer with an empty optional, zero or null when
 * another is held.
 */
#include "music/Descriptor.h"

Descriptor Descriptor::text(QString value)
{
    return Descriptor(Value(std::in_place_index<1>, std::move(value)));
}

Descriptor Descriptor::integer(qint32 value)
{
    return Descriptor(Value(std::in_place_index<2>, value));
}

Descriptor Descriptor::list(QList<Descriptor> items)
{
    return Descriptor(Value(std::in_place_index<3>, std::move(items)));
}

Descriptor Descriptor::other(FourCharCode type)
{
    return Descriptor(Value(std::in_place_index<4>, OtherType{type}));
}

FourCharCode Descriptor::otherType() const
{
    const auto *other = std::get_if<OtherType>(&m_value);
    return other ? other->code : 0;
}

int Descriptor::itemCount() const
{
    const auto *items = std::get_if<QList<Descriptor>>(&m_value);
    return items ? int(items->size()) : 0;
}

const Descriptor *Descriptor::item(int position) const
{
    const auto *items = std::get_if<QList<Descriptor>>(&m_value);
    // In a list of three, positions 1 to 3 give indexes 0 to 2, while 0 and 4 give null.
    if (!items || position < 1 || position > items->size())
        return nullptr;
    return &items->at(position - 1);
}

std::optional<QString> Descriptor::textValue() const
{
    const auto *text = std::get_if<QString>(&m_value);
    return text ? std::optional<QString>(*text) : std::nullopt;
}

std::optional<QString> Descriptor::takeTextValue()
{
    auto *text = std::get_if<QString>(&m_value);
    // Only the string's content moves; the variant keeps its alternative, so kind() still says
    // Text afterwards.
    return text ? std::optional<QString>(std::move(*text)) : std::nullopt;
}

Descriptor *Descriptor::item(int position)
{
    auto *items = std::get_if<QList<Descriptor>>(&m_value);
    if (!items || position < 1 || position > items->size())
        return nullptr;
    // Non-const access detaches a shared list first, so a change through this pointer does not
    // reach other copies.
    return &(*items)[position - 1];
}

std::optional<qint32> Descriptor::int32Value() const
{
    const auto *integer = std::get_if<qint32>(&m_value);
    return integer ? std::optional<qint32>(*integer) : std::nullopt;
}

bool Descriptor::insert(const Descriptor &item, int position)
{
    auto *items = std::get_if<QList<Descriptor>>(&m_value);
    // One past the end is allowed: with two items, position 3 becomes index 2 and appends, while 4
    // is refused.
    if (!items || position < 1 || position > items->size() + 1)
        return false;
    items->insert(position - 1, item);
    return true;
}

bool Descriptor::append(const Descriptor &item)
{
    auto *items = std::get_if<QList<Descriptor>>(&m_value);
    if (!items)
        return false;
    items->append(item);
    return true;
}

bool Descriptor::append(Descriptor &&item)
{
    auto *items = std::get_if<QList<Descriptor>>(&m_value);
    if (!items)
        return false;
    items->emplaceBack(std::move(item));
    return true;
}

void Descriptor::reserve(int count)
{
    if (auto *items = std::get_if<QList<Descriptor>>(&m_value))
        items->reserve(count);
}

bool Descriptor::operator==(const Descriptor &other) const
{
    return m_value == other.m_value;
}
