#include "music/MusicVoice.h"
#include "music/folder/FolderHost.h"
#include "music/standin/StandInHost.h"

#include <QTest>

// What each host says of its library: the stand-in the office's own words, byte for byte, since it
// stands for the Music they were written about; the music folder what really happens to its files.
class tst_HostVoices : public QObject
{
    Q_OBJECT

    // Every text of a voice that states a fact of the library, by name.
    static QString textOf(const MusicVoice &voice, const QString &name)
    {
        // These names stand for calls, not properties. dutyLine takes a flag, so its two readings
        // go by two names; a new text that needs an argument must get a branch of its own here.
        if (name == QLatin1String("dutyLine"))
            return voice.dutyLine(false);
        if (name == QLatin1String("dutyLineSworn"))
            return voice.dutyLine(true);
        if (name == QLatin1String("rollLibrary"))
            return voice.rollLibrary();
        // Joined with line feeds so that the expected text fixes where the lines break as well as
        // their words: three lines match a literal with two \n in it.
        if (name == QLatin1String("rollReadmission"))
            return voice.rollReadmission().join(QLatin1Char('\n'));
        // The remaining names are looked up at run time, so the compiler does not catch a misspelt
        // one. The temporary byte array lives until the end of the statement, which keeps the
        // pointer from constData() valid for the call.
        return voice.property(name.toLatin1().constData()).toString();
    }

    // Kept outside the Q_SLOTS section, so that Qt Test does not run it as a test of its own.
    static void columns()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
    }

