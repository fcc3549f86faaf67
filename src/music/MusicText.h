#pragma once

#include <QString>
#include <QtGlobal>

// How Music compares and shows the texts of its tracks; every host answers with the same rules.
namespace MusicText {

// Music's comparison of texts: ignoring case, and the form in which accents were written.
[[nodiscard]] bool sameText(const QString &a, const QString &b);
// A length in whole seconds as Music displays it: m:ss, or h:mm:ss from an hour on.
[[nodiscard]] QString timeText(qint64 wholeSeconds);

} // namespace MusicText
