/*
 * Drives the WarrantOathSection screen in a test window with real clicks and keys, against a local
 * court and a token store kept in memory. A test first scripts the court's answers or fills the
 * store, then calls open(), which builds the office and the window over them. From there
 * openOffer() brings up the code entry and type() fills it. The checks read the items' properties,
 * the office's state, the store and the requests the court recorded, so a change can be followed
 * from key press to request and back to the screen.
 */
#include "support/WindowHarness.h"

#include "Theme.h"
#include "court/WarrantOffice.h"
#include "demo/DemoFlag.h"
#include "engine/ExecutionEngine.h"
#include "support/MemoryTokenStore.h"
#include "support/TestCourt.h"
#include "support/TestHome.h"
#include "update/UpdateCheck.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;

namespace {

// These paths serve twice: to script what the court answers, and to pick out the requests it
// received.
const QByteArray claimPath = QByteArrayLiteral("/v1/warrant/claim");
const QByteArray warrantPath = QByteArrayLiteral("/v1/warrant");

// Subjects are numbered from 1, with a comma before each but the first, so 2 gives songs "1" and
// "2" as two objects and 0 leaves an empty array. The screen's count of names is checked against
// this number.
QByteArray warrantNaming(int subjects)
{
    QByteArray list;
    for (int n = 1; n <= subjects; ++n) {
        if (n > 1)
            list += ',';
        list += QStringLiteral(R"({"catalogID":"%1","name":"Song %1","artist":"Band"})").arg(n).toUtf8();
    }
    return R"({"warrant":{"issuedAt":1772888700000,"servedAt":0,"subjects":[)" + list + "]}}";
}

// The border is a grouped property, an object of its own, so its colour takes two reads. The field
// must have a codeFrame below it in the object tree.
QColor frameColor(QQuickItem *field)
{
    auto *frame = field->findChild<QQuickItem *>(QStringLiteral("codeFrame"));
    return frame->property("border").value<QObject *>()->property("color").value<QColor>();
}

} // namespace

class OathSectionTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void offerOpensTheCodeEntry();
    void codeIsTidiedAsTyped_data();
    void codeIsTidiedAsTyped();
    void pastedCodeIsTidiedAndCapped();
    void frameTurnsBloodAtFiveCharacters();
    void returnWithFourCharactersReachesTheOffice();
    void swearingDisablesTheEntry();
    void successfulOathShowsTheWarrant();
    void failedOathKeepsTheCode_data();
    void failedOathKeepsTheCode();
    void keepItAndReleaseIt();
    void courtForgettingTheOfficeReturnsToTheEntry();

private:
    // Must run before field(), swearButton(), openOffer() or type(), which all go through
    // m_harness.
    WindowHarness &open();
    QQuickItem *field() const { return m_harness->find(QStringLiteral("codeField")); }
    QQuickItem *swearButton() const { return m_harness->find(QStringLiteral("swearButton")); }
    void openOffer();
    void type(const QString &text);

    // The office is given a plain pointer to m_store, and the window plain pointers to the engine,
    // the office and the update check. This fixture owns them all, so it decides how long each one
    // lives.
    std::unique_ptr<TestCourt> m_court;
    std::unique_ptr<ExecutionEngine> m_engine;
    MemoryTokenStore m_store;
    std::unique_ptr<WarrantOffice> m_office;
    std::unique_ptr<UpdateCheck> m_updates;
    std::unique_ptr<WindowHarness> m_harness;
};

// Leaves the office and the window unbuilt, so that each test can prepare the court and the store
// before open().
void OathSectionTest::init()
{
    AxwrightDemo::setActive(false);
    m_court = std::make_unique<TestCourt>();
    QVERIFY(m_court->listen());
    // The store is a plain member and outlives each test. A token left by one test would make the
    // next start out sworn, and a leftover refusal would make its oath fail.
    m_store.token.reset();
    m_store.refuses = false;
    m_engine = std::make_unique<ExecutionEngine>();
    m_updates = std::make_unique<UpdateCheck>();
}

// The window goes first because it was handed pointers to the objects released after it. Resetting
// an empty pointer does nothing, so this also works when a test ended before open().
void OathSectionTest::cleanup()
{
    m_harness.reset();
    m_updates.reset();
    m_engine.reset();
    m_office.reset();
    m_court.reset();
}

