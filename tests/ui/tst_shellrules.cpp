// The window's rules and texts, tested on their own: what a quit does in each phase, what coming
// back to the application does, and the texts that depend on the office's state.

#include "AppShell.h"
#include "ShellTexts.h"

#include <QTest>

using Action = AppShell::ReturnAction;

namespace {
// Checks static functions of AppShell and ShellTexts by what they return, with no engine, window
// or running event loop. The list made here pairs a name with each Phase; consentWithheld and
// aftermath stand in it with both values of their flag. returnAction_data() turns each entry into
// three rows and onlyARunAsksBeforeQuitting() loops over them all, so a phase left out of this
// list goes untested in both.
QList<std::pair<QString, Phase>> everyPhase()
{
    return {{"credentials", Phase::credentials()},
            {"loading", Phase::loading()},
            {"noBlock", Phase::noBlock()},
            {"emptyBlock", Phase::emptyBlock()},
            {"roster", Phase::roster()},
            {"executing", Phase::executing()},
            {"consentWithheld(false)", Phase::consentWithheld(false)},
            {"consentWithheld(true)", Phase::consentWithheld(true)},
            {"readFailed", Phase::readFailed(QStringLiteral("MUSIC TIMED OUT."))},
            {"aftermath(false)", Phase::aftermath(false)},
            {"aftermath(true)", Phase::aftermath(true)}};
}
} // namespace

// The slots come in pairs where there is a table: Qt Test runs the one ending in _data first, then
// calls its partner once per row, where QFETCH reads the columns by name. The class keeps no
// state, so the cases do not depend on their order.
class ShellRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void returnAction_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("demonstration");
        QTest::addColumn<bool>("ceremonyShown");
        QTest::addColumn<Action>("expected");

        for (const auto &[name, phase] : everyPhase()) {
            const auto kind = phase.kind();
            const bool rereads = kind == Phase::Kind::NoBlock || kind == Phase::Kind::EmptyBlock
                                 || kind == Phase::Kind::Roster;
            // What is expected with neither sheet nor demonstration: ReadBlock for the roster,
            // Refresh for credentials, Nothing for executing. The roster's three rows below then
            // expect ReadBlock, Nothing and Nothing, while those of credentials expect Refresh,
            // Refresh and Nothing.
            const Action alone = rereads ? Action::ReadBlock
                                         : kind == Phase::Kind::Credentials ? Action::Refresh : Action::Nothing;
            QTest::addRow("%s", qPrintable(name)) << phase << false << false << alone;
            // An open sheet holds off the re-read, never the refresh of the opening screen.
            QTest::addRow("%s, sheet shown", qPrintable(name))
                << phase << false << true << (rereads ? Action::Nothing : alone);
            // The demonstration reads and refreshes nothing.
            QTest::addRow("%s, demonstration", qPrintable(name)) << phase << true << false << Action::Nothing;
        }
    }

    void returnAction()
    {
        QFETCH(Phase, phase);
        QFETCH(bool, demonstration);
        QFETCH(bool, ceremonyShown);
        QFETCH(Action, expected);
        QCOMPARE(AppShell::returnAction(demonstration, phase, ceremonyShown), expected);
    }

    void onlyARunAsksBeforeQuitting()
    {
        // A loop has no row name to print, so the phase's name is given as the message of a failed
        // check.
        for (const auto &[name, phase] : everyPhase())
            QVERIFY2(AppShell::asksBeforeQuitting(phase) == (phase.kind() == Phase::Kind::Executing), qPrintable(name));
    }

    void dutyLine()
    {
        QCOMPARE(ShellTexts::dutyLine(false), QStringLiteral("One duty. Nothing leaves this Mac but the sentence."));
        QCOMPARE(ShellTexts::dutyLine(true),
                 QStringLiteral("One duty. Nothing leaves this Mac but the tally the court is owed."));
    }

    void bannerLabel_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("expected");
        QTest::addRow("short") << "1.4" << QString::fromUtf8("A NEW AXWRIGHT HOLDS OFFICE \u00B7 FETCH 1.4");
        QTest::addRow("as given") << "2.0.1-beta" << QString::fromUtf8("A NEW AXWRIGHT HOLDS OFFICE \u00B7 FETCH 2.0.1-beta");
        // An empty version leaves the space after FETCH in place: nothing is trimmed, and no other
        // wording is chosen.
        QTest::addRow("empty") << "" << QString::fromUtf8("A NEW AXWRIGHT HOLDS OFFICE \u00B7 FETCH ");
    }

    void bannerLabel()
    {
        QFETCH(QString, version);
        QFETCH(QString, expected);
        QCOMPARE(ShellTexts::bannerLabel(version), expected);
    }

    void failedReadSentence_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::addRow("empty message") << "" << "The Block could not be read whole. ";
        // The quotation marks and the two spaces at the end must come through unchanged, as the
        // message is neither escaped nor trimmed.
        QTest::addRow("message verbatim") << "Music got an error: \"-1728\"  "
                                          << "The Block could not be read whole. Music got an error: \"-1728\"  ";
        // These characters would be lost if the message passed through a narrower encoding on its
        // way.
        QTest::addRow("non-ASCII") << QString::fromUtf8("Sigur R\u00F3s \u2026 №3")
                                   << QString::fromUtf8("The Block could not be read whole. Sigur R\u00F3s \u2026 №3");
    }

    void failedReadSentence()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(ShellTexts::failedReadSentence(message), expected);
    }

    void consentExplanation()
    {
        // The flag chooses between two situations: false when authority over Music is missing,
        // true when it was lost in the middle of a warrant.
        QCOMPARE(ShellTexts::consentExplanation(false),
                 QString::fromUtf8("macOS bars the Axwright from Music. Open System Settings \u00B7 Privacy & Security "
                                   "\u00B7 Automation and grant The Axwright authority over Music."));
        QCOMPARE(ShellTexts::consentExplanation(true),
                 QStringLiteral("Music ceased to answer mid-warrant. The warrant is void. Restore the Axwright's "
                                "authority in System Settings, and a new warrant may be drawn."));
    }
};

QTEST_GUILESS_MAIN(ShellRulesTest)
#include "tst_shellrules.moc"
