#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The texts of the screens and the roll that state facts of the library the office works on: what a
// strike does to a track, what leaves this machine, what to do when The Block is missing, how consent
// is granted. Every other text of the office is the same on every host. Made once by its host, never
// changed.
class MusicVoice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString openingStrike READ openingStrike CONSTANT)
    Q_PROPERTY(QString openingConsent READ openingConsent CONSTANT)
    Q_PROPERTY(QString demonstrationHelp READ demonstrationHelp CONSTANT)
    Q_PROPERTY(QString rosterFooter READ rosterFooter CONSTANT)
    Q_PROPERTY(QString writPermanence READ writPermanence CONSTANT)
    Q_PROPERTY(QString aftermathProse READ aftermathProse CONSTANT)
    Q_PROPERTY(QString aftermathDemonstrationProse READ aftermathDemonstrationProse CONSTANT)
    Q_PROPERTY(QString missingBlock READ missingBlock CONSTANT)
    Q_PROPERTY(QString consentRemedy READ consentRemedy CONSTANT)
    Q_PROPERTY(QString tokenReleaseHelp READ tokenReleaseHelp CONSTANT)
    Q_PROPERTY(QString struckPlaceLine READ struckPlaceLine CONSTANT)
    Q_PROPERTY(QString struckPlaceAction READ struckPlaceAction CONSTANT)

public:
    // The texts themselves; a default is the office's own word for its Music, as the court knows it.
    struct Texts
    {
        QString openingStrike = QStringLiteral(
            "The court condemns. This office carries the sentence out. Subjects on the Block are struck from your "
            "Apple Music library itself, on every device, for good.");
        QString openingConsent = QStringLiteral(
            "The Axwright acts through Music. macOS will now ask whether this officer may command it. Grant consent, "
            "and sentences can finally be carried out in full.");
        QString machine = QStringLiteral("this Mac"); // what "nothing leaves" names
        QString rosterFooter = QStringLiteral(
            "EXECUTION IS CLOUD-WIDE AND PERMANENT \u00B7 THE MORTUARY ROLL PRESERVES EVERY NAME BEFORE THE AXE FALLS");
        QString writPermanence = QStringLiteral("The strike is permanent, on every device. The Mortuary Roll keeps the names.");
        QString aftermathProse = QStringLiteral(
            "The library is lighter. Music will carry the decree to every device shortly. The names of the struck "
            "endure only in the Roll.");
        QString missingBlock = QStringLiteral(
            "No playlist named \"The Block\" stands in this library. Condemn a subject in the court on your iPhone, "
            "give Music a moment to sync, then return.");
        // How to grant consent where no page of the system governs it; empty where one does.
        QString consentRemedy;
        // On the aftermath, where the struck went and the button that shows them; empty where they
        // are gone for good.
        QString struckPlaceLine;
        QString struckPlaceAction;
        // The roll's "N sentences to be carried out upon …" names this, and the lines on re-admission follow.
        QString rollLibrary = QStringLiteral("the Apple Music library");
        QStringList rollReadmission = {QStringLiteral("This roll is written before the axe falls. What is struck"),
                                       QStringLiteral("from the library lives on here, and may be re-admitted only"),
                                       QStringLiteral("by hand, from the Apple Music catalog.")};
    };

    explicit MusicVoice(Texts texts, QObject *parent = nullptr);

    [[nodiscard]] QString openingStrike() const { return m_texts.openingStrike; }
    [[nodiscard]] QString openingConsent() const { return m_texts.openingConsent; }
    // The opening screen's line under "PRESENT CREDENTIALS": what leaves this machine.
    [[nodiscard]] Q_INVOKABLE QString dutyLine(bool hasToken) const;
    [[nodiscard]] QString demonstrationHelp() const;
    [[nodiscard]] QString rosterFooter() const { return m_texts.rosterFooter; }
    // The writ's count sentence after "N subjects stand condemned.".
    [[nodiscard]] QString writPermanence() const { return m_texts.writPermanence; }
    [[nodiscard]] QString aftermathProse() const { return m_texts.aftermathProse; }
    [[nodiscard]] QString aftermathDemonstrationProse() const;
    [[nodiscard]] QString missingBlock() const { return m_texts.missingBlock; }
    [[nodiscard]] QString consentRemedy() const { return m_texts.consentRemedy; }
    [[nodiscard]] QString struckPlaceLine() const { return m_texts.struckPlaceLine; }
    [[nodiscard]] QString struckPlaceAction() const { return m_texts.struckPlaceAction; }
    [[nodiscard]] QString tokenReleaseHelp() const;
    [[nodiscard]] QStringList rollReadmission() const { return m_texts.rollReadmission; }
    // What the roll names as the library its sentences are carried out upon.
    [[nodiscard]] QString rollLibrary() const { return m_texts.rollLibrary; }

    // The office's own words, spoken where no host is there to speak of its library.
    [[nodiscard]] static const MusicVoice &office();

private:
    Texts m_texts;
};
