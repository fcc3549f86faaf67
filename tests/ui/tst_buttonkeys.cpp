// Return and Enter on a focused button press it, as Space does, for every kind of button the office
// draws; never on the seal, which answers only to a hold of Space or the pointer.

#include "support/WindowHarness.h"

#include "court/WarrantOffice.h"
#include "engine/ExecutionEngine.h"
#include "update/UpdateCheck.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const auto buttons = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls.Basic as Basic
import Axwright
Column {
    AxwrightButton { objectName: "primary"; title: "PRIMARY"; property int presses: 0; onClicked: presses++ }
    AxwrightButton { objectName: "secondary"; title: "SECONDARY"; kind: AxwrightButton.Secondary
                     property int presses: 0; onClicked: presses++ }
    AxwrightButton { objectName: "disabled"; title: "DISABLED"; enabled: false; property int presses: 0; onClicked: presses++ }
    QuietButton { objectName: "quiet"; title: "QUIET"; property int presses: 0; onClicked: presses++ }
    SealButton { objectName: "seal"; property int presses: 0; onComplete: presses++ }
}
)");

} // namespace

class ButtonKeysTest : public QObject
{
    Q_OBJECT

    ExecutionEngine m_engine;
    WarrantOffice m_office{nullptr};
    UpdateCheck m_updates;
    std::unique_ptr<WindowHarness> m_harness;

    void send(QEvent::Type type, Qt::Key key, bool autoRepeat, quint64 timestamp)
    {
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ")
                             : key == Qt::Key_Tab ? QStringLiteral("\t")
                                                  : QStringLiteral("\r");
        QKeyEvent event(type, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier, text, autoRepeat);
        event.setTimestamp(timestamp);
        QCoreApplication::sendEvent(m_harness->window(), &event);
    }

private Q_SLOTS:
    void init()
    {
        m_harness = std::make_unique<WindowHarness>(&m_engine, &m_office, &m_updates);
        QVERIFY(m_harness->loadSource(buttons, QStringLiteral("Buttons"), {}, QSize(500, 400)));
        m_harness->window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_harness->window()));
    }

    void cleanup() { m_harness.reset(); }

    void aKeyOnAFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("presses");
        for (const char *name : {"primary", "secondary", "quiet"}) {
            QTest::addRow("Return on %s", name) << QString::fromLatin1(name) << Qt::Key_Return << 1;
            QTest::addRow("Enter on %s", name) << QString::fromLatin1(name) << Qt::Key_Enter << 1;
            QTest::addRow("Space on %s", name) << QString::fromLatin1(name) << Qt::Key_Space << 1;
        }
        for (auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
            QTest::addRow("%d on a disabled button", int(key)) << QStringLiteral("disabled") << key << 0;
        // The seal is held, never pressed: Return and Enter held as long as a hold start nothing,
        // where Space held the same two and a half seconds seals.
        QTest::addRow("Return held on the seal") << QStringLiteral("seal") << Qt::Key_Return << 0;
        QTest::addRow("Enter held on the seal") << QStringLiteral("seal") << Qt::Key_Enter << 0;
        QTest::addRow("Space held on the seal") << QStringLiteral("seal") << Qt::Key_Space << 1;
    }

    // A press, the key's own repeats while it is held, then its release 2.5 s later by the events' times.
    void aKeyOnAFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(Qt::Key, key);
        QFETCH(int, presses);
        auto *item = m_harness->find(button);
        QVERIFY(item);
        item->forceActiveFocus();
        QCOMPARE(item->hasActiveFocus(), item->isEnabled());
        const quint64 start = 1000;
        send(QEvent::KeyPress, key, false, start);
        for (quint64 at = start + 500; at < start + 2500; at += 500) {
            send(QEvent::KeyRelease, key, true, at);
            send(QEvent::KeyPress, key, true, at);
        }
        if (button == QLatin1String("seal") && presses > 0)
            QTRY_COMPARE_WITH_TIMEOUT(item->property("presses").toInt(), presses, 10000);
        send(QEvent::KeyRelease, key, false, start + 2500);
        QCOMPARE(item->property("presses").toInt(), presses);
        if (button == QLatin1String("seal"))
            QVERIFY(!item->property("pressed").toBool());
        // Nothing else took the key.
        for (const char *other : {"primary", "secondary", "quiet", "disabled", "seal"}) {
            if (button != QLatin1String(other))
                QCOMPARE(m_harness->find(QString::fromLatin1(other))->property("presses").toInt(), 0);
        }
    }

    // Tab held: each of its repeats moves the focus on, past every kind of button, as on the
    // desktop; only the keys that press a button are pressed once however long they are held.
    void aHeldTabMovesOnFromEveryButton()
    {
        auto *first = m_harness->find(QStringLiteral("primary"));
        first->forceActiveFocus();
        QVERIFY(first->hasActiveFocus());
        QStringList visited;
        quint64 at = 1000;
        send(QEvent::KeyPress, Qt::Key_Tab, false, at);
        for (int repeat = 0; repeat < 3; ++repeat) {
            visited << m_harness->window()->activeFocusItem()->objectName();
            at += 40;
            send(QEvent::KeyRelease, Qt::Key_Tab, true, at);
            send(QEvent::KeyPress, Qt::Key_Tab, true, at);
        }
        visited << m_harness->window()->activeFocusItem()->objectName();
        send(QEvent::KeyRelease, Qt::Key_Tab, false, at + 40);
        QCOMPARE(visited, (QStringList{"secondary", "quiet", "seal", "primary"}));
    }
};

QTEST_MAIN(ButtonKeysTest)
#include "tst_buttonkeys.moc"
