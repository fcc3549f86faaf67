// The whole office in its own window, driven as a user drives it: credentials, the pairing with a
// court on 127.0.0.1, the roster under its warrant, the marks, the writ, the seal held for two
// seconds, the run on a real stand-in library, the aftermath, the Mortuary Roll on disk and the
// report the court receives; then a run with a renamed and a locked subject, and their retry; and
// once more on a music folder of real files, whose struck go to the Trash.

#include "support/CourtTexts.h"
#include "support/WindowHarness.h"

#include "EndToEndRoll.h"

#include "AppShell.h"
#include "Theme.h"
#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "demo/DemoFlag.h"
#include "engine/ExecutionEngine.h"
#include "music/folder/FolderHost.h"
#include "music/folder/SampleFolder.h"
#include "support/RecordingWorkspace.h"
#include "support/StandInHosts.h"
#include "support/StandInLibrary.h"
#include "support/TestCourt.h"
#include "support/TestHome.h"
#include "update/UpdateCheck.h"
#include "update/UpdateStamp.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickStyle>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QCoroTask>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace {

// The office keeps local time in this zone for the whole test, so that every date below is known:
// half an hour off any whole-hour zone, and far from UTC.
constexpr char timeZone[] = "Asia/Kolkata";

const QByteArray manifestPath = QByteArrayLiteral("/v1/axwright/latest");

const QString prosePlain = QStringLiteral(
    "The library is lighter. Music will carry the decree to every device shortly. The names of the struck endure only in the Roll.");

mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QColor fillOf(QQuickItem *button)
{
    return button ? button->property("fillColor").value<QColor>() : QColor();
}

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT

    TestHome m_home;
    RecordingWorkspace m_workspace;
    const QString m_service = QStringLiteral("Axwright-e2e-%1").arg(QCoreApplication::applicationPid());
    std::unique_ptr<TestCourt> m_court;
    std::unique_ptr<TokenStore> m_store;
    std::unique_ptr<StandInLibrary> m_music;
    std::unique_ptr<ExecutionEngine> m_engine;
    std::unique_ptr<WarrantOffice> m_office;
    std::unique_ptr<UpdateCheck> m_updates;
    std::unique_ptr<WindowHarness> m_window;

    WindowHarness &ui() { return *m_window; }
    ExecutionEngine &engine() { return *m_engine; }
    QString rollPath(const QString &name) const { return QDir(MortuaryRoll::folderURL()).filePath(name); }

    // The office as main() opens it, on this test's engine, office and update check.
    void openOffice()
    {
        m_office = std::make_unique<WarrantOffice>(m_store.get());
        m_office->setBaseURL(m_court->baseURL());
        m_engine->setOffice(m_office.get());
        // As at launch: the window opens once the office knows whether it is sworn.
        QTRY_VERIFY(!m_office->readingToken());
        m_window = std::make_unique<WindowHarness>(m_engine.get(), m_office.get(), m_updates.get());
        QVERIFY(ui().openOffice());
        // Tall enough that the whole roster, the divider and the foot stand in view at once.
        ui().window()->resize(1000, 900);
        QTRY_COMPARE(ui().window()->height(), 900);
        QTRY_VERIFY(ui().named(QStringLiteral("credentialsView")));
    }

    void clickButton(const QString &title)
    {
        auto *button = ui().button(title);
        QVERIFY2(button, qPrintable(QStringLiteral("no button \"%1\" shows").arg(title)));
        QVERIFY2(button->isEnabled(), qPrintable(title));
        QVERIFY2(ui().clickSettled(button), qPrintable(title));
    }

    void clickMark(const QString &subject)
    {
        auto *box = ui().markBox(subject);
        QVERIFY2(box && box->isVisible(), qPrintable(subject));
        const bool was = box->property("marked").toBool();
        QVERIFY(ui().clickSettled(box));
        QTRY_COMPARE(box->property("marked").toBool(), !was);
    }

    // Waits for a read begun by a click to settle on the roster.
    void awaitRoster()
    {
        QTRY_VERIFY_WITH_TIMEOUT(engine().phaseName() != QLatin1String("loading"), 15000);
        QCOMPARE(engine().phaseName(), QStringLiteral("roster"));
        QTRY_VERIFY(ui().named(QStringLiteral("rosterView")));
    }

    // The signature typed into the open writ, key by key; the seal then stands ready.
    void signTheWrit(const QString &signature)
    {
        QTRY_VERIFY(ui().named(QStringLiteral("ceremonySheet")));
        auto *seal = ui().named(QStringLiteral("seal"));
        QVERIFY(seal);
        QVERIFY(!seal->isEnabled());
        QCOMPARE(seal->opacity(), 0.35);
        auto *field = ui().named(QStringLiteral("signatureField"));
        QVERIFY(field);
        QVERIFY(ui().clickSettled(field));
        QTRY_VERIFY(field->hasActiveFocus());
        ui().type(signature);
        QCOMPARE(field->property("text").toString(), signature);
        QTRY_VERIFY(seal->isEnabled());
        QCOMPARE(seal->opacity(), 1.0);
    }

    enum class Hold { Pointer, SpaceKey };

    // Holds the seal, with the pointer or with Space on the focused seal, until the engine leaves
    // the roster; then lets go.
    void holdTheSeal(Hold hold = Hold::Pointer)
    {
        auto *seal = ui().named(QStringLiteral("seal"));
        QVERIFY(seal && seal->isEnabled());
        auto *access = QAccessible::queryAccessibleInterface(seal);
        QVERIFY(access);
        QCOMPARE(access->role(), QAccessible::Button);
        QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Hold to carry out the sentence"));
        const auto centre = ui().centreOf(seal);
        const auto press = [&] {
            if (hold == Hold::Pointer)
                QTest::mousePress(ui().window(), Qt::LeftButton, Qt::NoModifier, centre);
            else
                QTest::sendKeyEvent(QTest::Press, ui().window(), Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier);
        };
        const auto release = [&] {
            if (hold == Hold::Pointer)
                QTest::mouseRelease(ui().window(), Qt::LeftButton, Qt::NoModifier, centre);
            else
                QTest::sendKeyEvent(QTest::Release, ui().window(), Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier);
        };
        if (hold == Hold::SpaceKey) {
            // From the signature to the seal, as a keyboard user goes.
            QTest::sendKeyEvent(QTest::Click, ui().window(), Qt::Key_Tab, QString(), Qt::NoModifier);
            QTRY_VERIFY(seal->hasActiveFocus());
        }
        QElapsedTimer held;
        held.start();
        press();
        QCOMPARE(ui().textOf(QStringLiteral("sealLabel")), QStringLiteral("THE AXE IS RAISED…"));
        QTRY_VERIFY_WITH_TIMEOUT(engine().phaseName() != QLatin1String("roster"), 10000);
        const auto elapsed = held.elapsed();
        release();
        // A seal that gave way well before the two seconds would be no gate at all.
        QVERIFY2(elapsed >= 1500, qPrintable(QStringLiteral("sealed after %1 ms").arg(elapsed)));
        QVERIFY(!engine().hasRollError());
    }

    void awaitAftermath()
    {
        QTRY_VERIFY_WITH_TIMEOUT(ui().named(QStringLiteral("aftermathView")), 30000);
        QCOMPARE(engine().phaseName(), QStringLiteral("aftermath"));
    }

    // The roll file as it must read: its own stamp for "Drawn up", and a disposition appended
    // at some minute between the seal and the aftermath.
    void compareRoll(const QString &fileName, const QDateTime &sealed, const QDateTime &ended,
                     const std::optional<QString> &issued, const QList<e2e::RollRow> &rows, const QString &tally,
                     const QStringList &stayed = {}, bool halted = false, const e2e::RollLibrary &library = {})
    {
        const auto stamp = e2e::stampOf(fileName);
        QVERIFY2(stamp.isValid(), qPrintable(fileName));
        QVERIFY2(stamp >= sealed.addSecs(-1) && stamp <= ended.addSecs(1),
                 qPrintable(QStringLiteral("%1 is not between %2 and %3")
                                .arg(fileName, sealed.toString(Qt::ISODate), ended.toString(Qt::ISODate))));
        const auto written = e2e::bytesOf(rollPath(fileName));
        QByteArray expected;
        for (const auto &appended : e2e::proseBetween(stamp, ended)) {
            expected = e2e::fileText(e2e::rollHead(e2e::prose(stamp), issued, rows, library)
                                     + e2e::disposition(appended + (halted ? " · HALTED BY THE CROWN" : ""), tally, stayed));
            if (written == expected)
                return;
        }
        // Line by line, so that a difference names its line; then the bytes, line ends included.
        QCOMPARE(QString::fromUtf8(written).split(QLatin1Char('\n')), QString::fromUtf8(expected).split(QLatin1Char('\n')));
        QCOMPARE(written, expected);
    }

    [[nodiscard]] QList<TestCourt::Request> received(const QByteArray &path) const { return m_court->requests(path); }

    void keepShot(const QString &name)
    {
        const auto dir = qEnvironmentVariable("AXWRIGHT_SHOTS_DIR");
        if (!dir.isEmpty())
            ui().grab().save(dir + QStringLiteral("/e2e-") + name + QStringLiteral(".png"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_home.useLibrary(QStringLiteral("Music/Library.sqlite"));
        // A locked library is given up on quickly, as Music gives up on a busy one.
        qputenv("AXWRIGHT_MUSIC_TIMEOUT_MS", "400");
        // Never the real court: every office below is pointed at the test court by hand.
        TestHome::closeCourt();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QGuiApplication::setPalette(AppShell::darkPalette());
        AxwrightDemo::setActive(false);
    }

    void init()
    {
        QDir(MortuaryRoll::folderURL()).removeRecursively();
        // Each scenario is a first launch: the daily update check is due.
        UpdateStamp::clear();
        m_workspace.clear();
        m_court = std::make_unique<TestCourt>();
        QVERIFY(m_court->listen());
        m_court->setDefault(servedPath, TestCourt::Answer::json(200, QByteArrayLiteral("{}")));
        m_store = std::make_unique<TokenStore>(m_service, QStringLiteral("court-token"));
        QCoro::waitFor(m_store->remove());
        m_music = std::make_unique<StandInLibrary>(MusicLibrary::defaultPath());
        m_engine = std::make_unique<ExecutionEngine>();
        m_engine->setHost(standInHost());
        m_updates = std::make_unique<UpdateCheck>();
        m_updates->setBaseURL(m_court->baseURL());
        m_updates->setRunningVersion(QStringLiteral("1.0.0"));
    }

    void cleanup()
    {
        m_window.reset();
        m_engine.reset();
        m_office.reset();
        m_updates.reset();
        if (m_store)
            QCoro::waitFor(m_store->remove());
        m_store.reset();
        m_court.reset();
        m_music.reset();
    }

    void pairedRosterIsCarriedOut();
    void stayedSentencesAreRetried();
    void haltedRunLeavesTheRestOnTheBlock();
    void consentWithdrawnMidRunVoidsTheWarrant();
    void musicFolderIsCarriedOut();
};

// Scenario one: present credentials, pair, re-read under the warrant, change two marks, sign,
// hold, and find the roll, the library and the court's report as they must be.
void EndToEndTest::pairedRosterIsCarriedOut()
{
    const QList<Song> songs{
        {"Gallows Hymn", "The Hangmen", "Rope Songs", 1998, 221},
        {"Last Rites", "Ossuary", "Bone Chapel", 2004, 185},
        {"Requiem for a Lamp", "Candlewick", "Wax", 2009, 3725},
        {"Black Veil", "Widow", "Mourning Dress", std::nullopt, std::nullopt},
        {"Dust to Dust", "Sexton & Sons", "Churchyard · Live", 2011, 3725},
        {QStringLiteral("Naïve Ghost"), QStringLiteral("Ånglar"), QStringLiteral("Ölfest"), 2020, 60},
    };
    const auto ids = m_music->addSongs(songs);
    // Six tracks on The Block, "Last Rites" listed twice.
    m_music->toBlock({ids[0], ids[1], ids[2], ids[1], ids[3], ids[4], ids[5]});

    // The court's warrant names two of them (one in other case and spacing) and one this library lacks.
    const QString token = QStringLiteral("e2e-token-7f3a9c");
    m_court->enqueue(claimPath, TestCourt::Answer::json(200, QJsonDocument(QJsonObject{{"token", token}}).toJson()));
    m_court->setDefault(fetchPath, TestCourt::Answer::json(200, warrantBody(1772875800000.0, {
        {"DUST TO  DUST", "sexton & sons"}, {"The Lost Chord", "Nobody Known"}, {"Last Rites", "Ossuary"}})));

    openOffice();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ui().textOf("dutyLine"), QStringLiteral("One duty. Nothing leaves this Mac but the sentence."));
    // The first appearance asks whether a newer office is out; the unsworn office fetches nothing.
    QVERIFY(m_court->waitForRequests(1, std::chrono::seconds(15)));
    QCOMPARE(received(manifestPath).size(), 1);
    keepShot("credentials");

    // 1. Credentials: The Block as it stands, every subject marked, the repeat listed once.
    clickButton("PRESENT CREDENTIALS");
    awaitRoster();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ui().textOf("rosterTitle"), QStringLiteral("ROSTER OF THE CONDEMNED"));
    QCOMPARE(ui().textOf("sourceLine"), QStringLiteral("AS RECEIVED FROM THE BLOCK · 6 SUBJECTS"));
    QTRY_COMPARE(ui().rosterRows(), (QStringList{
        "001 Gallows Hymn · The Hangmen · Rope Songs · [x]",
        "002 Last Rites · Ossuary · Bone Chapel · [x]",
        "003 Requiem for a Lamp · Candlewick · Wax · [x]",
        "004 Black Veil · Widow · Mourning Dress · [x]",
        "005 Dust to Dust · Sexton & Sons · Churchyard · Live · [x]",
        QStringLiteral("006 Naïve Ghost · Ånglar · Ölfest · [x]"),
    }));
    QCOMPARE(ui().dividerY(), -1.0);
    QCOMPARE(ui().textOf("markedLine"), QStringLiteral("6 MARKED FOR EXECUTION"));
    QVERIFY(received(fetchPath).isEmpty());
    keepShot("roster-unsworn");

    // 2. The pairing: a code typed loosely is tidied, sworn, and the court's warrant fetched.
    clickButton("PAIR AN IPHONE");
    QTRY_VERIFY(ui().named("codeField"));
    auto *codeField = ui().named("codeField");
    QVERIFY(ui().clickSettled(codeField));
    QTRY_VERIFY(codeField->hasActiveFocus());
    ui().type("abc-12");
    QCOMPARE(codeField->property("text").toString(), QStringLiteral("ABC12"));
    keepShot("oath-entry");
    clickButton("SWEAR TO THE COURT");
    QTRY_VERIFY_WITH_TIMEOUT(ui().named("oathLine"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(ui().named("oathLine")->property("title").toString(),
                              QStringLiteral("SWORN TO THE COURT · A WARRANT WAITS · 3 NAMED · RELEASE THE OATH"), 15000);
    const auto claims = received(claimPath);
    QCOMPARE(claims.size(), 1);
    QCOMPARE(claims[0].body, QByteArrayLiteral(R"({"code":"ABC12"})"));
    QVERIFY(!claims[0].hasHeader("x-axwright-token"));
    QCOMPARE(received(fetchPath).size(), 1);
    QCOMPARE(received(fetchPath)[0].header("x-axwright-token"), token.toUtf8());
    // The token is kept where only this user can read it, never among the preferences.
    TokenStore kept(m_service, QStringLiteral("court-token"));
    QCOMPARE(QCoro::waitFor(kept.read()), std::optional<QString>(token));
    if (kept.lastPlace() == TokenStore::Place::File)
        QCOMPARE(modeOf(kept.filePath()), mode_t(0600));
    else
        QCOMPARE(kept.lastPlace(), TokenStore::Place::SecretStore);
    QSettings().sync();
    QVERIFY(!e2e::bytesOf(TestHome::settingsPath()).contains(token.toUtf8()));

    // 3. Re-read: the warrant's section first with its absent subject, the divider, the rest.
    clickButton("RE-READ THE BLOCK");
    awaitRoster();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(received(fetchPath).size(), 2);
    QCOMPARE(received(fetchPath)[1].header("x-axwright-token"), token.toUtf8());
    QCOMPARE(ui().textOf("warrantLine"), QStringLiteral("BY WARRANT OF THE COURT · ISSUED 7 MARCH 2026 AT 15:00"));
    QCOMPARE(ui().textOf("warrantTally"),
             QStringLiteral("3 NAMED BY THE COURT · 1 ABSENT FROM THIS LIBRARY · 4 MORE ON THE BLOCK, LEFT STANDING"));
    QVERIFY(!ui().named("sourceLine"));
    const QStringList arranged{
        "001 Dust to Dust · Sexton & Sons · Churchyard · Live · [x]",
        "002 The Lost Chord · Nobody Known · NOT IN THIS LIBRARY · ABSENT",
        "003 Last Rites · Ossuary · Bone Chapel · [x]",
        "004 Gallows Hymn · The Hangmen · Rope Songs · [ ]",
        "005 Requiem for a Lamp · Candlewick · Wax · [ ]",
        "006 Black Veil · Widow · Mourning Dress · [ ]",
        QStringLiteral("007 Naïve Ghost · Ånglar · Ölfest · [ ]"),
    };
    QTRY_COMPARE(ui().rosterRows(), arranged);
    QVERIFY(ui().dividerY() > ui().rowY("Last Rites"));
    QVERIFY(ui().dividerY() < ui().rowY("Gallows Hymn"));
    QCOMPARE(ui().textOf("sectionDivider"), QStringLiteral("BELOW · THE REST OF THE BLOCK · THE WARRANT NAMES NONE OF THEM"));
    QCOMPARE(ui().textOf("markedLine"), QStringLiteral("2 MARKED FOR EXECUTION"));
    keepShot("roster-warrant");

    // 4. One named subject reprieved, one unnamed condemned, by their mark boxes.
    clickMark("Last Rites");
    clickMark("Black Veil");
    if (QTest::currentTestFailed())
        return;
    auto *reprieved = QAccessible::queryAccessibleInterface(ui().markBox("Last Rites"));
    QCOMPARE(reprieved->role(), QAccessible::CheckBox);
    QCOMPARE(reprieved->text(QAccessible::Name), QStringLiteral("Last Rites · Ossuary"));
    QVERIFY(!reprieved->state().checked);
    QVERIFY(QAccessible::queryAccessibleInterface(ui().markBox("Black Veil"))->state().checked);
    QStringList chosen = arranged;
    chosen[2] = "003 Last Rites · Ossuary · Bone Chapel · [ ]";
    chosen[5] = "006 Black Veil · Widow · Mourning Dress · [x]";
    QTRY_COMPARE(ui().rosterRows(), chosen);
    QCOMPARE(ui().textOf("markedLine"), QStringLiteral("2 MARKED FOR EXECUTION"));

    // The same warrant read again keeps both choices.
    clickButton("RE-READ THE BLOCK");
    awaitRoster();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(received(fetchPath).size(), 3);
    QTRY_COMPARE(ui().rosterRows(), chosen);

    // 5. The writ: the phrase names the two marked subjects; the seal is held for two seconds.
    clickButton("DRAW UP THE WARRANT");
    QTRY_VERIFY(ui().named("ceremonySheet"));
    QTRY_VERIFY(ui().shows("2 subjects stand condemned. The strike is permanent, on every device. The Mortuary Roll keeps the names."));
    QTRY_VERIFY(ui().shows("SIGN THE WRIT · TYPE CONDEMN 2"));
    signTheWrit("condemn 2");
    if (QTest::currentTestFailed())
        return;
    keepShot("writ-signed");
    QVERIFY(e2e::rollFiles().isEmpty());
    const auto sealed = QDateTime::currentDateTime();
    holdTheSeal();
    if (QTest::currentTestFailed())
        return;

    // 6. The aftermath.
    awaitAftermath();
    if (QTest::currentTestFailed())
        return;
    const auto ended = QDateTime::currentDateTime();
    keepShot("aftermath");
    QCOMPARE(ui().textOf("stampWord"), QStringLiteral("CARRIED OUT"));
    QCOMPARE(ui().textOf("verdict"), QStringLiteral("IT IS DONE"));
    QCOMPARE(ui().textOf("tally"), QStringLiteral("2 STRUCK · 0 STAYED · 1 REPRIEVED"));
    QCOMPARE(ui().textOf("prose"), prosePlain);
    QVERIFY(!ui().named("stayedBlock"));
    QVERIFY(!ui().button("RETRY THE STAYED"));
    QVERIFY(ui().button("VIEW THE MORTUARY ROLL"));
    QVERIFY(ui().button("OPEN MUSIC"));
    QCOMPARE(fillOf(ui().button("ADJOURN")), Theme::blood());

    // 7. The roll, byte for byte: the two condemned in roster order, under the warrant.
    const auto rolls = e2e::rollFiles();
    QCOMPARE(rolls.size(), 1);
    compareRoll(rolls[0], sealed, ended, QStringLiteral("7 March 2026 at 15:00"),
                {{songs[4], "1:02:05"}, {songs[3], ""}}, "2 STRUCK · 0 STAYED");
    if (QTest::currentTestFailed())
        return;

    // 8. The library: the two struck are gone, from The Block too; the rest stand as they stood.
    QCOMPARE(m_music->tracks(), (QStringList{"Gallows Hymn · The Hangmen", "Last Rites · Ossuary",
                                             "Requiem for a Lamp · Candlewick", QStringLiteral("Naïve Ghost · Ånglar")}));
    QCOMPARE(m_music->block(), (QStringList{"Gallows Hymn · The Hangmen", "Last Rites · Ossuary",
                                            "Requiem for a Lamp · Candlewick", "Last Rites · Ossuary",
                                            QStringLiteral("Naïve Ghost · Ånglar")}));

    // 9. The court hears of the two served, once, with the office's token.
    QTRY_COMPARE_WITH_TIMEOUT(received(servedPath).size(), 1, 15000);
    const auto report = received(servedPath).constFirst();
    QCOMPARE(report.method, QByteArrayLiteral("POST"));
    QCOMPARE(report.body, QByteArrayLiteral(R"({"struck":2})"));
    QCOMPARE(report.header("x-axwright-token"), token.toUtf8());
    QCOMPARE(report.header("content-type"), QByteArrayLiteral("application/json"));

    // 10. The roll is shown in the file viewer and opened.
    clickButton("VIEW THE MORTUARY ROLL");
    QCOMPARE(m_workspace.arguments("revealFile"), QStringList{rollPath(rolls[0])});
    QCOMPARE(m_workspace.arguments("openFile"), QStringList{rollPath(rolls[0])});

    // 11. The court records the service; adjourning reads what is left of The Block, under no warrant.
    m_court->setDefault(fetchPath, TestCourt::Answer::json(200, warrantBody(1772875800000.0, {
        {"DUST TO  DUST", "sexton & sons"}, {"The Lost Chord", "Nobody Known"}, {"Last Rites", "Ossuary"}}, 1772900000000.0)));
    clickButton("ADJOURN");
    awaitRoster();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(received(fetchPath).size(), 4);
    QCOMPARE(ui().textOf("sourceLine"), QStringLiteral("AS RECEIVED FROM THE BLOCK · 4 SUBJECTS"));
    QTRY_COMPARE(ui().rosterRows(), (QStringList{
        "001 Gallows Hymn · The Hangmen · Rope Songs · [x]",
        "002 Last Rites · Ossuary · Bone Chapel · [x]",
        "003 Requiem for a Lamp · Candlewick · Wax · [x]",
        QStringLiteral("004 Naïve Ghost · Ånglar · Ölfest · [x]"),
    }));
    QCOMPARE(ui().dividerY(), -1.0);
    QTRY_COMPARE(ui().named("oathLine")->property("title").toString(),
                 QStringLiteral("SWORN TO THE COURT · NO WARRANT WAITS · RELEASE THE OATH"));
    QCOMPARE(received(servedPath).size(), 1);
}

// Scenario two: one subject renamed since the read and one whose library is locked when its turn
// comes are stayed; once the name is restored and the lock gone, their retry strikes them.
void EndToEndTest::stayedSentencesAreRetried()
{
    const QList<Song> songs{
        {"Alpha Hymn", "Ossuary", "First Rites", 2001, 200},
        {"Bell Toll", "Sexton", "Belfry", 2002, 201},
        {"Cold Iron", "Gravedigger", "Spade", 2003, 202},
        {"Dirge", "Mourners", "Procession", 2004, 203},
        {"Ember", "Pyre", "Ashes", 2005, 204},
    };
    const auto ids = m_music->addSongs(songs);
    m_music->toBlock(ids);
    m_court->setDefault(fetchPath, TestCourt::Answer::json(200, warrantBody(1781003700000.0, {
        {"Alpha Hymn", "Ossuary"}, {"Bell Toll", "Sexton"}, {"Cold Iron", "Gravedigger"}, {"Dirge", "Mourners"}})));

    // Sworn in an earlier session: the token waits in the store.
    const QString token = QStringLiteral("e2e-token-earlier-session");
    QVERIFY(QCoro::waitFor(m_store->write(token)));
    openOffice();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ui().textOf("dutyLine"), QStringLiteral("One duty. Nothing leaves this Mac but the tally the court is owed."));

    clickButton("PRESENT CREDENTIALS");
    awaitRoster();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ui().textOf("warrantLine"), QStringLiteral("BY WARRANT OF THE COURT · ISSUED 9 JUNE 2026 AT 16:45"));
    QCOMPARE(ui().textOf("warrantTally"), QStringLiteral("4 NAMED BY THE COURT · 1 MORE ON THE BLOCK, LEFT STANDING"));
    QCOMPARE(ui().textOf("markedLine"), QStringLiteral("4 MARKED FOR EXECUTION"));
    QCOMPARE(ui().named("oathLine")->property("title").toString(),
             QStringLiteral("SWORN TO THE COURT · A WARRANT WAITS · 4 NAMED · RELEASE THE OATH"));

    // After the read, Music's copy of one subject takes another name; the third subject's turn
    // finds the library locked by another program, which lets go when the fourth begins.
    QVERIFY(m_music->rename(ids[1], "Bell Toll (Live)"));
    std::unique_ptr<LibraryLock> lock;
    QStringList duringRun;
    const auto watch = connect(m_engine.get(), &ExecutionEngine::currentSentenceChanged, this, [&] {
        if (engine().currentSentence() == 3) {
            lock = std::make_unique<LibraryLock>(m_music->path());
        } else if (engine().currentSentence() == 4) {
            lock.reset();
            duringRun = ui().rosterRows();
            duringRun << ui().textOf("rosterTitle") << ui().textOf("runLine")
                      << (ui().button("HALT") ? "HALT" : "no halt") << (ui().button("DRAW UP THE WARRANT") ? "draw up" : "");
        }
    });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });

    clickButton("DRAW UP THE WARRANT");
    QTRY_VERIFY(ui().named("ceremonySheet"));
    QTRY_VERIFY(ui().shows("4 subjects stand condemned. The strike is permanent, on every device. The Mortuary Roll keeps the names."));
    signTheWrit("CONDEMN 4");
    if (QTest::currentTestFailed())
        return;
    const auto firstSealed = QDateTime::currentDateTime();
    holdTheSeal();
    if (QTest::currentTestFailed())
        return;
    awaitAftermath();
    lock.reset();
    if (QTest::currentTestFailed())
        return;
    const auto firstEnded = QDateTime::currentDateTime();
    keepShot("aftermath-stayed");

    // The run as the roster showed it when the last sentence began.
    QCOMPARE(duringRun, (QStringList{
        "001 Alpha Hymn~ · Ossuary · First Rites · STRUCK",
        "002 Bell Toll · Sexton · Belfry · STAYED",
        "003 Cold Iron · Gravedigger · Spade · STAYED",
        "004 Dirge · Mourners · Procession · AWAITS",
        "005 Ember · Pyre · Ashes · SPARED",
        "THE SENTENCE IS BEING CARRIED OUT",
        "CARRYING OUT SENTENCE 4 OF 4",
        "HALT",
        "",
    }));

    QCOMPARE(ui().textOf("stampWord"), QStringLiteral("CARRIED OUT"));
    QCOMPARE(ui().textOf("tally"), QStringLiteral("2 STRUCK · 2 STAYED · 0 REPRIEVED"));
    QVERIFY(ui().named("stayedBlock"));
    QTRY_VERIFY(ui().shows("SENTENCES STAYED"));
    // Each stayed subject with the reason its sentence was stayed.
    const auto listedWithReason = [this](const QString &subject) {
        const auto texts = ui().texts();
        return std::any_of(texts.cbegin(), texts.cend(), [&](const QString &text) {
            return text.startsWith(subject + QString::fromUtf8(" — ")) && text.size() > subject.size() + 3;
        });
    };
    QTRY_VERIFY(listedWithReason(QString::fromUtf8("Bell Toll · Sexton")));
    QTRY_VERIFY(listedWithReason(QString::fromUtf8("Cold Iron · Gravedigger")));
    QTRY_VERIFY(ui().shows("The stayed remain on the Block. A new writ may be drawn."));
    // One filled button only: the retry.
    QCOMPARE(fillOf(ui().button("RETRY THE STAYED")), Theme::blood());
    QCOMPARE(fillOf(ui().button("ADJOURN")), Theme::iron());
    QCOMPARE(fillOf(ui().button("VIEW THE MORTUARY ROLL")), Theme::iron());
    QCOMPARE(fillOf(ui().button("OPEN MUSIC")), Theme::iron());

    const QList<e2e::RollRow> firstRows{{songs[0], "3:20"}, {songs[1], "3:21"}, {songs[2], "3:22"}, {songs[3], "3:23"}};
    auto rolls = e2e::rollFiles();
    QCOMPARE(rolls.size(), 1);
    const auto firstRoll = rolls[0];
    compareRoll(firstRoll, firstSealed, firstEnded, QStringLiteral("9 June 2026 at 16:45"), firstRows,
                "2 STRUCK · 2 STAYED",
                {"STAYED: № 002 · The subject at that key wore another name. The axe was stayed. The subject remains on the Block.",
                 "STAYED: № 003 · Music refused the order. The subject remains on the Block."});
    if (QTest::currentTestFailed())
        return;
    const auto firstRollBytes = e2e::bytesOf(rollPath(firstRoll));
    QCOMPARE(m_music->tracks(), (QStringList{"Bell Toll (Live) · Sexton", "Cold Iron · Gravedigger", "Ember · Pyre"}));
    QTRY_COMPARE_WITH_TIMEOUT(received(servedPath).size(), 1, 15000);
    QCOMPARE(received(servedPath)[0].body, QByteArrayLiteral(R"({"struck":2})"));
    QCOMPARE(received(servedPath)[0].header("x-axwright-token"), token.toUtf8());

    // The name is restored and the lock long gone: the retry opens the writ for the two stayed.
    QVERIFY(m_music->rename(ids[1], "Bell Toll"));
    clickButton("RETRY THE STAYED");
    QTRY_VERIFY(ui().named("ceremonySheet"));
    QCOMPARE(engine().phaseName(), QStringLiteral("roster"));
    QTRY_VERIFY(ui().shows("2 subjects stand condemned. The strike is permanent, on every device. The Mortuary Roll keeps the names."));
    // The roster behind the sheet builds its rows lazily, after the sheet is up.
    QTRY_COMPARE(ui().rosterRows(), (QStringList{
        "001 Alpha Hymn~ · Ossuary · First Rites · STRUCK",
        "002 Bell Toll · Sexton · Belfry · [x]",
        "003 Cold Iron · Gravedigger · Spade · [x]",
        "004 Dirge~ · Mourners · Procession · STRUCK",
        "005 Ember · Pyre · Ashes · [ ]",
    }));
    keepShot("retry-writ");
    signTheWrit("condemn 2");
    if (QTest::currentTestFailed())
        return;
    const auto secondSealed = QDateTime::currentDateTime();
    holdTheSeal(Hold::SpaceKey);
    if (QTest::currentTestFailed())
        return;
    awaitAftermath();
    if (QTest::currentTestFailed())
        return;
    const auto secondEnded = QDateTime::currentDateTime();
    keepShot("aftermath-retried");

    QCOMPARE(ui().textOf("stampWord"), QStringLiteral("CARRIED OUT"));
    // Every subject of the warrant is now struck, the first run's two among them; those two were
    // struck, not spared, so nobody counts as reprieved.
    QCOMPARE(ui().textOf("tally"), QStringLiteral("4 STRUCK · 0 STAYED · 0 REPRIEVED"));
    QVERIFY(!ui().named("stayedBlock"));
    QVERIFY(!ui().button("RETRY THE STAYED"));
    QCOMPARE(fillOf(ui().button("ADJOURN")), Theme::blood());

    // A second roll beside the first, naming only the two retried; the first is left as it was.
    rolls = e2e::rollFiles();
    QCOMPARE(rolls.size(), 2);
    QCOMPARE(rolls[0], firstRoll);
    QCOMPARE(e2e::bytesOf(rollPath(firstRoll)), firstRollBytes);
    compareRoll(rolls[1], secondSealed, secondEnded, QStringLiteral("9 June 2026 at 16:45"),
                {{songs[1], "3:21"}, {songs[2], "3:22"}}, "2 STRUCK · 0 STAYED");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_music->tracks(), QStringList{"Ember · Pyre"});
    QCOMPARE(m_music->block(), QStringList{"Ember · Pyre"});
    // The warrant was served by the first run; the retry had none standing to report.
    QCOMPARE(received(servedPath).size(), 1);
}

