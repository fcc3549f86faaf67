#include "music/Descriptor.h"

Descriptor Descriptor::text(QString value)
{
    Descriptor d;
    d.m_kind = Kind::Text;
    d.m_text = std::move(value);
    return d;
}

Descriptor Descriptor::integer(qint32 value)
{
    Descriptor d;
    d.m_kind = Kind::Integer;
    d.m_integer = value;
    return d;
}

Descriptor Descriptor::list(QList<Descriptor> items)
{
    Descriptor d;
    d.m_kind = Kind::List;
    d.m_items = std::move(items);
    return d;
}

Descriptor Descriptor::other(FourCharCode type)
{
    Descriptor d;
    d.m_kind = Kind::Other;
    d.m_type = type;
    return d;
}

const Descriptor *Descriptor::item(int position) const
{
    if (m_kind != Kind::List || position < 1 || position > m_items.size())
        return nullptr;
    return &m_items.at(position - 1);
}

std::optional<QString> Descriptor::textValue() const
{
    if (m_kind != Kind::Text)
        return std::nullopt;
    return m_text;
}

std::optional<qint32> Descriptor::int32Value() const
{
    if (m_kind != Kind::Integer)
        return std::nullopt;
    return m_integer;
}

bool Descriptor::insert(const Descriptor &item, int position)
{
    if (m_kind != Kind::List || position < 1 || position > m_items.size() + 1)
        return false;
    m_items.insert(position - 1, item);
    return true;
}

bool Descriptor::append(Descriptor item)
{
    if (m_kind != Kind::List)
        return false;
    m_items.append(std::move(item));
    return true;
}

void Descriptor::reserve(int count)
{
    if (m_kind == Kind::List)
        m_items.reserve(count);
}

bool Descriptor::operator==(const Descriptor &other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Missing:
        return true;
    case Kind::Text:
        return m_text == other.m_text;
    case Kind::Integer:
        return m_integer == other.m_integer;
    case Kind::List:
        return m_items == other.m_items;
    case Kind::Other:
        return m_type == other.m_type;
    }
    return false;
}