WindowHarness &OathSectionTest::open()
{
    m_office = std::make_unique<WarrantOffice>(&m_store);
    m_office->setBaseURL(m_court->baseURL());
    m_harness = std::make_unique<WindowHarness>(m_engine.get(), m_office.get(), m_updates.get());
    // The test macros leave a function with a bare return, which cannot compile in one that
    // returns a reference, so a failed load aborts the run instead.
    if (!m_harness->load(QStringLiteral("WarrantOathSection"), {}, {900, 360}))
        qFatal("WarrantOathSection did not load");
    return *m_harness;
}

// Works only while no token is held, since the offer must be showing. The wait for focus matters:
// type() sends its keys to the window, which passes them to whichever item has focus.
void OathSectionTest::openOffer()
{
    auto *offer = m_harness->find(QStringLiteral("pairOffer"));
    QVERIFY(offer && offer->isVisible());
    m_harness->click(offer);
    QTRY_VERIFY(field() && field()->isVisible());
    m_harness->click(field());
    QTRY_VERIFY(field()->hasActiveFocus());
}

void OathSectionTest::type(const QString &text)
{
    // One key at a time, each carrying its own text, as a keyboard delivers it.
    for (const QChar c : text) {
        // Qt's key codes for ASCII letters and digits equal the upper-case character, so 'a'
        // becomes Key_A. A dash, a blank or a letter such as ß goes out as an unknown key, and
        // only the event's text carries the character.
        const auto key = c.isLetterOrNumber() && c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, m_harness->window(), key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, m_harness->window(), key, QString(c), Qt::NoModifier);
    }
}

void OathSectionTest::offerOpensTheCodeEntry()
{
    auto &h = open();
    auto *offer = h.find("pairOffer");
    QCOMPARE(offer->property("title").toString(), QStringLiteral("PAIR AN IPHONE"));
    QCOMPARE(offer->property("help").toString(),
             QStringLiteral("The court on your iPhone names its sentences in a warrant. Pairing lets this office serve it."));
    QVERIFY(!h.find("oathOffered")->isVisible());
    QVERIFY(!h.find("oathHeld")->isVisible());
    keepShot(h, QStringLiteral("oath-offer"));

    openOffer();
    // The item found before the click is still used here: the section hides the offer and does not
    // destroy it.
    QVERIFY(!offer->isVisible());
    const auto texts = h.texts();
    QVERIFY(texts.contains("THE WARRANT OF THE COURT"));
    QVERIFY(texts.contains(
        "No app on an iPhone may strike a song from an Apple Music library; Apple forbids it outright. So the court names "
        "its standing sentences in a warrant and sends it here. Ask the court for a pairing code, then enter its five characters."));
    QCOMPARE(field()->property("placeholderText").toString(), QStringLiteral("ABC12"));
    QCOMPARE(field()->width(), 150.0);
    QCOMPARE(swearButton()->property("title").toString(), QStringLiteral("SWEAR TO THE COURT"));
    QVERIFY(!swearButton()->isEnabled());
    QCOMPARE(swearButton()->opacity(), 0.4);
    QVERIFY(!h.find("oathFault")->isVisible());

    // The field and the button are named for assistive technology.
    auto *fieldAccess = QAccessible::queryAccessibleInterface(field());
    QCOMPARE(fieldAccess->role(), QAccessible::EditableText);
    QCOMPARE(fieldAccess->text(QAccessible::Name), QStringLiteral("Pairing code"));
    auto *buttonAccess = QAccessible::queryAccessibleInterface(swearButton());
    QCOMPARE(buttonAccess->role(), QAccessible::Button);
    QCOMPARE(buttonAccess->text(QAccessible::Name), QStringLiteral("SWEAR TO THE COURT"));
    keepShot(h, QStringLiteral("oath-entry"));
}

void OathSectionTest::codeIsTidiedAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addRow("lower case") << "abc" << "ABC";
    QTest::addRow("dash dropped") << "abc-12" << "ABC12";
    // Without the blanks the text is full at ABC12, so the x finds no room.
    QTest::addRow("blanks dropped, sixth refused") << "a b c 1 2 x" << "ABC12";
    // Upper-casing turns ß into SS, so three keys give four characters. The literal is split
    // because a hex escape takes in every hex digit after it, and the a1 would become part of
    // \x9F.
    QTest::addRow("sharp s is two letters") << QString::fromUtf8("\xC3\x9F" "a1") << "SSA1";
    QTest::addRow("accents and other scripts dropped") << QString::fromUtf8("\xC3\xA9z\xD0\x96" "9") << "Z9";
}