// A run halted from the roster's own button: the strike under way is finished, the rest stay on
// The Block, and the roll, written without a warrant, says how many went unheard.
void EndToEndTest::haltedRunLeavesTheRestOnTheBlock()
{
    constexpr int count = 40;
    QList<Song> songs;
    QList<e2e::RollRow> rows;
    for (int i = 1; i <= count; ++i) {
        songs << Song{QStringLiteral("Condemned %1").arg(i, 2, 10, QLatin1Char('0')), "Choir", "Long Night", 2000 + i, 130.0 + i};
        rows << e2e::RollRow{songs.last(), QStringLiteral("2:%1").arg(10 + i, 2, 10, QLatin1Char('0'))};
    }
    m_music->toBlock(m_music->addSongs(songs));

    openOffice();
    if (QTest::currentTestFailed())
        return;
    clickButton("PRESENT CREDENTIALS");
    awaitRoster();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ui().textOf("markedLine"), QStringLiteral("40 MARKED FOR EXECUTION"));
    clickButton("DRAW UP THE WARRANT");
    signTheWrit("CONDEMN 40");
    if (QTest::currentTestFailed())
        return;
    const auto sealed = QDateTime::currentDateTime();
    holdTheSeal();
    if (QTest::currentTestFailed())
        return;

    // The run takes at least 40 pauses; the halt comes once the first row shows its strike.
    QTRY_VERIFY(ui().button("HALT"));
    QTRY_COMPARE(ui().rosterRows().value(0), QStringLiteral("001 Condemned 01~ · Choir · Long Night · STRUCK"));
    QSignalSpy drawn(ui().window(), &QQuickWindow::frameSwapped);
    QVERIFY(drawn.wait(10000));
    QCOMPARE(ui().textOf("rosterTitle"), QStringLiteral("THE SENTENCE IS BEING CARRIED OUT"));
    QVERIFY(ui().textOf("runLine").startsWith(QStringLiteral("CARRYING OUT SENTENCE ")));
    QVERIFY(ui().textOf("runLine").endsWith(QStringLiteral(" OF 40")));
    QVERIFY(!ui().button("DRAW UP THE WARRANT"));
    QVERIFY(!ui().button("RE-READ THE BLOCK"));
    clickButton("HALT");
    awaitAftermath();
    if (QTest::currentTestFailed())
        return;
    const auto ended = QDateTime::currentDateTime();
    keepShot("aftermath-halted");

    const int struck = count - int(m_music->tracks().size());
    const int unheard = count - struck;
    QVERIFY2(struck >= 1 && unheard >= 1, qPrintable(QStringLiteral("%1 struck").arg(struck)));
    QCOMPARE(engine().unheardCount(), unheard);
    QCOMPARE(ui().textOf("stampWord"), QStringLiteral("HALTED"));
    QCOMPARE(ui().textOf("verdict"), QStringLiteral("THE AXE RESTS"));
    QCOMPARE(ui().textOf("tally"), QStringLiteral("%1 STRUCK · 0 STAYED · 0 REPRIEVED · %2 UNHEARD").arg(struck).arg(unheard));
    QCOMPARE(fillOf(ui().button("ADJOURN")), Theme::blood());
    // The struck are the first of the run, the rest untouched and still on The Block.
    QCOMPARE(m_music->block(), m_music->tracks());
    QCOMPARE(m_music->tracks().constFirst(), QStringLiteral("Condemned %1 · Choir").arg(struck + 1, 2, 10, QLatin1Char('0')));

    const auto rolls = e2e::rollFiles();
    QCOMPARE(rolls.size(), 1);
    compareRoll(rolls[0], sealed, ended, std::nullopt, rows,
                QStringLiteral("%1 STRUCK · 0 STAYED · %2 UNHEARD").arg(struck).arg(unheard),
                {QStringLiteral("UNHEARD: the final %1 sentence%2 of this roll went unexecuted. They remain on the Block.")
                     .arg(unheard)
                     .arg(unheard == 1 ? "" : "s")},
                true);
    // Sworn to no court, the office reports to none.
    QVERIFY(received(servedPath).isEmpty());
}

