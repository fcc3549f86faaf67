/*
 * Builds the few sentences that name the machine by joining fixed wording around the host's own
 * machine text, so a host replaces one phrase rather than whole sentences. With the default texts,
 * the duty line without a token reads "One duty. Nothing leaves this Mac but the sentence."
 */
#include "music/MusicVoice.h"

MusicVoice::MusicVoice(Texts texts, QObject *parent) : QObject(parent), m_texts(std::move(texts)) {}

QString MusicVoice::dutyLine(bool hasToken) const
{
    return QStringLiteral("One duty. Nothing leaves ") + m_texts.machine
        + (hasToken ? QStringLiteral(" but the tally the court is owed.") : QStringLiteral(" but the sentence."));
}

QString MusicVoice::demonstrationHelp() const
{
    return QStringLiteral("A seeded office on invented subjects. Nothing is read, nothing is struck, nothing leaves ")
        + m_texts.machine + QLatin1Char('.');
}

QString MusicVoice::aftermathDemonstrationProse() const
{
    return QStringLiteral("A demonstration only. Every subject here was invented, and the library on ") + m_texts.machine
        + QStringLiteral(" stands exactly as it stood.");
}

QString MusicVoice::tokenReleaseHelp() const
{
    return QStringLiteral("This office holds the court's token. Releasing it stops warrants from reaching ")
        + m_texts.machine + QLatin1Char('.');
}

const MusicVoice &MusicVoice::office()
{
    // Built on the first call and never deleted, so the returned reference stays valid until the
    // process ends.
    static const MusicVoice *voice = new MusicVoice(Texts{});
    return *voice;
}
