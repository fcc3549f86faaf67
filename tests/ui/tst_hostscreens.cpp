/*
 * Loads one view at a time over an ExecutionEngine with either of two hosts, and compares what the
 * view says, offers and opens with a row of expected values. Before each row init() builds a new
 * store, office, update check and engine. The test then calls useHost(), which lays out files
 * under the test home and gives the engine its host, and show(), which seeds a roster, sets the
 * phase and loads the view into a harness. Every check on the screen goes through that harness, so
 * it comes after show(). cleanup() then takes the objects down in reverse.
 */
#include "support/WindowHarness.h"

#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "engine/ExecutionEngine.h"
#include "music/folder/FolderHost.h"
#include "music/standin/MusicLibrary.h"
#include "music/standin/StandInHost.h"
#include "demo/DemoFlag.h"
#include "support/RecordingWorkspace.h"
#include "support/TestHome.h"
#include "update/UpdateCheck.h"

#include <QDir>
#include <QFile>
#include <QTest>

// The screens as each host makes them: the texts that state facts of its library, and the buttons
// that act on it. The stand-in says the office's own words; the music folder says what happens.
class HostScreensTest : public QObject
{
    Q_OBJECT

    TestHome m_home;
    // These five are declared in order of dependence: the office points at the store, the engine
    // at the office, and the harness at engine, office and updates. Members are destroyed in
    // reverse, so even without cleanup() no object would outlive one it points at.
    std::unique_ptr<TokenStore> m_store;
    std::unique_ptr<WarrantOffice> m_office;
    std::unique_ptr<UpdateCheck> m_updates;
    std::unique_ptr<ExecutionEngine> m_engine;
    // Null until show() makes it; textOf() and the tests dereference it without a check.
    std::unique_ptr<WindowHarness> m_harness;

    // The library sits in a folder of its own, so init() can clear it by removing that folder
    // whole.
    QString libraryFile() const { return m_home.filePath(QStringLiteral("Stand-in/Music Library.sqlite")); }
    QString musicFolder() const { return m_home.filePath(QStringLiteral("Music")); }

    // Puts the files of the named host in place and hands the engine a new host, which the engine
    // then owns. It expects the empty folders that init() leaves, and an engine already made.
    void useHost(const QString &host)
    {
        if (host == QLatin1String("stand-in")) {
            // init() has removed the parent folder, so it is made again before a file can be
            // created in it.
            QVERIFY(QDir().mkpath(QFileInfo(libraryFile()).absolutePath()));
            QVERIFY(MusicLibrary::create(libraryFile()));
            m_engine->setHost(std::make_unique<StandInHost>(libraryFile(), 2000));
        } else {
            QVERIFY(QDir().mkpath(musicFolder()));
            // Opening for writing is enough to create the playlist, and it stays empty: the
            // subjects on screen come from the roster that show() seeds. It is there for the
            // MissingBlockView row too, since that screen follows from the phase set in show(),
            // not from a search of the folder.
            QFile block(musicFolder() + QStringLiteral("/The Block.m3u8"));
            QVERIFY(block.open(QIODevice::WriteOnly));
            m_engine->setHost(std::make_unique<FolderHost>(musicFolder()));
        }
    }

    // The engine in the phase, on a small roster when the phase shows one, and the view of it loaded.
    QQuickItem *show(const QString &view, const Phase &phase, const QVariantMap &properties = {})
    {
        // Two tracks with different IDs; the "2 subjects" in the expected text of the
        // CeremonySheet rows depends on this number.
        QList<CondemnedTrack> roster;
        for (const char *name : {"One", "Two"})
            roster.append(CondemnedTrack{QString::fromLatin1(name) + QStringLiteral("0000000000000"), QString::fromLatin1(name),
                                         QStringLiteral("A"), {}, 0, {}, {}, {}});
        // Both IDs are passed along with the tracks. Seeding is done for every phase, which also
        // gives the aftermath test a first track to mark as struck.
        m_engine->seedState(roster, {roster[0].persistentID, roster[1].persistentID}, std::nullopt, 0);
        m_engine->setPhase(phase);
        // The harness gets plain pointers; the fixture keeps ownership and has to drop the harness
        // before the objects behind it.
        m_harness = std::make_unique<WindowHarness>(m_engine.get(), m_office.get(), m_updates.get());
        return m_harness->load(view, properties);
    }