// Consent withdrawn as the third sentence begins: the run stops there, the roll and the court
// learn of the two struck, the consent screen explains, and once consent is restored "TRY AGAIN"
// reads what is left under the same warrant, the choices of the first read kept.
void EndToEndTest::consentWithdrawnMidRunVoidsTheWarrant()
{
    const QList<Song> songs{
        {"Ashen", "Cinder", "Grate", 1990, 150},   {"Barrow", "Mound", "Hill", 1991, 151},
        {"Crypt", "Vault", "Stone", 1992, 152},    {"Dolour", "Grief", "Tears", 1993, 153},
        {"Eulogy", "Speaker", "Words", 1994, 154},
    };
    const auto ids = m_music->addSongs(songs);
    m_music->toBlock(ids);
    m_court->setDefault(fetchPath, TestCourt::Answer::json(200, warrantBody(1781003700000.0, {
        {"Ashen", "Cinder"}, {"Barrow", "Mound"}, {"Crypt", "Vault"}, {"Dolour", "Grief"}})));
    const QString token = QStringLiteral("e2e-token-consent");
    QVERIFY(QCoro::waitFor(m_store->write(token)));
    openOffice();
    if (QTest::currentTestFailed())
        return;
    clickButton("PRESENT CREDENTIALS");
    awaitRoster();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ui().textOf("markedLine"), QStringLiteral("4 MARKED FOR EXECUTION"));

    const auto watch = connect(m_engine.get(), &ExecutionEngine::currentSentenceChanged, this, [&] {
        if (engine().currentSentence() == 3)
            QVERIFY(m_music->setConsent(false));
    });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });
    clickButton("DRAW UP THE WARRANT");
    signTheWrit("CONDEMN 4");
    if (QTest::currentTestFailed())
        return;
    const auto sealed = QDateTime::currentDateTime();
    holdTheSeal();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(ui().named("consentWithheldView"), 30000);
    const auto ended = QDateTime::currentDateTime();
    keepShot("consent-withdrawn");
    QTRY_VERIFY(ui().shows("CONSENT WITHHELD"));
    QCOMPARE(ui().textOf("consentExplanation"),
             QStringLiteral("Music ceased to answer mid-warrant. The warrant is void. Restore the Axwright's authority in "
                            "System Settings, and a new warrant may be drawn."));
    // The stand-in keeps its consent itself: no page of the system, its own command instead.
    QVERIFY(!ui().button("OPEN SYSTEM SETTINGS"));
    QVERIFY2(ui().textOf("consentRemedy").endsWith(QStringLiteral(" consent grant")), qPrintable(ui().textOf("consentRemedy")));
    QCOMPARE(m_music->tracks(), (QStringList{"Crypt · Vault", "Dolour · Grief", "Eulogy · Speaker"}));

    // The roll: two struck, the refused one neither struck, stayed nor unheard, the last unheard.
    const auto rolls = e2e::rollFiles();
    QCOMPARE(rolls.size(), 1);
    compareRoll(rolls[0], sealed, ended, QStringLiteral("9 June 2026 at 16:45"),
                {{songs[0], "2:30"}, {songs[1], "2:31"}, {songs[2], "2:32"}, {songs[3], "2:33"}},
                "2 STRUCK · 0 STAYED · 1 UNHEARD",
                {"UNHEARD: the final 1 sentence of this roll went unexecuted. They remain on the Block."}, true);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(received(servedPath).size(), 1, 15000);
    QCOMPARE(received(servedPath)[0].body, QByteArrayLiteral(R"({"struck":2})"));

    // Consent restored: the same warrant, the two struck now absent, the rest as they were marked.
    QVERIFY(m_music->setConsent(true));
    clickButton("TRY AGAIN");
    awaitRoster();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ui().textOf("warrantTally"),
             QStringLiteral("4 NAMED BY THE COURT · 2 ABSENT FROM THIS LIBRARY · 1 MORE ON THE BLOCK, LEFT STANDING"));
    QTRY_COMPARE(ui().rosterRows(), (QStringList{
        "001 Ashen · Cinder · NOT IN THIS LIBRARY · ABSENT",
        "002 Barrow · Mound · NOT IN THIS LIBRARY · ABSENT",
        "003 Crypt · Vault · Stone · [x]",
        "004 Dolour · Grief · Tears · [x]",
        "005 Eulogy · Speaker · Words · [ ]",
    }));
    QCOMPARE(ui().textOf("markedLine"), QStringLiteral("2 MARKED FOR EXECUTION"));
}

