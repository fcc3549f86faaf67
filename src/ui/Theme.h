#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The office's fixed dark palette: five opaque sRGB colours, the same in every appearance.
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

public:
    static QColor ink() { return QColor(10, 10, 10); }
    static QColor blood() { return QColor(179, 18, 28); }
    static QColor bone() { return QColor(237, 230, 214); }
    static QColor ash() { return QColor(110, 106, 99); }
    static QColor iron() { return QColor(22, 21, 20); }

    static Theme *create(QQmlEngine *, QJSEngine *);
};