    QString textOf(const char *objectName, const char *property = "text") const
    {
        auto *item = m_harness->find(QString::fromLatin1(objectName));
        return item ? item->property(property).toString() : QStringLiteral("<none>");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every path used here is built on this home, so nothing can run without it.
        QVERIFY(m_home.isValid());
        TestHome::closeCourt();
        // Set once for the whole run, as no test here turns it on.
        AxwrightDemo::setActive(false);
    }

    // Qt Test calls this before every data row, not just once per test function, so no row sees
    // the files or the engine of the one before.
    void init()
    {
        // On the first row neither folder exists yet; removing an absent folder does no harm, and
        // the result is not checked.
        QDir(m_home.filePath(QStringLiteral("Stand-in"))).removeRecursively();
        QDir(musicFolder()).removeRecursively();
        m_store = std::make_unique<TokenStore>(QStringLiteral("AxwrightHostScreens"), QStringLiteral("court-token"),
                                               TokenStore::Places::FileOnly);
        m_office = std::make_unique<WarrantOffice>(m_store.get());
        m_updates = std::make_unique<UpdateCheck>();
        // The engine starts with no host of a test's choosing; each test calls useHost() before
        // show().
        m_engine = std::make_unique<ExecutionEngine>();
        m_engine->setOffice(m_office.get());
    }

    // Runs after a failed row as well, since a failing check only returns from the test function.
    // The order is the reverse of init(), with the harness first because it points at the others.
    void cleanup()
    {
        m_harness.reset();
        m_engine.reset();
        m_updates.reset();
        m_office.reset();
        m_store.reset();
    }

