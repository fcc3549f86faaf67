#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// What the About box says: the office's version, its licence, the court it answers to and where
// its rolls are kept, as this office has them now.
class AboutTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static AboutTexts *create(QQmlEngine *, QJSEngine *);

    // The licence the office is given under.
    [[nodiscard]] static QString licence();
    // The box's facts in order, each a map of its "label" and its "value".
    [[nodiscard]] Q_INVOKABLE static QVariantList facts();

private:
    AboutTexts() = default;
};
