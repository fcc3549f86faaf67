#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The texts of the window and its status screens that depend on the office's state.
class ShellTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static ShellTexts *create(QQmlEngine *, QJSEngine *);

    // The opening screen's line under "PRESENT CREDENTIALS" in the office's own words; each host
    // says it of its own machine (MusicVoice).
    [[nodiscard]] Q_INVOKABLE static QString dutyLine(bool hasToken);
    // The update banner's label for an offered version.
    [[nodiscard]] Q_INVOKABLE static QString bannerLabel(const QString &version);
    // The failed read's paragraph: the fixed sentence, then Music's message as given.
    [[nodiscard]] Q_INVOKABLE static QString failedReadSentence(const QString &message);
    // Why consent is withheld: outside a run, or in the middle of one.
    [[nodiscard]] Q_INVOKABLE static QString consentExplanation(bool interrupted);

private:
    ShellTexts() = default;
};
