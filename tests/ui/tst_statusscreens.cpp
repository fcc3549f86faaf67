// The content router on real engines in a real offscreen window: the screen for every phase, its
// texts and looks, what its buttons do, the ceremony sheet, the work on first appearance and on
// coming back to the application.

#include "support/WindowHarness.h"

#include "AppShell.h"
#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "demo/DemoFlag.h"
#include "engine/ExecutionEngine.h"
#include "music/standin/MusicLibrary.h"
#include "music/MusicVoice.h"
#include "music/standin/StandInHost.h"
#include "support/TestHome.h"
#include "support/RecordingWorkspace.h"
#include "support/TestCourt.h"
#include "update/UpdateCheck.h"
#include "update/UpdateStamp.h"
#include "Theme.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QDir>
#include <QCoroTask>
#include <QTest>
#include <optional>

namespace {

// Builds an engine, an office and an update check afresh for every test row, loads the content
// view over them, and judges the outcome from the window's items, the engine's phase, the requests
// a test court counted and the addresses a workspace recorded. init() makes the objects and
// cleanup() takes them down, window first. A test sets phase, library, token or stamp before it
// calls loadContent(), because the start-up work runs on that load; clicks and application signals
// come after it. The demonstration flag and the update stamp outlive a single test, so init() puts
// both back to a known state.
const QByteArray manifestPath = "/v1/axwright/latest";
const QByteArray warrantPath = "/v1/warrant";
// The release manifest the court serves: a newer version than this one.
const QByteArray newerRelease = R"({"version":"9.9","url":"https://fetch.example.org/axwright"})";

// One text's look: size, weight, kerning, colour.
struct Look
{
    // Matched whole against the item's text property, so a trailing space or a different dash
    // counts as a difference.
    QString text;
    // In pixels: compared with QFont::pixelSize(), which gives -1 for a font sized in points.
    int size;
    int weight;
    // The letter spacing the font is expected to carry, compared with a small tolerance because of
    // how fonts store it.
    double kerning;
    QColor color;
};

// A button expected on a screen. Its title also stands among the looks of the same row, since the
// label is a drawn text; this entry adds the checks on the control itself.
struct Button
{
    QString title;
    // Chooses the colour pair: blood fill with a bone label when true, iron fill with an ash label
    // when false.
    bool primary;
};

// Heavy is ExtraBold, one step above Bold. All three are plain int, like Look::weight, so that
// they compare directly with what the font reports.
const int heavy = QFont::ExtraBold;
const int semibold = QFont::DemiBold;
const int regular = QFont::Normal;

// The look shared by running text: 14 pixels, regular, no extra spacing. Just the colour varies,
// as in the second paragraph of the credentials screen, which is ash.
Look body(const QString &text, QColor color = Theme::bone())
{
    return Look{text, 14, regular, 0, color};
}

// A phase of each kind, with a payload where the kind carries one; none for a kind this does not know.
std::optional<Phase> phaseOfKind(Phase::Kind kind)
{
    // There is no default branch, so a kind without a case here reaches the nullopt below and
    // everyPhaseKindHasAScreen() fails with a message instead of testing some other phase.
    switch (kind) {
    case Phase::Kind::Credentials: return Phase::credentials();
    case Phase::Kind::Loading: return Phase::loading();
    case Phase::Kind::NoBlock: return Phase::noBlock();
    case Phase::Kind::EmptyBlock: return Phase::emptyBlock();
    case Phase::Kind::Roster: return Phase::roster();
    case Phase::Kind::Executing: return Phase::executing();
    case Phase::Kind::ConsentWithheld: return Phase::consentWithheld(false);
    case Phase::Kind::ReadFailed: return Phase::readFailed(QStringLiteral("X"));
    case Phase::Kind::Aftermath: return Phase::aftermath(false);
    }
    return std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(QList<Look>)
Q_DECLARE_METATYPE(QList<Button>)

// A library whose consent a page of the system keeps, as the other platform's Music has; it never
// answers, which the screen under test never asks it to.
class PagedHost final : public MusicHost
{
public:
    // Static, so that the test can compare the opened address with the same value without holding
    // the host, which the engine owns by then.
    static QUrl page() { return QUrl(QStringLiteral("x-settings:privacy-automation")); }
    // Finishes at once without suspending, so a read started by mistake would end in withheld
    // consent rather than hang the test.
    QCoro::Task<BlockRead> readBlock() override { co_return BlockRead::failed(BlockRead::Kind::ConsentWithheld, {}); }
    QCoro::Task<StrikeAnswer> strike(CondemnedTrack) override
    {
        co_return StrikeAnswer::failed(StrikeAnswer::Kind::ConsentWithheld, {});
    }
    const MusicVoice &voice() const override { return MusicVoice::office(); }
    LibraryPlace libraryPlace() const override { return {}; }
    QUrl consentSettingsPage() const override { return page(); }
};

// QtTest calls init() and cleanup() around every data row, not just around every function, so no
// row sees the engine, token or window of the row before. The window is not built in init(): a
// test calls loadContent() itself once its starting state is in place.
class StatusScreensTest : public QObject
{
    Q_OBJECT

    TestCourt *m_court = nullptr;
    // Read back after a click to learn which addresses the screens opened; init() empties it, so
    // the list holds the current row's addresses alone.
    RecordingWorkspace m_workspace;
    // The engine is handed the office, the office the store, and the window the engine, office and
    // update check, all as plain pointers. cleanup() therefore releases them users first.
    std::unique_ptr<ExecutionEngine> m_engine;
    std::unique_ptr<TokenStore> m_store;
    std::unique_ptr<WarrantOffice> m_office;
    std::unique_ptr<UpdateCheck> m_updates;
    std::unique_ptr<WindowHarness> m_harness;
    // Set by useStandInMusic() and needed by setConsent(), which has to be called after it.
    QString m_libraryPath;
    // Raised before use, so the first file is library-1.sqlite. It is not reset between rows,
    // which gives every library a file of its own and keeps consent or strikes from carrying over.
    int m_libraryNumber = 0;

    ExecutionEngine &engine() { return *m_engine; }
    WindowHarness &harness() { return *m_harness; }

    // A stand-in Music library with the sample in it, and the engine's bridge to it.
    void useStandInMusic()
    {
        // The home folder is the throwaway one main() sets up before the application starts.
        m_libraryPath = QDir::home().filePath(QStringLiteral("library-%1.sqlite").arg(++m_libraryNumber));
        // QVERIFY returns from the function it stands in. On failure this helper ends early and
        // the test is marked as failed, but the calling test carries on with its next line.
        QVERIFY(MusicLibrary::create(m_libraryPath, true));
        const auto path = m_libraryPath;
        engine().setHost(std::make_unique<StandInHost>(path, 5000));
    }

    void setConsent(bool granted)
    {
        // Opens the file a second time, beside the engine's host, and writes the consent there.
        // The host is not told of it; it meets the new value the next time it consults the
        // library. MustExist keeps a wrong path from quietly making a new, empty library.
        auto library = MusicLibrary::open(m_libraryPath, MusicLibrary::Opening::MustExist, 5000);
        QVERIFY(library);
        QVERIFY(library.value()->setConsentGranted(granted));
    }

    // Builds the window over the current objects and returns the loaded root, or null, which
    // callers check with QVERIFY. Loading counts as the first appearance, so the start-up warrant
    // refresh and update check are set off here; whatever should influence them must be set
    // beforehand.
    QQuickItem *loadContent()
    {
        m_harness = std::make_unique<WindowHarness>(m_engine.get(), m_office.get(), m_updates.get());
        return m_harness->load(QStringLiteral("ContentView"));
    }

    // The screen the router shows now.
    QQuickItem *screen() const
    {
        // The loader swaps its item when the phase calls for another screen, so the tests ask for
        // the screen again after a change instead of keeping the pointer. The result is null while
        // nothing is loaded, hence the QTRY_VERIFY(screen()) after loading.
        auto *loader = m_harness->find(QStringLiteral("screen"));
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }

    // The drawn text (never the button that carries it as its title).
    QQuickItem *textItem(const QString &text) const
    {
        // Qt's text item class is private, so it is recognised by its class name; inherits() also
        // accepts types derived from it in QML. A button's label qualifies too, being a text item
        // inside the button.
        const auto found = m_harness->items([&](QQuickItem *item) {
            return item->inherits("QQuickText") && item->property("text").toString() == text;
        });
        return found.isEmpty() ? nullptr : found.first();
    }

    QQuickItem *button(const QString &title) const
    {
        // Looks at the title property, not at the drawn label, and returns the control that can be
        // clicked. A missing button gives null.
        const auto found = m_harness->items([&](QQuickItem *item) {
            return item->inherits("QQuickAbstractButton") && item->property("title").toString() == title;
        });
        return found.isEmpty() ? nullptr : found.first();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Made here rather than as a plain member so that it starts once for the whole run and can
        // be checked for listening before init() asks it for its base URL.
        m_court = new TestCourt;
        QVERIFY(m_court->listen());
        // The release manifest names a newer version; the court knows no warrant.
        m_court->setDefault(manifestPath, TestCourt::Answer::json(200, newerRelease));
        // Even a refused warrant request is answered and counted. The tests rely on the count to
        // tell whether the office asked, not on getting a warrant.
        m_court->setDefault(warrantPath, TestCourt::Answer::plain(404));
        // Taking down one test's window closes the last window there is. With the default setting
        // that would ask the application to quit, which could cut short the event loops of the
        // tests that follow.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    void cleanupTestCase()
    {
        delete m_court;
    }

    void init()
    {
        // The flag is global and observeADemonstration() leaves it switched on, so it is cleared
        // before anything is built that might consult it.
        AxwrightDemo::setActive(false);
        UpdateStamp::clear();
        // Counts start from zero in every row, which lets the tests compare with exact numbers
        // such as 1 after start-up and 2 after a return.
        m_court->clearRequests();
        m_workspace.clear();
        m_engine = std::make_unique<ExecutionEngine>();
        // FileOnly limits the store to its file, leaving out any keyring of the desktop the tests
        // run on.
        m_store = std::make_unique<TokenStore>(QStringLiteral("AxwrightTest"), QStringLiteral("court-token"),
                                               TokenStore::Places::FileOnly);
        // Removal is a coroutine; it is waited for here so that no token from an earlier row can
        // be found by the office made next.
        QCoro::waitFor(m_store->remove());
        m_office = std::make_unique<WarrantOffice>(m_store.get());
        // Office and update check both get the test court's address before the window exists,
        // since loading the window is what makes them send requests.
        m_office->setBaseURL(m_court->baseURL());
        m_engine->setOffice(m_office.get());
        m_updates = std::make_unique<UpdateCheck>();
        m_updates->setBaseURL(m_court->baseURL());
        m_updates->setRunningVersion(QStringLiteral(AXWRIGHT_VERSION));
        // Every test starts with the daily check just done, so only the start-up test asks the court.
        UpdateStamp::write(double(QDateTime::currentSecsSinceEpoch()));
    }

    void cleanup()
    {
        // The window goes first because its items still refer to the engine, office and update
        // check. Then the engine goes before the office it was given, and the office before its
        // store. Another order would leave a living object with a pointer to a dead one.
        m_harness.reset();
        AxwrightDemo::setActive(false);
        m_engine.reset();
        m_office.reset();
        m_store.reset();
        m_updates.reset();
    }

    // The looks list every text of the screen in the order the window gives them, button labels
    // included. The buttons column covers those drawn with the fill and label pair; OBSERVE A
    // DEMONSTRATION is listed as a text alone, and its role and action are tested in
    // observeADemonstration().
    void screenForEveryPhase_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QList<Look>>("looks");
        QTest::addColumn<QList<Button>>("buttons");

        // The headline look that most of the status screens share. The two exceptions are written
        // out in their rows: 44 pixels for the office's name and 64 for the empty count.
        const auto title = [](const QString &text) { return Look{text, 30, heavy, 1.5, Theme::bone()}; };

        QTest::addRow("credentials")
            << Phase::credentials() << "credentialsView"
            << QList<Look>{{QString::fromUtf8("CANTOREX \u00B7 OFFICE OF EXECUTIONS"), 11, semibold, 1.2, Theme::ash()},
                           {"THE AXWRIGHT", 44, heavy, 1.5, Theme::bone()},
                           body("The court condemns. This office carries the sentence out. Subjects on the Block are "
                                "struck from your Apple Music library itself, on every device, for good."),
                           body("The Axwright acts through Music. macOS will now ask whether this officer may command "
                                "it. Grant consent, and sentences can finally be carried out in full.",
                                Theme::ash()),
                           {"PRESENT CREDENTIALS", 13, heavy, 1.3, Theme::bone()},
                           {"One duty. Nothing leaves this Mac but the sentence.", 10, semibold, 1.2, Theme::ash()},
                           {"OBSERVE A DEMONSTRATION", 10, semibold, 1.2, Theme::bone()}}
            << QList<Button>{{"PRESENT CREDENTIALS", true}};
        // No text for OPEN SYSTEM SETTINGS is listed, and the lists are compared exactly, so that
        // button must stay away here. openSystemSettingsOpensTheHostsPage() covers the host that
        // brings it out.
        QTest::addRow("consent withheld")
            << Phase::consentWithheld(false) << "consentWithheldView"
            << QList<Look>{title("CONSENT WITHHELD"),
                           body(QString::fromUtf8("macOS bars the Axwright from Music. Open System Settings \u00B7 "
                                                  "Privacy & Security \u00B7 Automation and grant The Axwright "
                                                  "authority over Music.")),
                           {"TRY AGAIN", 13, heavy, 1.3, Theme::bone()}}
            << QList<Button>{{"TRY AGAIN", true}};
        QTest::addRow("consent withheld mid-warrant")
            << Phase::consentWithheld(true) << "consentWithheldView"
            << QList<Look>{title("CONSENT WITHHELD"),
                           body("Music ceased to answer mid-warrant. The warrant is void. Restore the Axwright's "
                                "authority in System Settings, and a new warrant may be drawn."),
                           {"TRY AGAIN", 13, heavy, 1.3, Theme::bone()}}
            << QList<Button>{{"TRY AGAIN", true}};
        QTest::addRow("loading") << Phase::loading() << "readingView"
                                 << QList<Look>{{QString::fromUtf8("READING THE BLOCK\u2026"), 18, heavy, 1.5, Theme::ash()}}
                                 << QList<Button>{};
        QTest::addRow("no block")
            << Phase::noBlock() << "missingBlockView"
            << QList<Look>{title("THE BLOCK IS NOT HERE"),
                           body("No playlist named \"The Block\" stands in this library. Condemn a subject in the "
                                "court on your iPhone, give Music a moment to sync, then return."),
                           {"RE-READ THE LIBRARY", 13, heavy, 1.3, Theme::ash()}}
            << QList<Button>{{"RE-READ THE LIBRARY", false}};
        // The engine's message is appended to a fixed sentence and a space, unchanged, with its
        // error number.
        QTest::addRow("read failed")
            << Phase::readFailed(QStringLiteral("MUSIC DID NOT ANSWER IN TIME. (-1712)")) << "failedReadView"
            << QList<Look>{title("MUSIC ANSWERED WRONGLY"),
                           body("The Block could not be read whole. MUSIC DID NOT ANSWER IN TIME. (-1712)"),
                           {"RE-READ THE BLOCK", 13, heavy, 1.3, Theme::bone()}}
            << QList<Button>{{"RE-READ THE BLOCK", true}};
        // With an empty message the fixed sentence is left with its closing space, and the
        // expected text keeps that space because the comparison is exact.
        QTest::addRow("read failed, no message")
            << Phase::readFailed(QString()) << "failedReadView"
            << QList<Look>{title("MUSIC ANSWERED WRONGLY"), body("The Block could not be read whole. "),
                           {"RE-READ THE BLOCK", 13, heavy, 1.3, Theme::bone()}}
            << QList<Button>{{"RE-READ THE BLOCK", true}};
        QTest::addRow("empty block")
            << Phase::emptyBlock() << "emptyBlockView"
            << QList<Look>{{"000", 64, heavy, 1.5, Theme::blood()},
                           title("THE BLOCK STANDS EMPTY"),
                           {"NO SUBJECT AWAITS THE AXE. THE COURT HAS SENT NO ONE.", 13, semibold, 1.2, Theme::ash()},
                           {"RE-READ THE BLOCK", 13, heavy, 1.3, Theme::ash()}}
            << QList<Button>{{"RE-READ THE BLOCK", false}};
    }

    void screenForEveryPhase()
    {
        QFETCH(Phase, phase);
        QFETCH(QString, view);
        QFETCH(QList<Look>, looks);
        QFETCH(QList<Button>, buttons);

        // Set before the window loads, so the router has to pick the right screen on creation and
        // not merely react to a change. screenFollowsThePhase() covers the changes.
        engine().setPhase(phase);
        QVERIFY(loadContent());
        QTRY_VERIFY(screen());
        QCOMPARE(screen()->objectName(), view);

        QStringList expectedTexts;
        for (const auto &look : looks)
            expectedTexts << look.text;
        // Comparing the whole list catches a text that is extra, missing or out of order, which
        // looking up the expected ones singly would not. The fresh stamp from init() keeps the
        // update banner's text out of it.
        QCOMPARE(harness().texts(), expectedTexts);

        for (const auto &look : looks) {
            auto *text = textItem(look.text);
            QVERIFY2(text, qPrintable(look.text));
            const auto font = text->property("font").value<QFont>();
            QCOMPARE(font.pixelSize(), look.size);
            QCOMPARE(font.weight(), look.weight);
            // Fonts keep their spacing in 64ths of a point.
            QVERIFY2(qAbs(font.letterSpacing() - look.kerning) < 1.0 / 32, qPrintable(look.text));
            QCOMPARE(text->property("color").value<QColor>(), look.color);
            // Every text a user reads is read to assistive technology as well.
            if (!text->parentItem()->inherits("QQuickAbstractButton")) {
                // Labels directly inside a button are left out, because there the button is what
                // carries the name; the loop below asks the listed buttons for it.
                auto *readable = QAccessible::queryAccessibleInterface(text);
                QVERIFY(readable);
                QCOMPARE(readable->text(QAccessible::Name), look.text);
            }
        }

        for (const auto &expected : buttons) {
            auto *item = button(expected.title);
            QVERIFY2(item, qPrintable(expected.title));
            // Fill and label are found by object name inside the button, so a restyled button has
            // to keep both names for the colours to be checked.
            auto *fill = item->findChild<QQuickItem *>(QStringLiteral("buttonFill"));
            auto *label = item->findChild<QQuickItem *>(QStringLiteral("buttonLabel"));
            QVERIFY(fill && label);
            QCOMPARE(fill->property("color").value<QColor>(), expected.primary ? Theme::blood() : Theme::iron());
            QCOMPARE(label->property("color").value<QColor>(), expected.primary ? Theme::bone() : Theme::ash());
            auto *accessible = QAccessible::queryAccessibleInterface(item);
            QVERIFY(accessible);
            QCOMPARE(accessible->role(), QAccessible::Button);
            QCOMPARE(accessible->text(QAccessible::Name), expected.title);
            // A role and a name alone would let a screen reader announce the button but not use
            // it. The press action is what lets it be triggered without a pointer.
            QVERIFY(accessible->actionInterface());
            QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        }
        // Every screen is drawn on ink, edge to edge.
        const auto image = harness().grab();
        // Optional: when the variable names a folder, the picture is kept as the row's name, for
        // example "no block.png". The folder has to exist, since saving does not create it, and a
        // picture that cannot be written does not fail the test.
        if (const auto shots = qEnvironmentVariable("AXWRIGHT_SCREEN_SHOTS"); !shots.isEmpty())
            image.save(QDir(shots).filePath(QStringLiteral("%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
        // Both points lie two pixels in from opposite corners. In a window 800 wide the second x
        // is 797, two short of the last column, 799. A screen that left a margin unpainted in
        // another colour would show at one of them.
        QCOMPARE(QColor(image.pixel(2, 2)), Theme::ink());
        QCOMPARE(QColor(image.pixel(image.width() - 3, image.height() - 3)), Theme::ink());
    }

    // Every kind the phase can take, read from its meta-enum, puts a screen in the window: a kind
    // added without a screen would leave the window blank.
    void everyPhaseKindHasAScreen_data()
    {
        // The rows come from the enum itself, so a new kind gets a row without an edit here. What
        // it does need is a case in phaseOfKind().
        QTest::addColumn<Phase::Kind>("kind");
        const auto kinds = QMetaEnum::fromType<Phase::Kind>();
        QVERIFY(kinds.isValid());
        // The value is looked up by index instead of using the index as the value, so the enum may
        // be numbered with gaps.
        for (int i = 0; i < kinds.keyCount(); ++i)
            QTest::addRow("%s", kinds.key(i)) << Phase::Kind(kinds.value(i));
    }

    void everyPhaseKindHasAScreen()
    {
        QFETCH(Phase::Kind, kind);
        const auto phase = phaseOfKind(kind);
        QVERIFY2(phase, "the test makes no phase of this kind");
        // Guards the helper: a case that returned the wrong phase would otherwise test one screen
        // twice and another not at all.
        QCOMPARE(phase->kind(), kind);
        engine().setPhase(*phase);
        QCOMPARE(engine().phaseKind(), kind);
        QVERIFY(loadContent());
        QTRY_VERIFY(screen());
        QVERIFY(screen()->isVisible());
        // A loaded item can exist and still show nothing, so the screen must also be visible and
        // have an area.
        QVERIFY(screen()->width() > 0 && screen()->height() > 0);
    }

    void screenFollowsThePhase()
    {
        // No phase is set, so this also fixes what a new engine starts with: the credentials
        // screen.
        QVERIFY(loadContent());
        QTRY_COMPARE(screen()->objectName(), QStringLiteral("credentialsView"));
        engine().setPhase(Phase::readFailed(QStringLiteral("FIRST.")));
        QTRY_COMPARE(screen()->objectName(), QStringLiteral("failedReadView"));
        QVERIFY(harness().findText("The Block could not be read whole. FIRST."));
        // Only the payload changes: the same screen shows the new message.
        engine().setPhase(Phase::readFailed(QStringLiteral("SECOND.")));
        QTRY_VERIFY(harness().findText("The Block could not be read whole. SECOND."));
        engine().setPhase(Phase::consentWithheld(false));
        QTRY_COMPARE(screen()->objectName(), QStringLiteral("consentWithheldView"));
        // Both consent phases use a screen of the same name, so the change can be seen in the text
        // alone.
        engine().setPhase(Phase::consentWithheld(true));
        QTRY_VERIFY(harness().findText("Music ceased to answer mid-warrant. The warrant is void. Restore the Axwright's "
                                       "authority in System Settings, and a new warrant may be drawn."));
        engine().setPhase(Phase::loading());
        QTRY_COMPARE(screen()->objectName(), QStringLiteral("readingView"));
    }

    // Each re-read button starts a read of the real stand-in library.
    void rereadButtonsRead_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("title");
        QTest::addRow("missing") << Phase::noBlock() << "RE-READ THE LIBRARY";
        QTest::addRow("failed") << Phase::readFailed(QStringLiteral("X")) << "RE-READ THE BLOCK";
        QTest::addRow("empty") << Phase::emptyBlock() << "RE-READ THE BLOCK";
    }

    void rereadButtonsRead()
    {
        QFETCH(Phase, phase);
        QFETCH(QString, title);
        useStandInMusic();
        engine().setPhase(phase);
        QVERIFY(loadContent());
        QStringList seen;
        // Connected before the click. The loading phase may be brief, and looking at the engine
        // afterwards could find it already past.
        connect(&engine(), &ExecutionEngine::phaseChanged, this, [&] { seen << engine().phaseName(); });
        auto *reread = button(title);
        QVERIFY(reread);
        harness().click(reread);
        // Checked without waiting: by the time the click has been delivered, the read must have
        // begun and announced itself. The result may take longer and is waited for below.
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), QStringLiteral("loading"));
        QTRY_COMPARE_WITH_TIMEOUT(engine().phaseName(), QStringLiteral("roster"), 10000);
        QVERIFY(engine().rosterCount() > 0);
    }

    // In the "no bridge" row the consent value has no effect, since there is no library to write
    // it to. The expected outcome is still withheld consent: having no way to reach Music is shown
    // to the user in the same way as being refused.
    void presentCredentials_data()
    {
        QTest::addColumn<bool>("bridgeMade");
        QTest::addColumn<bool>("consent");
        QTest::addColumn<QString>("expected");
        QTest::addRow("no bridge") << false << true << "consentWithheld";
        QTest::addRow("consent refused") << true << false << "consentWithheld";
        QTest::addRow("consent granted") << true << true << "roster";
    }

    void presentCredentials()
    {
        QFETCH(bool, bridgeMade);
        QFETCH(bool, consent);
        QFETCH(QString, expected);
        if (bridgeMade) {
            useStandInMusic();
            setConsent(consent);
        } else {
            // Takes away whatever host the engine has, so that the click meets an engine without
            // any.
            engine().setHost(nullptr);
        }
        QVERIFY(loadContent());
        harness().click(button("PRESENT CREDENTIALS"));
        QTRY_COMPARE_WITH_TIMEOUT(engine().phaseName(), expected, 10000);
        QVERIFY(!engine().phaseFlag());
        if (expected == "consentWithheld")
            QTRY_COMPARE(screen()->objectName(), QStringLiteral("consentWithheldView"));
    }

    void tryAgainOnTheConsentScreen()
    {
        useStandInMusic();
        setConsent(false);
        QVERIFY(loadContent());
        harness().click(button("PRESENT CREDENTIALS"));
        QTRY_COMPARE_WITH_TIMEOUT(engine().phaseName(), QStringLiteral("consentWithheld"), 10000);

        // Still refused: back on the same screen, by way of a read.
        QStringList seen;
        // Connected after the first refusal, so the list holds just the phases of the second
        // attempt. The exact comparison then shows that TRY AGAIN really read once more and did
        // not simply stay where it was.
        connect(&engine(), &ExecutionEngine::phaseChanged, this, [&] { seen << engine().phaseName(); });
        harness().click(button("TRY AGAIN"));
        QTRY_COMPARE_WITH_TIMEOUT(seen, (QStringList{"loading", "consentWithheld"}), 10000);
        QTRY_COMPARE(screen()->objectName(), QStringLiteral("consentWithheldView"));

        // Granted: the roster.
        setConsent(true);
        // The host is still the one that was refused twice. Reaching the roster shows that consent
        // is looked up anew on every attempt and not remembered from the first answer.
        harness().click(button("TRY AGAIN"));
        QTRY_COMPARE_WITH_TIMEOUT(engine().phaseName(), QStringLiteral("roster"), 10000);
    }

    // "OPEN SYSTEM SETTINGS" is shown only for a library whose consent a page of the system keeps,
    // opens that page and changes nothing of the office's.
    void openSystemSettingsOpensTheHostsPage()
    {
        // The host is in place before the window loads, so the screen finds its settings page when
        // it is created.
        engine().setHost(std::make_unique<PagedHost>());
        engine().setPhase(Phase::consentWithheld(false));
        QVERIFY(loadContent());
        QVERIFY(!harness().named(QStringLiteral("consentRemedy")));
        // Watches from after the load, so a phase change counted here can come from nothing but
        // the click.
        QSignalSpy phases(&engine(), &ExecutionEngine::phaseChanged);
        harness().click(button("OPEN SYSTEM SETTINGS"));
        QCOMPARE(m_workspace.urls(), QList<QUrl>{PagedHost::page()});
        QCOMPARE(phases.count(), 0);
        QCOMPARE(engine().phaseName(), QStringLiteral("consentWithheld"));
    }

    // The sentence on the opening screen depends on whether the office holds a token. The phase
    // stays at credentials throughout, so the same text item can be kept and read three times
    // while its text changes.
    void dutyLineFollowsTheToken()
    {
        QVERIFY(loadContent());
        const auto none = QStringLiteral("One duty. Nothing leaves this Mac but the sentence.");
        const auto owed = QStringLiteral("One duty. Nothing leaves this Mac but the tally the court is owed.");
        auto *line = harness().find(QStringLiteral("dutyLine"));
        QVERIFY(line);
        QCOMPARE(line->property("text").toString(), none);
        m_office->setToken(QStringLiteral("court-token"));
        QTRY_COMPARE(line->property("text").toString(), owed);
        // Giving up the token must bring the first wording back, so the line has to follow the
        // office in both directions.
        m_office->release();
        QTRY_COMPARE(line->property("text").toString(), none);
    }

    void observeADemonstration()
    {
        QVERIFY(loadContent());
        auto *observe = button("OBSERVE A DEMONSTRATION");
        QVERIFY(observe);
        auto *accessible = QAccessible::queryAccessibleInterface(observe);
        QCOMPARE(accessible->role(), QAccessible::Button);
        // The description tells a screen reader user what the demonstration will and will not do
        // before it is started.
        QCOMPARE(accessible->text(QAccessible::Description),
                 QStringLiteral("A seeded office on invented subjects. Nothing is read, nothing is struck, nothing "
                                "leaves this Mac."));
        harness().click(observe);
        // The flag must be up as soon as the click returns, ahead of the seeded roster, which is
        // waited for on the next line. Anything that consults the flag while seeding then already
        // finds it set.
        QVERIFY(AxwrightDemo::isActive());
        QTRY_COMPARE(engine().phaseName(), QStringLiteral("roster"));
        QVERIFY(engine().rosterCount() > 0);
        QCOMPARE(m_court->requestCount(warrantPath), 0);
    }

    void startUpChecksAndRefreshes()
    {
        // Undoes the stamp init() wrote, which makes the daily check due again. Together with the
        // token below this gives start-up both its jobs; both have to be set before the window
        // loads.
        UpdateStamp::clear();
        m_office->setToken(QStringLiteral("court-token"));
        QVERIFY(loadContent());
        QTRY_COMPARE_WITH_TIMEOUT(m_court->requestCount(manifestPath), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_court->requestCount(warrantPath), 1, 10000);
        // The offered release shows on the opening screen and opens its page when clicked.
        const auto label = QString::fromUtf8("A NEW AXWRIGHT HOLDS OFFICE \u00B7 FETCH 9.9");
        // The text can appear once the manifest's answer has been read, which is later than the
        // moment the court counted the request, so it gets a wait of its own.
        QTRY_VERIFY_WITH_TIMEOUT(harness().findText(label), 10000);
        auto *banner = harness().find(QStringLiteral("updateBanner"));
        QVERIFY(banner && banner->isVisible() && banner->height() > 0);
        auto *text = textItem(label);
        QVERIFY(text);
        const auto font = text->property("font").value<QFont>();
        QCOMPARE(font.pixelSize(), 10);
        QCOMPARE(font.weight(), semibold);
        QVERIFY(qAbs(font.letterSpacing() - 1.2) < 1.0 / 32);
        QCOMPARE(text->property("color").value<QColor>(), Theme::ash());
        QCOMPARE(banner->property("help").toString(),
                 QStringLiteral("Opens the fetch page. Nothing changes until you act."));
        // Clicked twice to show that the banner stays after use and opens the page again on the
        // second click.
        harness().click(banner);
        harness().click(banner);
        QCOMPARE(m_workspace.urls(), (QList<QUrl>{QUrl("https://fetch.example.org/axwright"),
                                                QUrl("https://fetch.example.org/axwright")}));
        // Neither the offer nor the refresh may move the user off the opening screen.
        QCOMPARE(engine().phaseName(), QStringLiteral("credentials"));
    }

    void bannerTakesNoSpaceUntilOffered()
    {
        QVERIFY(loadContent());
        auto *banner = harness().find(QStringLiteral("updateBanner"));
        QVERIFY(banner);
        // Visibility and height are checked apart because a hidden item keeps its height, and
        // anything placed against it would still be pushed aside.
        QVERIFY(!banner->isVisible());
        QCOMPARE(banner->height(), 0.0);
        QVERIFY(!harness().texts().join('\n').contains("A NEW AXWRIGHT"));
    }

    void startUpInADemonstrationSeeds()
    {
        AxwrightDemo::setActive(true);
        // Makes the update check due, so that the zero counts below are owed to the demonstration
        // and not to a recent stamp.
        UpdateStamp::clear();
        QVERIFY(loadContent());
        QTRY_COMPARE(engine().phaseName(), QStringLiteral("roster"));
        QVERIFY(engine().rosterCount() > 0);
        // An absence cannot be waited for. This pause gives a stray request time to arrive before
        // the counts are compared with zero.
        QTest::qWait(300);
        QCOMPARE(m_court->requestCount(manifestPath), 0);
        QCOMPARE(m_court->requestCount(warrantPath), 0);
        // Zero is what an absent stamp reads as. A check that had been noted as done would have
        // left a time here.
        QCOMPARE(UpdateStamp::read(), 0.0);
    }

    // "read" means the Block is read again, with a warrant request on the way; "refresh" means the
    // warrant request alone, with no change of phase; "nothing" means neither. The two roster rows
    // differ in the ceremony sheet alone: while it is up, a return must not reload the list
    // beneath it.
    void comingBack_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<bool>("demonstration");
        QTest::addColumn<QString>("expected"); // "read", "refresh" or "nothing"
        QTest::addRow("no block") << Phase::noBlock() << false << false << "read";
        QTest::addRow("empty block") << Phase::emptyBlock() << false << false << "read";
        QTest::addRow("roster") << Phase::roster() << false << false << "read";
        QTest::addRow("roster under the sheet") << Phase::roster() << true << false << "nothing";
        QTest::addRow("credentials") << Phase::credentials() << false << false << "refresh";
        QTest::addRow("executing") << Phase::executing() << false << false << "nothing";
        QTest::addRow("aftermath") << Phase::aftermath(false) << false << false << "nothing";
        QTest::addRow("read failed") << Phase::readFailed("X") << false << false << "nothing";
        QTest::addRow("consent") << Phase::consentWithheld(false) << false << false << "nothing";
        QTest::addRow("loading") << Phase::loading() << false << false << "nothing";
    }

    void comingBack()
    {
        QFETCH(Phase, phase);
        QFETCH(bool, sheet);
        QFETCH(bool, demonstration);
        QFETCH(QString, expected);
        useStandInMusic();
        // With a token the start-up refresh sends one warrant request, whatever the phase. That
        // request is the base the later counts build on: 2 if the return asked again, 1 if it did
        // not.
        m_office->setToken(QStringLiteral("court-token"));
        engine().setPhase(phase);
        engine().setCeremonyShown(sheet);
        AxwrightDemo::setActive(demonstration);
        QVERIFY(loadContent());
        // Let the start-up refresh arrive before counting.
        QTRY_COMPARE_WITH_TIMEOUT(m_court->requestCount(warrantPath), 1, 10000);

        QStringList seen;
        connect(&engine(), &ExecutionEngine::phaseChanged, this, [&] { seen << engine().phaseName(); });
        // The application is active already and remains so, so no real change would be reported.
        // The return is played by sending the signal by hand.
        QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);

        if (expected == "read") {
            QVERIFY(!seen.isEmpty());
            QCOMPARE(seen.first(), QStringLiteral("loading"));
            QTRY_COMPARE_WITH_TIMEOUT(m_court->requestCount(warrantPath), 2, 10000); // the read waits for the warrant
        } else if (expected == "refresh") {
            QTRY_COMPARE_WITH_TIMEOUT(m_court->requestCount(warrantPath), 2, 10000);
            // The request has been counted by now; the pause leaves time for a phase change that
            // should not follow it.
            QTest::qWait(100);
            QCOMPARE(seen, QStringList{});
        } else {
            QTest::qWait(300);
            QCOMPARE(seen, QStringList{});
            QCOMPARE(m_court->requestCount(warrantPath), 1);
        }
        // Leaving the application is no return to it.
        QTRY_VERIFY_WITH_TIMEOUT(engine().phaseName() != QStringLiteral("loading") || expected != "read", 10000);
        // For the rows that read, the wait above lets the read finish, so its closing phase change
        // is not mistaken for an effect of leaving. The "loading" row stays in that phase for good
        // and passes the wait by the second half of the condition.
        seen.clear();
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QTest::qWait(50);
        QCOMPARE(seen, QStringList{});
    }

