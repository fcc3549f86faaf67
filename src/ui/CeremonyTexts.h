#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The ceremony sheet's and the aftermath's texts and rules that depend on counts: the phrase that
// signs the writ, whether a signature is good, the count sentence and the tally.
class CeremonyTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static CeremonyTexts *create(QQmlEngine *, QJSEngine *);

    // "CONDEMN 3": the word, one space, the number of marked subjects in plain digits.
    Q_INVOKABLE static QString requiredPhrase(int markedCount);
    // The signature with blanks (space separators and tabs, not line breaks) trimmed from both
    // ends and upper-cased is exactly the required phrase. Nothing inside it is forgiven.
    Q_INVOKABLE static bool signatureValid(const QString &signature, int markedCount);
    // "SIGN THE WRIT · TYPE CONDEMN 3".
    Q_INVOKABLE static QString signInstruction(int markedCount);
    // "1 subject stands condemned. …" / "2 subjects stand condemned. …".
    Q_INVOKABLE static QString countSentence(int markedCount);
    // The same, ending in what the host says a strike does.
    Q_INVOKABLE static QString countSentence(int markedCount, const QString &permanence);

    // "HALTED" / "CARRIED OUT".
    Q_INVOKABLE static QString stampWord(bool halted);
    // "THE AXE RESTS" / "IT IS DONE".
    Q_INVOKABLE static QString verdict(bool halted);
    // "3 STRUCK · 1 STAYED · 2 REPRIEVED", then " · 4 UNHEARD" only when some went unheard.
    Q_INVOKABLE static QString tallyLine(int struck, int stayed, int reprieved, int unheard);
    // The closing paragraph in the office's own words, which differs only for a demonstration; each
    // host says it of its own library (MusicVoice).
    Q_INVOKABLE static QString aftermathProse(bool demonstration);

    // The blanks trimmed from a signature: Unicode space separators and the horizontal tab.
    [[nodiscard]] static bool isBlank(QChar c);
    [[nodiscard]] static QString trimBlanks(const QString &text);
};