// Typing one character at a time allows a check after each key: tidying what is shown must change
// nothing.
void OathSectionTest::codeIsTidiedAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    open();
    openOffer();
    for (const QChar c : typed) {
        type(QString(c));
        // Every keystroke is tidied at once, never later.
        QCOMPARE(field()->property("text").toString(), m_office->tidyCode(field()->property("text").toString()));
    }
    QCOMPARE(field()->property("text").toString(), shown);
    // The cursor must end behind the last character even when one key added two, as with ß, or the
    // next key would land inside the code.
    QCOMPARE(field()->property("cursorPosition").toInt(), shown.size());
}

void OathSectionTest::pastedCodeIsTidiedAndCapped()
{
    open();
    openOffer();
    // Upper-cased and stripped this is ABC123, and the cap cuts it to ABC12.
    QGuiApplication::clipboard()->setText(QStringLiteral("ab-c 1 2 3"));
    QTest::keySequence(m_harness->window(), QKeySequence::Paste);
    QTRY_COMPARE(field()->property("text").toString(), QStringLiteral("ABC12"));
    QCOMPARE(field()->property("cursorPosition").toInt(), 5);

    // A sixth character is refused, wherever the cursor was.
    type(QStringLiteral("Z"));
    QCOMPARE(field()->property("text").toString(), QStringLiteral("ABC12"));
    QCOMPARE(field()->property("cursorPosition").toInt(), 5);
}

// Crosses the threshold both ways: four characters leave the frame ash and the button off, the
// fifth changes both, and deleting it turns the frame back.
void OathSectionTest::frameTurnsBloodAtFiveCharacters()
{
    auto &h = open();
    openOffer();
    type(QStringLiteral("abc1"));
    QCOMPARE(frameColor(field()), Theme::ash());
    QVERIFY(!swearButton()->isEnabled());
    QCOMPARE(swearButton()->opacity(), 0.4);
    type(QStringLiteral("2"));
    QCOMPARE(frameColor(field()), Theme::blood());
    QVERIFY(swearButton()->isEnabled());
    QCOMPARE(swearButton()->opacity(), 1.0);
    keepShot(h, QStringLiteral("oath-five"));
    QTest::keyClick(h.window(), Qt::Key_Backspace);
    QCOMPARE(field()->property("text").toString(), QStringLiteral("ABC1"));
    QCOMPARE(frameColor(field()), Theme::ash());
}

// The button is off at four characters, but Return still passes the code on, and the office's own
// refusal is what the fault line shows.
void OathSectionTest::returnWithFourCharactersReachesTheOffice()
{
    auto &h = open();
    openOffer();
    type(QStringLiteral("ab-c1"));
    QCOMPARE(field()->property("text").toString(), QStringLiteral("ABC1"));
    QTest::keyClick(h.window(), Qt::Key_Return);
    auto *fault = h.find("oathFault");
    QTRY_VERIFY(fault->isVisible());
    QCOMPARE(fault->property("text").toString(), QStringLiteral("THE COURT'S CODES RUN FIVE CHARACTERS."));
    QCOMPARE(fault->property("color").value<QColor>(), Theme::blood());
    // The office refused it itself: nothing went to the court, and the code stays to be mended.
    QCOMPARE(m_court->requestCount(), 0);
    QCOMPARE(field()->property("text").toString(), QStringLiteral("ABC1"));
    keepShot(h, QStringLiteral("oath-fault"));
}

void OathSectionTest::swearingDisablesTheEntry()
{
    // The delay keeps the claim unanswered long enough to look at the entry while the oath is
    // being sworn.
    m_court->enqueue(claimPath, TestCourt::Answer::json(200, R"({"token":"tok-1"})").after(1500ms));
    m_court->setDefault(warrantPath, TestCourt::Answer::json(200, R"({"warrant":null})"));
    auto &h = open();
    openOffer();
    type(QStringLiteral("abc12"));
    QTest::keyClick(h.window(), Qt::Key_Return);
    QTRY_VERIFY(m_office->swearing());
    QCOMPARE(swearButton()->property("title").toString(), QStringLiteral("SWEARING…"));
    QVERIFY(!swearButton()->isEnabled());
    QCOMPARE(swearButton()->opacity(), 0.4);
    QVERIFY(!field()->isEnabled());
    keepShot(h, QStringLiteral("oath-swearing"));

    // A second Return while the claim is out sends nothing more.
    QTest::keyClick(h.window(), Qt::Key_Return);
    h.click(swearButton());
    QTRY_VERIFY_WITH_TIMEOUT(!m_office->swearing(), 15000);
    // Counted once the oath is over, when a claim sent by the second Return or the click would
    // have had time to arrive. The body must hold the tidied ABC12, not the abc12 that was typed.
    QCOMPARE(m_court->requests(claimPath).size(), 1);
    const auto body = QJsonDocument::fromJson(m_court->requests(claimPath).first().body).object();
    QCOMPARE(body.value("code").toString(), QStringLiteral("ABC12"));
}

