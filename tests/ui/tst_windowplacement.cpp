// The office's window on the screen: fitted to the available area whatever it asks for, and back at
// the size and place it had when the office last closed, kept in the state folder of a throwaway home.

#include "WindowPlacement.h"
#include "support/TestHome.h"
#include "update/UpdateStamp.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using Kept = WindowPlacement::Kept;

class tst_WindowPlacement : public QObject
{
    Q_OBJECT

    TestHome m_home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_STATE_HOME", m_home.filePath(QStringLiteral("state")).toUtf8());
        QCoreApplication::setOrganizationName(QStringLiteral("Cantorex"));
        QCoreApplication::setApplicationName(QStringLiteral("Axwright"));
    }

    void init() { QFile::remove(UpdateStamp::filePath()); }

    void fitted_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<std::optional<QPoint>>("at");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");
        const QRect laptop(0, 0, 1366, 768);
        const QMargins frame(1, 20, 1, 5);
        const QSize minimum(760, 688);
        QTest::addRow("the office's own size on 1366 x 768") << QSize(1000, 788) << std::optional<QPoint>() << laptop
                                                             << frame << minimum << QRect(183, 20, 1000, 743);
        QTest::addRow("the demonstration's frame") << QSize(1398, 1035) << std::optional(QPoint(201, 160)) << laptop
                                                   << frame << minimum << QRect(1, 20, 1364, 743);
        QTest::addRow("fits as it is") << QSize(800, 700) << std::optional(QPoint(100, 40)) << laptop << frame << minimum
                                       << QRect(100, 40, 800, 700);
        QTest::addRow("past the right edge") << QSize(800, 700) << std::optional(QPoint(1200, 40)) << laptop << frame
                                             << minimum << QRect(565, 40, 800, 700);
        QTest::addRow("above the top") << QSize(800, 700) << std::optional(QPoint(-300, -50)) << laptop << frame
                                       << minimum << QRect(1, 20, 800, 700);
        // A panel along the top: the area starts below it.
        QTest::addRow("under a panel") << QSize(1000, 788) << std::optional(QPoint(0, 0)) << QRect(0, 32, 1366, 736)
                                       << frame << minimum << QRect(1, 52, 1000, 711);
        QTest::addRow("a second screen") << QSize(1000, 700) << std::optional(QPoint(1500, 100))
                                         << QRect(1366, 0, 1920, 1080) << frame << minimum << QRect(1500, 100, 1000, 700);
        // Never smaller than the content allows, even where the screen is smaller still.
        QTest::addRow("a screen smaller than the minimum") << QSize(1000, 788) << std::optional<QPoint>()
                                                           << QRect(0, 0, 800, 600) << QMargins() << minimum
                                                           << QRect(0, 0, 800, 688);
    }

    void fitted()
    {
        QFETCH(QSize, size);
        QFETCH(std::optional<QPoint>, at);
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::fitted(size, at, available, frame, minimum), expected);
    }

    void keptInTheStateFolder()
    {
        QCOMPARE(WindowPlacement::kept(), std::nullopt);
        WindowPlacement::keep({QRect(40, 50, 900, 640), true});
        QCOMPARE(WindowPlacement::kept(), std::optional(Kept{QRect(40, 50, 900, 640), true}));
        QVERIFY(UpdateStamp::filePath().startsWith(m_home.filePath(QStringLiteral("state/Cantorex/Axwright/"))));
        // Beside the update check's stamp, which it leaves alone.
        UpdateStamp::write(1234);
        WindowPlacement::keep({QRect(1, 2, 300, 400), false});
        QCOMPARE(UpdateStamp::read(), 1234.0);
        QCOMPARE(WindowPlacement::kept(), std::optional(Kept{QRect(1, 2, 300, 400), false}));
    }

    void theFirstStartFitsTheScreen()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWindow window;
        window.resize(available.width() + 300, available.height() + 200);
        WindowPlacement::placeOffice(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Once the frame is known, the window with its frame is inside the area.
        QTRY_VERIFY2(available.contains(window.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6").arg(
            window.x()).arg(window.y()).arg(window.width()).arg(window.height()).arg(available.width()).arg(available.height())));
    }

    // The size and place the window last had, back after a restart; and kept when the office ends.
    void aRestartComesBackWhereItWas()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect last(available.x() + 30, available.y() + 20, available.width() / 2, available.height() / 2);
        WindowPlacement::keep({last, false});
        QWindow window;
        window.resize(1000, 788);
        WindowPlacement::placeOffice(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.geometry(), last);

        const QRect moved = last.translated(10, 15).adjusted(0, 0, -20, -10);
        QSignalSpy resized(&window, &QWindow::widthChanged);
        window.setGeometry(moved);
        QTRY_VERIFY(!resized.isEmpty());
        QTRY_COMPARE(window.geometry(), moved);
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
        const auto kept = WindowPlacement::kept();
        QVERIFY(kept);
        QCOMPARE(kept->geometry, moved);
        QCOMPARE(kept->maximized, false);
    }
};

QTEST_MAIN(tst_WindowPlacement)
#include "tst_windowplacement.moc"