    void comingBackInADemonstration()
    {
        AxwrightDemo::setActive(true);
        QVERIFY(loadContent());
        QTRY_COMPARE(engine().phaseName(), QStringLiteral("roster"));
        // Both spies start after the first seeding. A second seeding could leave the phase at
        // roster and still replace the subjects, which is why the roster signal is watched as
        // well.
        QSignalSpy phases(&engine(), &ExecutionEngine::phaseChanged);
        QSignalSpy roster(&engine(), &ExecutionEngine::rosterChanged);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTest::qWait(200);
        QCOMPARE(phases.count(), 0);
        QCOMPARE(roster.count(), 0);
        QCOMPARE(m_court->requestCount(warrantPath), 0);
    }

    void ceremonySheetFollowsTheEngine()
    {
        engine().setPhase(Phase::roster());
        QVERIFY(loadContent());
        // The popup is not built until it is first wanted. It is looked up as an object below the
        // root because a popup is not an item and would not be found among the window's items.
        QVERIFY(!m_harness->root()->findChild<QObject *>(QStringLiteral("ceremonyPopup")));

        engine().setCeremonyShown(true);
        auto *popup = m_harness->root()->findChild<QObject *>(QStringLiteral("ceremonyPopup"));
        QVERIFY(popup);
        auto *loader = m_harness->root()->findChild<QObject *>(QStringLiteral("ceremonySheetLoader"));
        QVERIFY(loader);
        // "opened" turns true once the popup's opening has finished, so it is waited for, while
        // the popup itself must exist straight after the field is set.
        QTRY_VERIFY(popup->property("opened").toBool());
        QVERIFY(loader->property("active").toBool());
        QVERIFY(popup->property("modal").toBool());
        // A QPointer turns null when its object is destroyed, so it can later prove that the sheet
        // was taken down and not just hidden.
        QPointer<QObject> firstSheet = loader->property("item").value<QObject *>();

        // The sheet closes itself through the engine's field.
        engine().setCeremonyShown(false);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QVERIFY(!loader->property("active").toBool());
        // Deletion may be put off to the event loop, hence the wait. The popup itself is kept and
        // reused below; the sheet inside it is dropped, so the next ceremony starts with a new
        // one.
        QTRY_VERIFY(firstSheet.isNull());

        // A dismissal from the window's side clears the field.
        engine().setCeremonyShown(true);
        QTRY_VERIFY(popup->property("opened").toBool());
        // Stands in for the user dismissing the popup. If the engine's field stayed set, setting
        // it to true again would be no change, and the sheet could not be brought back.
        QMetaObject::invokeMethod(popup, "close");
        QTRY_VERIFY(!engine().ceremonyShown());
        QVERIFY(!loader->property("active").toBool());
    }

