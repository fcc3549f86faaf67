// The office quit while a screen reader listens on the accessibility bus: it closes its window and
// ends with status 0, from its first screen and from the roster, by Ctrl+Q on the X server's own
// keyboard.

#include "AtspiClient.h"
#include "support/XKeyboard.h"
#include "support/StandInLibrary.h"
#include "support/TestHome.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class QuitWithAReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_keys.isValid());
        QVERIFY(m_client.start());
    }

    void quitsCleanly_data()
    {
        QTest::addColumn<bool>("toTheRoster");
        QTest::newRow("from the opening screen") << false;
        QTest::newRow("from the roster") << true;
    }

    void quitsCleanly()
    {
        QFETCH(bool, toTheRoster);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        auto environment = TestHome::environmentAt(home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        // A library whose Block holds three subjects.
        {
            StandInLibrary library(home.filePath(QStringLiteral("library.sqlite")));
            library.toBlock(library.addSongs({{"Gallows Hymn", "The Hangmen", "Rope Songs", 1998, 221},
                                              {"Last Rites", "Ossuary", "Bone Chapel", 2004, 185},
                                              {"Black Veil", "Widow", "Mourning Dress", std::nullopt, std::nullopt}}));
        }
        QProcess office;
        office.setProcessEnvironment(environment);
        office.setProcessChannelMode(QProcess::ForwardedChannels);
        const auto from = m_client.mark();
        office.start(qEnvironmentVariable("AXWRIGHT_BIN_DIR") + QStringLiteral("/axwright"), {});
        QVERIFY(office.waitForStarted());

        // The reader hears the office come up with the focus on its first control.
        const auto focusedOn = [&](const QString &name) {
            const auto *focus = m_client.lastFocus(from);
            return focus && focus->resolved() && focus->name.startsWith(name);
        };
        // The keyboard's focus to the office's window, as a window manager gives it.
        QTRY_VERIFY_WITH_TIMEOUT(m_keys.focusWindowTitled(QStringLiteral("The Axwright")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(focusedOn(QStringLiteral("PRESENT CREDENTIALS")), 20000);
        if (toTheRoster) {
            m_keys.tap(XKeyboard::Space);
            QTRY_VERIFY2_WITH_TIMEOUT(focusedOn(QStringLiteral("001 · ")), qPrintable(lastFocus(from)), 20000);
        }
        m_keys.tap('q', XKeyboard::Control);
        QVERIFY(office.waitForFinished(20000));
        QCOMPARE(office.exitStatus(), QProcess::NormalExit);
        QCOMPARE(office.exitCode(), 0);
    }

private:
    [[nodiscard]] QString lastFocus(qsizetype from) const
    {
        const auto *focus = m_client.lastFocus(from);
        return focus ? focus->spoken() : QStringLiteral("no focus");
    }

    XKeyboard m_keys;
    AtspiClient m_client;
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QuitWithAReaderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_a11yquit.moc"
