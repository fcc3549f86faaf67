#pragma once

#include <QString>
#include <QStringView>

// The text folding behind the warrant's matching key, kept apart from the records it serves.
namespace UnicodeText {

// Appends `text` to `out` lower-cased with the full, locale-independent mapping, split at every
// user-perceived character that is white space, its non-empty pieces joined by one blank, in NFC.
void appendLowerFlattened(QString &out, QStringView text);

} // namespace UnicodeText