// Scenario five: the same office on a music folder of real, tagged files. The struck go to the
// desktop's Trash, The Block's playlist loses their entries and keeps every other line, and the
// roll names them as on any library.
void EndToEndTest::musicFolderIsCarriedOut()
{
    const QString folder = m_home.filePath(QStringLiteral("Music Folder"));
    const QString trash = m_home.filePath(QStringLiteral(".local/share/Trash/files"));
    QDir(folder).removeRecursively();
    QDir(trash).removeRecursively();
    QVERIFY(!SampleFolder::create(folder));
    const QString block = folder + QStringLiteral("/The Block.m3u8");
    m_engine->setHost(std::make_unique<FolderHost>(folder));

    openOffice();
    if (QTest::currentTestFailed())
        return;
    clickButton("PRESENT CREDENTIALS");
    awaitRoster();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ui().textOf("sourceLine"), QStringLiteral("AS RECEIVED FROM THE BLOCK · 6 SUBJECTS"));
    QTRY_COMPARE(ui().rosterRows(), (QStringList{
        "001 Lanterns Over Vell · The Quiet Ferrymen · Harbour Lights · [x]",
        QStringLiteral("002 Café Lumière · Élodie Marchetti · Rues Pâles · [x]"),
        "003 Paper Orchard · Mira Solenne · Paper Orchard · [x]",
        "004 Untuned Piano No. 4 ·  · Found Sounds · [x]",
        "005 Copper Wire Heart · Dunmore & Pell · Switchyard · [x]",
        QStringLiteral("006 Søndag på Ærø · Åse Nyberg · Øresund · [x]"),
    }));
    clickMark("Paper Orchard");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ui().textOf("markedLine"), QStringLiteral("5 MARKED FOR EXECUTION"));
    clickButton("DRAW UP THE WARRANT");
    signTheWrit("CONDEMN 5");
    if (QTest::currentTestFailed())
        return;
    const auto sealed = QDateTime::currentDateTime();
    holdTheSeal();
    if (QTest::currentTestFailed())
        return;
    awaitAftermath();
    if (QTest::currentTestFailed())
        return;
    const auto ended = QDateTime::currentDateTime();
    keepShot("aftermath-folder");
    QCOMPARE(ui().textOf("tally"), QStringLiteral("5 STRUCK · 0 STAYED · 1 REPRIEVED"));

    const auto rolls = e2e::rollFiles();
    QCOMPARE(rolls.size(), 1);
    compareRoll(rolls[0], sealed, ended, std::nullopt,
                {{{"Lanterns Over Vell", "The Quiet Ferrymen", "Harbour Lights", 2014, 3}, "0:03"},
                 {{QStringLiteral("Café Lumière"), QStringLiteral("Élodie Marchetti"), QStringLiteral("Rues Pâles"), 2016, 4}, "0:04"},
                 {{"Untuned Piano No. 4", "", "Found Sounds", 2002, 2}, "0:02"},
                 {{"Copper Wire Heart", "Dunmore & Pell", "Switchyard", 2011, 3}, "0:03"},
                 {{QStringLiteral("Søndag på Ærø"), QStringLiteral("Åse Nyberg"), QStringLiteral("Øresund"), 2010, 3}, "0:03"}},
                "5 STRUCK · 0 STAYED", {}, false, e2e::RollLibrary::folder(QDir(folder).canonicalPath()));
    if (QTest::currentTestFailed())
        return;

    // The five files are in the Trash, where the user may still restore them; the rest stand.
    QCOMPARE(QDir(trash).entryList(QDir::Files, QDir::Name), (QStringList{
        "01 Lanterns Over Vell.wav", QStringLiteral("02 Søndag på Ærø.wav"), QStringLiteral("03 Café Lumière.wav"),
        "04 Untuned Piano No. 4.wav", "05 Copper Wire Heart.wav"}));
    QVERIFY(QFileInfo(folder + QStringLiteral("/Mira Solenne/Paper Orchard/01 Paper Orchard.wav")).isFile());
    QVERIFY(QFileInfo(folder + QStringLiteral("/Ilse Varga/Moth Choir/01 Moth Choir.wav")).isFile());
    // The playlist's last rewrite comes when the strikes have stopped.
    QTRY_COMPARE(e2e::bytesOf(block), QByteArray("#EXTM3U\n# The Block: the subjects the court has condemned.\n"
                                             "#EXTINF:2,Mira Solenne - Paper Orchard\n"
                                             "Mira Solenne/Paper Orchard/01 Paper Orchard.wav\n"));

    clickButton("ADJOURN");
    awaitRoster();
    if (QTest::currentTestFailed())
        return;
    // The reprieved subject stands alone on The Block, still reprieved.
    QTRY_COMPARE(ui().rosterRows(), QStringList{"001 Paper Orchard · Mira Solenne · Paper Orchard · [ ]"});
}

int main(int argc, char *argv[])
{
    // Before anything reads the clock in local time.
    qputenv("TZ", timeZone);
    tzset();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    EndToEndTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endtoend.moc"