    // Each item is checked under both hosts, so a text changed for one of them shows whether the
    // other was meant to keep its own.
    void textsOfEachHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("item");
        // The folder's path is known only at run time, so a mark stands in for it until the
        // comparison.
        QTest::addColumn<QString>("text"); // "@" the host's folder
        const char *strikeStandIn = "The court condemns. This office carries the sentence out. Subjects on the Block are "
                                    "struck from your Apple Music library itself, on every device, for good.";
        const char *strikeFolder = "The court condemns. This office carries the sentence out. Subjects on the Block are "
                                   "struck from your music folder, @, into this computer's Trash, from which they can "
                                   "still be restored.";
        QTest::addRow("stand-in: opening") << "stand-in" << "CredentialsView" << "openingStrike" << strikeStandIn;
        QTest::addRow("folder: opening") << "folder" << "CredentialsView" << "openingStrike" << strikeFolder;
        QTest::addRow("stand-in: consent asked")
            << "stand-in" << "CredentialsView" << "openingConsent"
            << "The Axwright acts through Music. macOS will now ask whether this officer may command it. Grant consent, "
               "and sentences can finally be carried out in full.";
        QTest::addRow("folder: none asked")
            << "folder" << "CredentialsView" << "openingConsent"
            << "The Axwright acts upon the files themselves. No one will ask whether this officer may command them: the "
               "folder is yours. Present credentials, and sentences can be carried out in full.";
        QTest::addRow("stand-in: duty") << "stand-in" << "CredentialsView" << "dutyLine"
                                        << "One duty. Nothing leaves this Mac but the sentence.";
        QTest::addRow("folder: duty") << "folder" << "CredentialsView" << "dutyLine"
                                      << "One duty. Nothing leaves this computer but the sentence.";
        QTest::addRow("stand-in: missing Block")
            << "stand-in" << "MissingBlockView" << "missingBlockText"
            << "No playlist named \"The Block\" stands in this library. Condemn a subject in the court on your iPhone, "
               "give Music a moment to sync, then return.";
        QTest::addRow("folder: missing Block")
            << "folder" << "MissingBlockView" << "missingBlockText"
            << "No playlist named \"The Block\" stands in this folder. Create the playlist file The Block.m3u8 at the top "
               "of the music folder, as @/The Block.m3u8, list in it the files to condemn, then return.";
        // Qt Test turns these plain literals into QString as UTF-8, so the escape arrives as a
        // single middle dot.
        QTest::addRow("stand-in: roster footer")
            << "stand-in" << "RosterView" << "footerFact"
            << "EXECUTION IS CLOUD-WIDE AND PERMANENT \u00B7 THE MORTUARY ROLL PRESERVES EVERY NAME BEFORE THE AXE FALLS";
        QTest::addRow("folder: roster footer")
            << "folder" << "RosterView" << "footerFact"
            << "THE STRUCK GO TO THIS COMPUTER'S TRASH \u00B7 THE MORTUARY ROLL PRESERVES EVERY NAME BEFORE THE AXE FALLS";
        QTest::addRow("stand-in: writ") << "stand-in" << "CeremonySheet" << "countSentence"
            << "2 subjects stand condemned. The strike is permanent, on every device. The Mortuary Roll keeps the names.";
        QTest::addRow("folder: writ") << "folder" << "CeremonySheet" << "countSentence"
            << "2 subjects stand condemned. The struck go to this computer's Trash, from which they can be restored. The "
               "Mortuary Roll keeps the names.";
        QTest::addRow("stand-in: aftermath") << "stand-in" << "AftermathView" << "prose"
            << "The library is lighter. Music will carry the decree to every device shortly. The names of the struck "
               "endure only in the Roll.";
        QTest::addRow("folder: aftermath") << "folder" << "AftermathView" << "prose"
            << "The folder is lighter. The struck lie in this computer's Trash, from which they can be restored until it "
               "is emptied. Their names endure in the Roll.";
    }
    void textsOfEachHost()
    {
        QFETCH(QString, host);
        QFETCH(QString, view);
        QFETCH(QString, item);
        QFETCH(QString, text);
        useHost(host);
        // RosterView and CeremonySheet have no case of their own and both fall through to the
        // roster phase. A new view that needs another phase must be added here.
        const Phase phase = view == QLatin1String("CredentialsView") ? Phase::credentials()
            : view == QLatin1String("MissingBlockView")              ? Phase::noBlock()
            : view == QLatin1String("AftermathView")                 ? Phase::aftermath(false)
                                                                     : Phase::roster();
        QVERIFY(show(view, phase));
        // The replacement changes only this row's fetched copy. "@/The Block.m3u8" becomes the
        // music folder's path followed by "/The Block.m3u8"; a text with no "@" is compared as it
        // stands.
        QCOMPARE(textOf(item.toLatin1().constData()), text.replace(QLatin1Char('@'), musicFolder()));
    }

    void demonstrationHelpOfEachHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("machine");
        QTest::addRow("stand-in") << "stand-in" << "this Mac";
        QTest::addRow("folder") << "folder" << "this computer";
    }
    void demonstrationHelpOfEachHost()
    {
        QFETCH(QString, host);
        QFETCH(QString, machine);
        useHost(host);
        QVERIFY(show(QStringLiteral("CredentialsView"), Phase::credentials()));
        // Only the last words differ: the folder row expects the sentence to end "leaves this
        // computer."
        QCOMPARE(textOf("observeButton", "help"),
                 QStringLiteral("A seeded office on invented subjects. Nothing is read, nothing is struck, nothing "
                                "leaves ") + machine + QLatin1Char('.'));
    }

    // Neither host has a page of the system for consent: the stand-in names its own command, with
    // its library's path, and the folder asks for none.
    void consentScreenOfEachHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("remedy");
        QTest::addRow("stand-in") << "stand-in"
                                  << "This Music keeps its consent in its own library. Grant it from a terminal: "
                                     "axwright-music --library '@' consent grant";
        QTest::addRow("folder") << "folder" << "";
    }
    // An empty remedy in the row means that the item must not be there at all, which is stricter
    // than its having no text. With a remedy, the whole command is compared, library path
    // included.
    void consentScreenOfEachHost()
    {
        QFETCH(QString, host);
        QFETCH(QString, remedy);
        useHost(host);
        QVERIFY(show(QStringLiteral("ConsentWithheldView"), Phase::consentWithheld(false), {{QStringLiteral("interrupted"), false}}));
        // Checked on both rows, along with the retry button, before the hosts part ways.
        QVERIFY(!m_harness->button(QStringLiteral("OPEN SYSTEM SETTINGS")));
        QVERIFY(m_harness->button(QStringLiteral("TRY AGAIN")));
        if (remedy.isEmpty())
            QVERIFY(!m_harness->named(QStringLiteral("consentRemedy")));
        else
            QCOMPARE(m_harness->textOf(QStringLiteral("consentRemedy")), remedy.replace(QLatin1Char('@'), libraryFile()));
    }

    // "OPEN MUSIC" opens the host's library: the folder with The Block selected, the stand-in's folder
    // with its file selected, and the folder alone where no file manager answers.
    void openMusicOfEachHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("fileManager");
        // The requests expected of the workspace, in order, with "music" and "library" standing
        // for paths filled in by the test.
        QTest::addColumn<QStringList>("asked");
        QTest::addRow("folder") << "folder" << true << QStringList{"revealFile music/The Block.m3u8"};
        // Two requests are expected: revealing the file is tried first, and the folder is opened
        // only after that is refused.
        QTest::addRow("folder, no file manager")
            << "folder" << false << QStringList{"revealFile music/The Block.m3u8", "openFolder music"};
        QTest::addRow("stand-in") << "stand-in" << true << QStringList{"revealFile library"};
    }
    void openMusicOfEachHost()
    {
        QFETCH(QString, host);
        QFETCH(bool, fileManager);
        QFETCH(QStringList, asked);
        useHost(host);
        QVERIFY(show(QStringLiteral("AftermathView"), Phase::aftermath(false)));
        // Nothing here is handed this recorder, yet the click must reach it, so it has to be alive
        // before the click and until its lines are read.
        RecordingWorkspace workspace;
        workspace.revealsFiles = fileManager;
        auto *open = m_harness->button(QStringLiteral("OPEN MUSIC"));
        QVERIFY(open);
        m_harness->click(open);
        // Matching is case-sensitive, so "Music" within a path is left alone. "revealFile
        // music/The Block.m3u8" becomes "revealFile ", the folder's path and "/The Block.m3u8".
        asked.replaceInStrings(QStringLiteral("music"), musicFolder());
        asked.replaceInStrings(QStringLiteral("library"), libraryFile());
        QCOMPARE(workspace.lines(), asked);
        // Opening the library is a side step: the engine must stay in the aftermath.
        QCOMPARE(m_engine->phase(), Phase::aftermath(false));
    }

    // The aftermath of a run that struck something on a music folder offers the Trash where the struck
    // rest; the stand-in's struck are gone for good, and a run that struck nothing has nothing to show.
    void theTrashWhereTheStruckRest_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("struck");
        // True only when both conditions hold: the host is the folder and something was struck.
        QTest::addColumn<bool>("offered");
        QTest::addRow("folder, one struck") << "folder" << true << true;
        QTest::addRow("folder, none struck") << "folder" << false << false;
        QTest::addRow("stand-in, one struck") << "stand-in" << true << false;
    }
    void theTrashWhereTheStruckRest()
    {
        QFETCH(QString, host);
        QFETCH(bool, struck);
        QFETCH(bool, offered);
        useHost(host);
        QVERIFY(show(QStringLiteral("AftermathView"), Phase::aftermath(false)));
        // The strike is marked after the view has loaded, so the line and the button have to
        // appear through a change in the engine, not just at loading.
        if (struck)
            m_engine->setStrikeState(CondemnedTrack::StrikeState::struck(), m_engine->roster().first().persistentID);
        RecordingWorkspace workspace;
        const QString line = QStringLiteral("THE STRUCK REST IN THE TRASH \u00B7 ANY OF THEM MAY BE RESTORED FROM THERE");
        QCOMPARE(m_harness->shows(line), offered);
        auto *open = m_harness->button(QStringLiteral("OPEN THE TRASH"));
        QCOMPARE(open != nullptr, offered);
        if (open)
            m_harness->click(open);
        // Asked directly, as a key or the accessibility bridge might, it does only what the button does.
        m_engine->openStruckPlace();
        // Where the Trash is offered, the click and the direct call each leave one line, which
        // makes two. Elsewhere there is no button to click and the direct call must leave nothing.
        QCOMPARE(workspace.lines(), offered ? QStringList(2, QStringLiteral("openURL trash:///")) : QStringList());
    }

    // Shares the rows of the demonstration help, so a host or column changed there changes this
    // test too.
    void tokenReleaseHelpOfEachHost_data() { demonstrationHelpOfEachHost_data(); }
    void tokenReleaseHelpOfEachHost()
    {
        QFETCH(QString, host);
        QFETCH(QString, machine);
        useHost(host);
        // The token is given before the view loads, because the help text compared below speaks of
        // a token the office holds.
        m_office->setToken(QStringLiteral("TOKEN"));
        QVERIFY(show(QStringLiteral("RosterView"), Phase::roster()));
        QCOMPARE(textOf("oathLine", "help"),
                 QStringLiteral("This office holds the court's token. Releasing it stops warrants from reaching ")
                     + machine + QLatin1Char('.'));
    }
};

// The include below it is needed because the Q_OBJECT class is defined in a source file; without
// it the class's meta-object code would be missing at link time.
QTEST_MAIN(HostScreensTest)
#include "tst_hostscreens.moc"
