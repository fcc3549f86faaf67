#include "music/Descriptor.h"

#include <sys/mman.h>
#include <unistd.h>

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

std::optional<QString> Descriptor::textValue() const
{
    const auto *text = std::get_if<QString>(&m_value);
    return text ? std::optional<QString>(*text) : std::nullopt;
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

void Descriptor::removeLeading(int count)
{
    auto *items = std::get_if<QList<Descriptor>>(&m_value);
    if (!items || count <= 0)
        return;
    if (count >= items->size()) {
        *items = QList<Descriptor>();
        return;
    }
    // Detached first (a shared list is copied here), so that the removal happens in this block.
    const auto *before = reinterpret_cast<const char *>(items->data());
    items->remove(0, count);
    const auto *after = reinterpret_cast<const char *>(items->constData());
    // Removing from the front only moves the list's start: the removed items' bytes lie free in
    // the block, and the whole pages among them go back to the system now. A list that grows at
    // the front again finds them zeroed, which it does not mind.
    static const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr from = (quintptr(before) + page - 1) & ~(page - 1);
    const quintptr to = quintptr(after) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}

bool Descriptor::operator==(const Descriptor &other) const
{
    return m_value == other.m_value;
}
