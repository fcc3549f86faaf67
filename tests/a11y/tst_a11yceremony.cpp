// A blind user carries out a sentence by the keyboard alone, as a screen reader follows it on the
// accessibility bus: after every step, where the focus stands and what the office told the reader,
// in the words the reader has to speak. Keys are the X server's own (XTest); the office is its own
// window on that server, on the test's engine, court and stand-in library.

#include "support/WindowHarness.h"

#include "AtspiClient.h"
#include "XKeyboard.h"

#include "AppShell.h"
#include "SealControl.h"
#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "engine/ExecutionEngine.h"
#include "records/DemoFlag.h"
#include "support/StandInLibrary.h"
#include "support/StandInScripting.h"
#include "support/TestCourt.h"
#include "support/TestHome.h"
#include "update/UpdateCheck.h"
#include "update/UpdateStamp.h"

#include <QAccessible>
#include <QCoroTask>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickStyle>
#include <QTest>

namespace {

const QByteArray claimPath = QByteArrayLiteral("/v1/warrant/claim");
const QByteArray warrantPath = QByteArrayLiteral("/v1/warrant");
const QByteArray servedPath = QByteArrayLiteral("/v1/warrant/served");

QByteArray warrantBody(const QList<std::pair<QString, QString>> &subjects)
{
    QJsonArray list;
    int catalog = 1000;
    for (const auto &[name, artist] : subjects) {
        list.append(QJsonObject{{QStringLiteral("catalogID"), QString::number(++catalog)},
                                {QStringLiteral("name"), name},
                                {QStringLiteral("artist"), artist}});
    }
    const QJsonObject warrant{{QStringLiteral("issuedAt"), 1772875800000.0}, {QStringLiteral("subjects"), list},
                              {QStringLiteral("servedAt"), 0}};
    return QJsonDocument(QJsonObject{{QStringLiteral("warrant"), warrant}}).toJson(QJsonDocument::Compact);
}

} // namespace

class KeyboardCeremonyTest : public QObject
{
    Q_OBJECT

    TestHome m_home;
    const QString m_service = QStringLiteral("Axwright-a11y-%1").arg(QCoreApplication::applicationPid());
    AtspiClient m_reader;
    XKeyboard m_keys;
    std::unique_ptr<TestCourt> m_court;
    std::unique_ptr<TokenStore> m_store;
    std::unique_ptr<StandInLibrary> m_music;
    std::unique_ptr<ExecutionEngine> m_engine;
    std::unique_ptr<WarrantOffice> m_office;
    std::unique_ptr<UpdateCheck> m_updates;
    std::unique_ptr<WindowHarness> m_window;
    qsizetype m_stepFrom = 0;
    int m_step = 0;

    WindowHarness &ui() { return *m_window; }

