#pragma once

#include "music/FourCharCode.h"

#include <QList>
#include <QString>
#include <optional>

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

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isList() const { return m_kind == Kind::List; }
    [[nodiscard]] bool isMissingValue() const { return m_kind == Kind::Missing; }
    // The descriptor type of an Other value; 0 for the kinds above.
    [[nodiscard]] FourCharCode otherType() const { return m_kind == Kind::Other ? m_type : 0; }

    // The number of items of a list; 0 for every other kind.
    [[nodiscard]] int itemCount() const { return m_kind == Kind::List ? int(m_items.size()) : 0; }
    // The item at a position counted from 1; null when there is none (or this is no list).
    [[nodiscard]] const Descriptor *item(int position) const;
    [[nodiscard]] const QList<Descriptor> &items() const { return m_items; }

    [[nodiscard]] std::optional<QString> textValue() const;
    [[nodiscard]] std::optional<qint32> int32Value() const;

    // Inserts into a list at a position counted from 1 (itemCount() + 1 appends). False, and
    // nothing changed, when this is no list or the position is outside 1 … itemCount() + 1.
    bool insert(const Descriptor &item, int position);
    // Appends to a list; false when this is no list.
    bool append(Descriptor item);
    // Makes room for a list's items ahead of a long run of appends.
    void reserve(int count);

    bool operator==(const Descriptor &other) const;

private:
    Kind m_kind = Kind::Missing;
    FourCharCode m_type = 0;
    qint32 m_integer = 0;
    QString m_text;
    QList<Descriptor> m_items;
};