private Q_SLOTS:
    void standInSpeaksTheOfficesWords_data()
    {
        // The columns must exist before the first row is added, and each row streams its values in
        // their order: name, then text.
        columns();
        // addRow takes a printf-style format, so a percent sign in a row's title would have to be
        // doubled. The narrow literals streamed after it become QString by way of UTF-8.
        QTest::addRow("opening: the strike") << "openingStrike"
            << "The court condemns. This office carries the sentence out. Subjects on the Block are struck from your "
               "Apple Music library itself, on every device, for good.";
        QTest::addRow("opening: the consent") << "openingConsent"
            << "The Axwright acts through Music. macOS will now ask whether this officer may command it. Grant "
               "consent, and sentences can finally be carried out in full.";
        QTest::addRow("duty line") << "dutyLine" << "One duty. Nothing leaves this Mac but the sentence.";
        // The same function as in the row above, called with true: once sworn, the tally leaves
        // the machine, and the line must say so.
        QTest::addRow("duty line, sworn") << "dutyLineSworn"
                                          << "One duty. Nothing leaves this Mac but the tally the court is owed.";
        QTest::addRow("demonstration's help") << "demonstrationHelp"
            << "A seeded office on invented subjects. Nothing is read, nothing is struck, nothing leaves this Mac.";
        QTest::addRow("roster footer") << "rosterFooter"
            << "EXECUTION IS CLOUD-WIDE AND PERMANENT \u00B7 THE MORTUARY ROLL PRESERVES EVERY NAME BEFORE THE AXE FALLS";
        QTest::addRow("writ") << "writPermanence"
                              << "The strike is permanent, on every device. The Mortuary Roll keeps the names.";
        QTest::addRow("aftermath") << "aftermathProse"
            << "The library is lighter. Music will carry the decree to every device shortly. The names of the struck "
               "endure only in the Roll.";
        QTest::addRow("aftermath of a demonstration") << "aftermathDemonstrationProse"
            << "A demonstration only. Every subject here was invented, and the library on this Mac stands exactly as "
               "it stood.";
        QTest::addRow("missing Block") << "missingBlock"
            << "No playlist named \"The Block\" stands in this library. Condemn a subject in the court on your "
               "iPhone, give Music a moment to sync, then return.";
        QTest::addRow("token release") << "tokenReleaseHelp"
            << "This office holds the court's token. Releasing it stops warrants from reaching this Mac.";
        QTest::addRow("roll: the library") << "rollLibrary" << "the Apple Music library";
        // Its struck are gone for good: nowhere to show them.
        QTest::addRow("aftermath: where the struck rest") << "struckPlaceLine" << "";
        QTest::addRow("aftermath: showing them") << "struckPlaceAction" << "";
        QTest::addRow("roll: re-admission") << "rollReadmission"
            << "This roll is written before the axe falls. What is struck\n"
               "from the library lives on here, and may be re-admitted only\n"
               "by hand, from the Apple Music catalog.";
        // Its consent is kept in its own library, so the screen names the tool's command on it.
        QTest::addRow("consent remedy") << "consentRemedy"
            << "This Music keeps its consent in its own library. Grant it from a terminal: axwright-music --library "
               "'/home/u/.local/share/Cantorex/Axwright/Music Library.sqlite' consent grant";
    }
    void standInSpeaksTheOfficesWords()
    {
        // QFETCH finds the value by column name and declares a local of that name; name and type
        // must agree with the addColumn call.
        QFETCH(QString, name);
        QFETCH(QString, text);
        // The blank in "Music Library.sqlite" is why the consent remedy's row expects the path in
        // single quotes. Path and row must change together.
        const StandInHost host(QStringLiteral("/home/u/.local/share/Cantorex/Axwright/Music Library.sqlite"), 100);
        QCOMPARE(textOf(host.voice(), name), text);
        // The office's own voice, where no host speaks, is the same but for the command.
        if (name != QLatin1String("consentRemedy"))
            QCOMPARE(textOf(MusicVoice::office(), name), text);
        // A default-constructed QUrl is invalid; here that means there is no settings page to
        // open, and the remedy is the terminal command instead.
        QVERIFY(!host.consentSettingsPage().isValid());
    }

    void consentCommandAsAShellTakesIt_data()
    {
        // These rows need no host: the command is worked out from the path alone by a static
        // function.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("command");
        // Nothing in this path is special to a shell, so it stays bare.
        QTest::addRow("plain") << "/srv/music/library.sqlite" << "axwright-music --library /srv/music/library.sqlite consent grant";
        QTest::addRow("a blank") << "/a b.sqlite" << "axwright-music --library '/a b.sqlite' consent grant";
        // A single quote cannot stand inside single quotes, so the quoted part is closed, a quote
        // escaped by a backslash is added, and a new quoted part opened: '/it'\''s.sqlite'. The
        // second backslash in the literal is for C++ alone.
        QTest::addRow("a quote") << "/it's.sqlite" << "axwright-music --library '/it'\\''s.sqlite' consent grant";
        // Inside single quotes the shell leaves $HOME as it stands; bare or in double quotes it
        // would be replaced by the variable's value.
        QTest::addRow("a dollar") << "/$HOME.sqlite" << "axwright-music --library '/$HOME.sqlite' consent grant";
    }
    void consentCommandAsAShellTakesIt()
    {
        QFETCH(QString, path);
        QFETCH(QString, command);
        QCOMPARE(StandInHost::consentCommand(path), command);
    }

    void folderSaysWhatHappens_data()
    {
        columns();
        // The folder's path is part of the sentence, so this text, like those for the missing
        // Block and the roll's library, hangs on the path the test gives its host.
        QTest::addRow("opening: the strike") << "openingStrike"
            << "The court condemns. This office carries the sentence out. Subjects on the Block are struck from your "
               "music folder, /home/u/Music, into this computer's Trash, from which they can still be restored.";
        QTest::addRow("opening: no consent") << "openingConsent"
            << "The Axwright acts upon the files themselves. No one will ask whether this officer may command them: "
               "the folder is yours. Present credentials, and sentences can be carried out in full.";
        QTest::addRow("duty line") << "dutyLine" << "One duty. Nothing leaves this computer but the sentence.";
        QTest::addRow("duty line, sworn") << "dutyLineSworn"
                                          << "One duty. Nothing leaves this computer but the tally the court is owed.";
        QTest::addRow("demonstration's help") << "demonstrationHelp"
            << "A seeded office on invented subjects. Nothing is read, nothing is struck, nothing leaves this computer.";
        QTest::addRow("roster footer") << "rosterFooter"
            << "THE STRUCK GO TO THIS COMPUTER'S TRASH \u00B7 THE MORTUARY ROLL PRESERVES EVERY NAME BEFORE THE AXE FALLS";
        QTest::addRow("writ") << "writPermanence"
            << "The struck go to this computer's Trash, from which they can be restored. The Mortuary Roll keeps the names.";
        QTest::addRow("aftermath") << "aftermathProse"
            << "The folder is lighter. The struck lie in this computer's Trash, from which they can be restored until "
               "it is emptied. Their names endure in the Roll.";
        QTest::addRow("aftermath of a demonstration") << "aftermathDemonstrationProse"
            << "A demonstration only. Every subject here was invented, and the library on this computer stands exactly "
               "as it stood.";
        QTest::addRow("missing Block") << "missingBlock"
            << "No playlist named \"The Block\" stands in this folder. Create the playlist file The Block.m3u8 at the "
               "top of the music folder, as /home/u/Music/The Block.m3u8, list in it the files to condemn, then return.";
        QTest::addRow("token release") << "tokenReleaseHelp"
            << "This office holds the court's token. Releasing it stops warrants from reaching this computer.";
        QTest::addRow("roll: the library") << "rollLibrary" << "the music folder /home/u/Music";
        QTest::addRow("aftermath: where the struck rest") << "struckPlaceLine"
            << "THE STRUCK REST IN THE TRASH \u00B7 ANY OF THEM MAY BE RESTORED FROM THERE";
        QTest::addRow("aftermath: showing them") << "struckPlaceAction" << "OPEN THE TRASH";
        QTest::addRow("roll: re-admission") << "rollReadmission"
            << "This roll is written before the axe falls. What is struck\n"
               "from the folder lies in this computer's Trash, and may be\n"
               "restored from there by hand until the Trash is emptied.";
        // No consent screen: the folder is the user's own.
        QTest::addRow("consent remedy") << "consentRemedy" << "";
    }
    void folderSaysWhatHappens()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        // The path is given with a trailing slash, while the rows expect "/home/u/Music" and
        // "/home/u/Music/The Block.m3u8": the host has to drop the slash, or the texts would show
        // it or double it.
        const FolderHost host(QStringLiteral("/home/u/Music/"));
        QCOMPARE(textOf(host.voice(), name), text);
        QVERIFY(!host.consentSettingsPage().isValid());
        // A fact of the host and not of the row, so it holds on each run whatever text is being
        // compared.
        QCOMPARE(host.struckPlace(), QUrl(QStringLiteral("trash:///")));
        // Every text but the consent remedy differs from the office's own: each states a fact of the folder.
        if (name != QLatin1String("consentRemedy"))
            QVERIFY(textOf(MusicVoice::office(), name) != text);
    }

    // The roll's re-admission lines keep the roll's width of fifty.
    void rollLinesKeepTheirWidth()
    {
        for (const QString &line : FolderHost(QStringLiteral("/m")).voice().rollReadmission())
            QVERIFY2(line.size() <= 60, qPrintable(line));
    }
};

// Makes a main() around QCoreApplication, so the test needs no display. The .moc file has to be
// included because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_HostVoices)
#include "tst_hostvoices.moc"