    void openOffice()
    {
        m_office = std::make_unique<WarrantOffice>(m_store.get());
        m_office->setBaseURL(m_court->baseURL());
        m_engine->setOffice(m_office.get());
        QTRY_VERIFY(!m_office->readingToken());
        m_window = std::make_unique<WindowHarness>(m_engine.get(), m_office.get(), m_updates.get());
        QVERIFY(ui().openOffice());
        ui().window()->resize(1000, 900);
        ui().window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(ui().window()));
        QTRY_VERIFY(ui().named(QStringLiteral("credentialsView")));
    }

    // What the reader was told since the last step: the focus it was given (and the named panes and
    // dialogs it entered), and every notification, in its words; the step's number and its keys first.
    QString transcript(const QString &what)
    {
        QStringList lines{QStringLiteral("step %1 · %2").arg(++m_step).arg(what)};
        for (const auto &event : m_reader.since(m_stepFrom)) {
            if (event.kind == QLatin1String("Focus"))
                lines << QStringLiteral("  focus: ") + event.spoken();
            else if (event.kind == QLatin1String("StateChanged") && event.detail == QLatin1String("showing")
                     && event.value == 1 && event.role == QLatin1String("notification"))
                lines << QStringLiteral("  told: ") + event.name;
            else if (event.kind == QLatin1String("StateChanged") && event.detail == QLatin1String("checked"))
                lines << QStringLiteral("  %1: %2").arg(event.value ? QStringLiteral("checked") : QStringLiteral("not checked"), event.name);
            else if (event.kind == QLatin1String("PropertyChange") && event.detail == QLatin1String("accessible-value"))
                lines << QStringLiteral("  value: %1 %2%").arg(event.name).arg(event.currentValue, 0, 'f', 0);
        }
        m_stepFrom = m_reader.mark();
        const auto text = lines.join(QLatin1Char('\n'));
        qInfo().noquote() << text;
        return text;
    }

    // The focus the reader was last given since the step began, once its questions are answered.
    const AtspiClient::Event *focus() const
    {
        const auto *found = m_reader.lastFocus(m_stepFrom);
        return found && found->resolved() ? found : nullptr;
    }
    bool focusedOn(const QString &start, const QString &role = {}) const
    {
        const auto *found = focus();
        return found && found->name.startsWith(start) && (role.isEmpty() || found->role == role);
    }
    QString lastSpoken() const
    {
        const auto *found = m_reader.lastFocus(0);
        return found ? found->spoken() : QStringLiteral("no focus yet");
    }
    QString focusItem() const
    {
        auto *item = m_window ? m_window->window()->activeFocusItem() : nullptr;
        return item ? QStringLiteral("%1 %2").arg(QString::fromLatin1(item->metaObject()->className()), item->objectName())
                    : QStringLiteral("none");
    }
    bool told(const QString &start) const
    {
        for (const auto &line : m_reader.notices(m_stepFrom)) {
            if (line.startsWith(start))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_home.useLibrary(QStringLiteral("Music/Library.sqlite"));
        TestHome::closeCourt();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QGuiApplication::setPalette(AppShell::darkPalette());
        AxwrightDemo::setActive(false);
        QVERIFY(m_keys.isValid());
        QVERIFY(m_reader.start());
        // The office's side of the bus (made the first time anything asks for it) is up before
        // its window opens.
        (void)QAccessible::isActive();
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive() && !m_reader.applications().isEmpty(), 20000);
    }

    void init()
    {
        UpdateStamp::clear();
        m_court = std::make_unique<TestCourt>();
        QVERIFY(m_court->listen());
        m_court->setDefault(servedPath, TestCourt::Answer::json(200, QByteArrayLiteral("{}")));
        m_store = std::make_unique<TokenStore>(m_service, QStringLiteral("court-token"));
        QCoro::waitFor(m_store->remove());
        QFile::remove(MusicLibrary::defaultPath());
        m_music = std::make_unique<StandInLibrary>(MusicLibrary::defaultPath());
        m_engine = std::make_unique<ExecutionEngine>();
        m_engine->setScriptingFactory(standInScriptingFactory());
        m_updates = std::make_unique<UpdateCheck>();
        m_updates->setBaseURL(m_court->baseURL());
        m_updates->setRunningVersion(QStringLiteral("1.0.0"));
        m_step = 0;
        m_stepFrom = m_reader.mark();
    }

    void cleanup()
    {
        // As the office does on quitting: the bridge hears nothing of the window being taken apart.
        const auto handler = QAccessible::installUpdateHandler([](QAccessibleEvent *) {});
        m_window.reset();
        QAccessible::installUpdateHandler(handler);
        m_engine.reset();
        m_office.reset();
        m_updates.reset();
        if (m_store)
            QCoro::waitFor(m_store->remove());
        m_store.reset();
        m_court.reset();
        m_music.reset();
    }

    void aSentenceCarriedOutByKeyboard();
};

void KeyboardCeremonyTest::aSentenceCarriedOutByKeyboard()
{
    m_music->toBlock(m_music->addSongs({{"Gallows Hymn", "The Hangmen", "Rope Songs", 1998, 221},
                                        {"Last Rites", "Ossuary", "Bone Chapel", 2004, 185},
                                        {"Black Veil", "Widow", "Mourning Dress", std::nullopt, std::nullopt}}));
    openOffice();
    if (QTest::currentTestFailed())
        return;

    // 1. The opening screen: the focus on its first control, inside the pane of its title.
    QTRY_VERIFY2(focusedOn(QStringLiteral("PRESENT CREDENTIALS"), QStringLiteral("push button")), qPrintable(lastSpoken()));
    QVERIFY(m_reader.namedAncestors(focus()->source).contains(QStringLiteral("THE AXWRIGHT")));
    transcript(QStringLiteral("the office opens"));

    // 2. Space on it: the roster comes up with the focus on its first row.
    m_keys.tap(XKeyboard::Space);
    QTRY_VERIFY2_WITH_TIMEOUT(focusedOn(QStringLiteral("001 · "), QStringLiteral("list item")),
                              qPrintable(lastSpoken() + QStringLiteral(" / ") + focusItem()), 20000);
    transcript(QStringLiteral("Space on PRESENT CREDENTIALS"));
}

int main(int argc, char *argv[])
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    KeyboardCeremonyTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_a11yceremony.moc"