    void ceremonySheetShownAtStart()
    {
        engine().setPhase(Phase::roster());
        // Set before the window exists, so no change signal reaches the content. It has to look at
        // the field when it is created.
        engine().setCeremonyShown(true);
        QVERIFY(loadContent());
        QTRY_VERIFY(m_harness->root()->findChild<QObject *>(QStringLiteral("ceremonyPopup")));
        auto *popup = m_harness->root()->findChild<QObject *>(QStringLiteral("ceremonyPopup"));
        QTRY_VERIFY(popup->property("opened").toBool());
    }
};

int main(int argc, char *argv[])
{
    // A throwaway home, before the application object.
    TestHome home;
    // Declared after the home and before the test, so destruction runs the other way: test,
    // application, home. The folder is still there while the others shut down.
    QGuiApplication app(argc, argv);
    // Qt builds the places for settings and application data from these two names, so the tests
    // use a set of their own.
    QGuiApplication::setOrganizationName(QStringLiteral("Cantorex"));
    QGuiApplication::setApplicationName(QStringLiteral("AxwrightStatusScreensTest"));
    // Has to come before the first QML that uses Controls is loaded; the style cannot be changed
    // after that. Naming it keeps the buttons from depending on the desktop's own style.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    StatusScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statusscreens.moc"
