#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The office's fixed dark palette: five opaque sRGB colours, the same in every appearance, and
// the type family every text is set in.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor blood READ blood CONSTANT)
    Q_PROPERTY(QColor bone READ bone CONSTANT)
    Q_PROPERTY(QColor ash READ ash CONSTANT)
    Q_PROPERTY(QColor iron READ iron CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    static QColor ink() { return QColor(10, 10, 10); }
    static QColor blood() { return QColor(179, 18, 28); }
    static QColor bone() { return QColor(237, 230, 214); }
    static QColor ash() { return QColor(110, 106, 99); }
    static QColor iron() { return QColor(22, 21, 20); }

    // The family the screens were drawn for, with real semibold, bold and heavy weights.
    static constexpr const char *preferredFamily = "Inter";
    // The preferred family where it is installed, otherwise the desktop's own font. Read once:
    // every text of the window is set in the same family for the life of the process.
    [[nodiscard]] static QString fontFamily();
    // The choice itself, for a given set of installed families and the desktop's font.
    [[nodiscard]] static QString chooseFamily(const QStringList &installed, const QString &desktop);

    static Theme *create(QQmlEngine *, QJSEngine *);
};