void OathSectionTest::successfulOathShowsTheWarrant()
{
    m_court->enqueue(claimPath, TestCourt::Answer::json(200, R"({"token":"tok-1"})"));
    m_court->setDefault(warrantPath, TestCourt::Answer::json(200, warrantNaming(3)));
    auto &h = open();
    openOffer();
    type(QStringLiteral("abc12"));
    h.click(swearButton());
    auto *line = h.find("oathLine");
    QTRY_VERIFY_WITH_TIMEOUT(line->isVisible(), 15000);
    // The line can appear as soon as the token is held, before the warrant has arrived, so its
    // title gets a wait of its own.
    QTRY_COMPARE_WITH_TIMEOUT(line->property("title").toString(),
                              QStringLiteral("SWORN TO THE COURT · A WARRANT WAITS · 3 NAMED · RELEASE THE OATH"), 15000);
    QCOMPARE(m_store.token, std::optional<QString>(QStringLiteral("tok-1")));
    QCOMPARE(line->property("help").toString(),
             QStringLiteral("This office holds the court's token. Releasing it stops warrants from reaching this Mac."));
    QCOMPARE(line->property("textColor").value<QColor>(), Theme::ash());
    QVERIFY(!h.find("oathOffered")->isVisible());
    keepShot(h, QStringLiteral("oath-sworn"));

    // Released, the entry the user had opened comes back, empty.
    h.click(line);
    QTRY_VERIFY(h.find("releaseIt")->isVisible());
    h.click(h.find("releaseIt"));
    QTRY_VERIFY(field()->isVisible());
    QCOMPARE(field()->property("text").toString(), QString());
    QVERIFY(!m_office->hasToken());
    QVERIFY(!m_store.token);
}

// The rows fail at three successive stages: the court refuses the code, it answers with an
// unusable token, or the token is good but the store will not keep it.
void OathSectionTest::failedOathKeepsTheCode_data()
{
    QTest::addColumn<TestCourt::Answer>("answer");
    QTest::addColumn<bool>("storeRefuses");
    QTest::addColumn<QString>("fault");
    QTest::addRow("court does not know the code")
        << TestCourt::Answer::plain(404) << false
        << QStringLiteral("THE COURT DOES NOT KNOW THAT CODE. THEY DIE AFTER FIVE MINUTES.");
    QTest::addRow("token that a header cannot carry")
        << TestCourt::Answer::json(200, R"({"token":"tok\r\nHost: evil.example"})") << false
        << QStringLiteral("THE COURT ANSWERED WRONGLY. PRESENT THE CODE AGAIN.");
    QTest::addRow("token kept nowhere")
        << TestCourt::Answer::json(200, R"({"token":"tok-1"})") << true
        << QStringLiteral("THE OFFICE COULD NOT KEEP THE COURT'S TOKEN. UNLOCK ITS KEYRING, THEN SWEAR WITH A NEW CODE.");
}

void OathSectionTest::failedOathKeepsTheCode()
{
    QFETCH(TestCourt::Answer, answer);
    QFETCH(bool, storeRefuses);
    QFETCH(QString, fault);
    m_court->enqueue(claimPath, answer);
    m_store.refuses = storeRefuses;
    auto &h = open();
    openOffer();
    type(QStringLiteral("abc12"));
    h.click(swearButton());
    auto *shown = h.find("oathFault");
    QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), 15000);
    QCOMPARE(shown->property("text").toString(), fault);
    // The fault may show before the office has finished, and the entry is enabled again only after
    // that.
    QTRY_VERIFY(!m_office->swearing());
    QCOMPARE(field()->property("text").toString(), QStringLiteral("ABC12"));
    QVERIFY(field()->isEnabled());
    QVERIFY(swearButton()->isEnabled());
    QVERIFY(!h.find("oathHeld")->isVisible());
    QVERIFY(!m_office->hasToken());
    QVERIFY(!m_store.token);
    // An oath that failed must not lead to a request for the warrant, even where the court did
    // issue a token.
    QCOMPARE(m_court->requests(warrantPath).size(), 0);
}

