/*
 * Builds the ceremony's and the aftermath's wording from counts and flags, holding no state beyond
 * the one instance given to QML. requiredPhrase() feeds both the instruction shown and the check
 * of the signature, so the two cannot drift apart. What a strike does and the closing prose are
 * asked of MusicVoice::office() at each call.
 */
#include "CeremonyTexts.h"

#include "music/MusicVoice.h"

#include <QQmlEngine>

CeremonyTexts *CeremonyTexts::create(QQmlEngine *, QJSEngine *)
{
    // Built once and shared by every QML engine; C++ ownership keeps an engine from deleting it
    // when it goes.
    static CeremonyTexts *texts = [] {
        auto *instance = new CeremonyTexts;
        QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
        return instance;
    }();
    return texts;
}

QString CeremonyTexts::requiredPhrase(int markedCount)
{
    return QStringLiteral("CONDEMN ") + QString::number(markedCount);
}

bool CeremonyTexts::isBlank(QChar c)
{
    // A tab is a control character to Unicode, not a space separator, so it is named on its own.
    return c == QChar(u'\t') || c.category() == QChar::Separator_Space;
}

QString CeremonyTexts::trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// For 3 marked subjects " condemn 3 " passes, while two spaces before the digit or a line break at
// the end fail.
bool CeremonyTexts::signatureValid(const QString &signature, int markedCount)
{
    // QString::toUpper applies the full, locale-independent mapping (ß becomes SS).
    return trimBlanks(signature).toUpper() == requiredPhrase(markedCount);
}

QString CeremonyTexts::signInstruction(int markedCount)
{
    return QStringLiteral("SIGN THE WRIT · TYPE ") + requiredPhrase(markedCount);
}

QString CeremonyTexts::countSentence(int markedCount)
{
    return countSentence(markedCount, MusicVoice::office().writPermanence());
}

QString CeremonyTexts::countSentence(int markedCount, const QString &permanence)
{
    const bool one = markedCount == 1;
    return QString::number(markedCount) + QStringLiteral(" subject") + (one ? QString() : QStringLiteral("s"))
        + QStringLiteral(" stand") + (one ? QStringLiteral("s") : QString())
        + QStringLiteral(" condemned. ") + permanence;
}

QString CeremonyTexts::stampWord(bool halted)
{
    return halted ? QStringLiteral("HALTED") : QStringLiteral("CARRIED OUT");
}

QString CeremonyTexts::verdict(bool halted)
{
    return halted ? QStringLiteral("THE AXE RESTS") : QStringLiteral("IT IS DONE");
}

QString CeremonyTexts::tallyLine(int struck, int stayed, int reprieved, int unheard)
{
    QString line = QString::number(struck) + QStringLiteral(" STRUCK · ") + QString::number(stayed)
        + QStringLiteral(" STAYED · ") + QString::number(reprieved) + QStringLiteral(" REPRIEVED");
    // Only this count is dropped at zero: 3, 0, 0 and 0 give "3 STRUCK · 0 STAYED · 0 REPRIEVED".
    if (unheard >= 1)
        line += QStringLiteral(" · ") + QString::number(unheard) + QStringLiteral(" UNHEARD");
    return line;
}

QString CeremonyTexts::aftermathProse(bool demonstration)
{
    const MusicVoice &voice = MusicVoice::office();
    return demonstration ? voice.aftermathDemonstrationProse() : voice.aftermathProse();
}