void OathSectionTest::keepItAndReleaseIt()
{
    // Set before open(), so the section starts out sworn without any claim.
    m_store.token = QStringLiteral("tok-held");
    auto &h = open();
    // The warrant is handed to the office directly and has no subjects. It still counts as
    // waiting, with 0 named, while nullopt below means that no warrant waits.
    Warrant standing;
    standing.issuedAt = 1772888700000.0;
    m_office->setStanding(standing);
    auto *line = h.find("oathLine");
    QTRY_VERIFY(line->isVisible());
    QCOMPARE(line->property("title").toString(),
             QStringLiteral("SWORN TO THE COURT · A WARRANT WAITS · 0 NAMED · RELEASE THE OATH"));
    m_office->setStanding(std::nullopt);
    QTRY_COMPARE(line->property("title").toString(), QStringLiteral("SWORN TO THE COURT · NO WARRANT WAITS · RELEASE THE OATH"));
    QCOMPARE(QAccessible::queryAccessibleInterface(line)->role(), QAccessible::Button);

    h.click(line);
    auto *warning = h.find("releaseWarning");
    QTRY_VERIFY(warning->isVisible());
    QVERIFY(!line->isVisible());
    QCOMPARE(warning->property("text").toString(),
             QStringLiteral("RELEASE THE OATH? NO WARRANT OF THE COURT WILL REACH THIS OFFICE AGAIN UNTIL IT IS SWORN ANEW."));
    QCOMPARE(warning->property("color").value<QColor>(), Theme::blood());
    keepShot(h, QStringLiteral("oath-releasing"));

    // KEEP IT only closes the question.
    h.click(h.find("keepIt"));
    QTRY_VERIFY(line->isVisible());
    QVERIFY(!warning->isVisible());
    QVERIFY(m_office->hasToken());
    QCOMPARE(m_store.token, std::optional<QString>(QStringLiteral("tok-held")));

    // RELEASE IT forgets the token; never having opened the offer here, the section offers it again.
    h.click(line);
    QTRY_VERIFY(h.find("releaseIt")->isVisible());
    h.click(h.find("releaseIt"));
    QTRY_VERIFY(h.find("pairOffer")->isVisible());
    QVERIFY(!m_office->hasToken());
    QVERIFY(!m_store.token);
    QVERIFY(!h.find("releaseWarning")->isVisible());
}

void OathSectionTest::courtForgettingTheOfficeReturnsToTheEntry()
{
    m_court->enqueue(claimPath, TestCourt::Answer::json(200, R"({"token":"tok-1"})"));
    // The oath's own fetch takes this queued warrant. The refresh further down then meets the
    // default 401, which makes the office drop its token.
    m_court->enqueue(warrantPath, TestCourt::Answer::json(200, warrantNaming(1)));
    m_court->setDefault(warrantPath, TestCourt::Answer::plain(401));
    auto &h = open();
    openOffer();
    type(QStringLiteral("abc12"));
    h.click(swearButton());
    QTRY_VERIFY_WITH_TIMEOUT(h.find("oathLine")->isVisible(), 15000);
    QTRY_VERIFY(!m_office->swearing());

    QSignalSpy faults(m_office.get(), &WarrantOffice::faultChanged);
    m_office->startRefresh();
    QTRY_VERIFY_WITH_TIMEOUT(!m_office->hasToken(), 15000);
    QTRY_VERIFY(field()->isVisible());
    auto *fault = h.find("oathFault");
    QTRY_VERIFY(fault->isVisible());
    QCOMPARE(fault->property("text").toString(), QStringLiteral("THE COURT NO LONGER KNOWS THIS OFFICE. SWEAR TO IT AGAIN."));
    // After a successful oath the field comes back empty, unlike after a failed one, where the
    // code stays.
    QCOMPARE(field()->property("text").toString(), QString());
}

// Written out instead of using QTEST_MAIN because the home and the environment must be ready
// before the application exists. Locals are destroyed in reverse, so the throwaway home outlasts
// both the test object and the application.
int main(int argc, char *argv[])
{
    // A throwaway home: nothing here may touch the real user's files or secrets.
    TestHome home;
    qunsetenv("AXWRIGHT_COURT_URL");
    // Software rendering is only the default; a backend already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    OathSectionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_oathSection.moc"
