// Where things stand on screen: the roster's footer in each phase and the quit alert's buttons,
// measured from the items the window draws. The suite runs this on the offscreen platform and
// again on a real X server, where layouts have broken that offscreen drew correctly.

#include "support/WindowHarness.h"

#include "court/WarrantOffice.h"
#include "engine/ExecutionEngine.h"
#include "demo/DemoFlag.h"
#include "support/MemoryTokenStore.h"
#include "support/TestHome.h"
#include "update/UpdateCheck.h"
#include "Theme.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSettings>
#include <QDateTime>
#include <QQuickItem>
#include <QTest>
#include <memory>

namespace {

// Builds a list with predictable, distinct ids. The number is padded with zeros to six digits, so
// n = 1 gives PID000001 and "Subject 1", and n = 60 gives PID000060. A count of 0 gives an empty
// list.
QList<CondemnedTrack> presentTracks(int count)
{
    QList<CondemnedTrack> tracks;
    for (int n = 1; n <= count; ++n) {
        CondemnedTrack track;
        track.persistentID = QStringLiteral("PID%1").arg(n, 6, 10, QLatin1Char('0'));
        track.name = QStringLiteral("Subject %1").arg(n);
        track.artist = QStringLiteral("Artist %1").arg(n);
        track.album = QStringLiteral("Album %1").arg(n);
        tracks << track;
    }
    return tracks;
}

// Repeated ids would collapse into one entry. The ids from presentTracks are distinct, so there
// the set has as many members as the list.
QSet<QString> idsOf(const QList<CondemnedTrack> &tracks)
{
    QSet<QString> ids;
    for (const auto &track : tracks)
        ids.insert(track.persistentID);
    return ids;
}

// An item's box in the window's coordinates.
QRectF sceneBox(const QQuickItem *item)
{
    // Mapping to the scene makes boxes comparable even when the items have different parents. The
    // item is dereferenced unchecked, so callers verify it first.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString describe(const QRectF &box)
{
    return QStringLiteral("(%1, %2  %3 × %4)").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
}

// Puts the engine into a roster and straight on into its run, when the window's QML asks.
class RunStarter : public QObject
{
    Q_OBJECT
public:
    // The engine is borrowed and must outlive this object; the roster is moved into the member.
    RunStarter(ExecutionEngine *engine, QList<CondemnedTrack> roster) : m_engine(engine), m_roster(std::move(roster)) {}
    Q_INVOKABLE void begin()
    {
        // All four changes happen within one call, so no frame is drawn between the roster phase
        // and the run. The engine still passes through the roster phase, and the sentence is
        // already 5 when the phase turns to executing.
        m_engine->seedState(m_roster, idsOf(m_roster), std::nullopt, 0);
        m_engine->setPhase(Phase::roster());
        m_engine->setCurrentSentence(5);
        m_engine->setPhase(Phase::executing());
    }

private:
    ExecutionEngine *m_engine;
    QList<CondemnedTrack> m_roster;
};

} // namespace

class LayoutTest : public QObject
{
    Q_OBJECT

    // When the run begins: after the roster was drawn, before the view was made, or after it was
    // made but before anything was drawn (as the demonstration's scenes do).
    enum Start { RosterThenRun, RunFromTheStart, RunBeforeTheFirstFrame };
    // How a popup is asked for.
    enum Way { ShiftF10, RightClick, AltF, Hover };

    TestHome m_home;
    // The objects are linked by raw pointers: the office is given the store, the engine is given
    // the office, and the harness is given the engine, the office and the update check. The owners
    // here must therefore let go in the order that cleanup keeps.
    std::unique_ptr<ExecutionEngine> m_engine;
    std::unique_ptr<TokenStore> m_store;
    std::unique_ptr<WarrantOffice> m_office;
    std::unique_ptr<UpdateCheck> m_updates;
    std::unique_ptr<WindowHarness> m_harness;

    WindowHarness &harness()
    {
        // Replaces any earlier harness, so the returned reference holds only until the next call
        // or until cleanup. The pointers passed on are those made by init.
        m_harness = std::make_unique<WindowHarness>(m_engine.get(), m_office.get(), m_updates.get());
        return *m_harness;
    }

    // The footer's items in the order a reader meets them, each wholly inside the footer, none over
    // another, the last ending at the footer's trailing edge, all centred on one line.
    static void checkFooterRow(const QObject *root, const QStringList &names)
    {
        // A failed check returns from this helper only. QTest records the failure, but the calling
        // test carries on with its next line.
        auto *footer = root->findChild<QQuickItem *>(QStringLiteral("rosterFooter"));
        QVERIFY(footer);
        const QRectF row = sceneBox(footer);
        // Starts null so that the first item has no neighbour to be compared with. Each box that
        // passes the checks has a width above 0, so from the second item on it is no longer null.
        QRectF previous;
        for (const auto &name : names) {
            auto *item = footer->findChild<QQuickItem *>(name);
            QVERIFY2(item && item->isVisible(), qPrintable(name));
            const QRectF box = sceneBox(item);
            // A shown item can still have no width when its layout has not run, so width is
            // checked as well as visibility. Touching the footer's edge counts as inside.
            QVERIFY2(box.width() > 0 && row.contains(box), qPrintable(name + describe(box) + describe(row)));
            if (!previous.isNull())
                QVERIFY2(box.left() >= previous.right(), qPrintable(name + describe(box) + describe(previous)));
            // One unit of slack allows for rounding. With the footer centred at y = 720, an item
            // centred at 721 passes and one at 722 fails.
            QVERIFY2(qAbs(box.center().y() - row.center().y()) <= 1, qPrintable(name + describe(box) + describe(row)));
            previous = box;
        }
        // After the loop this is the last named item, so the list of names must end with the one
        // that belongs at the trailing edge.
        QVERIFY2(qAbs(previous.right() - row.right()) <= 1, qPrintable(describe(previous) + describe(row)));
    }

private Q_SLOTS:
    void init()
    {
        AxwrightDemo::setActive(false);
        // QTest calls init before each test and before each row of a data-driven test, so no
        // engine state carries over. The store has to exist before the office that takes it, and
        // the office before the engine is given it.
        m_engine = std::make_unique<ExecutionEngine>();
        m_store = std::make_unique<MemoryTokenStore>();
        m_office = std::make_unique<WarrantOffice>(m_store.get());
        // A loopback address keeps requests made from this base URL on the machine that runs the
        // tests.
        m_office->setBaseURL(QUrl(QStringLiteral("http://127.0.0.1:9")));
        m_engine->setOffice(m_office.get());
        m_updates = std::make_unique<UpdateCheck>();
    }

    void cleanup()
    {
        // Users go before what they use: the window and its bindings first, then the engine before
        // its office, and the office before its store. QTest runs this after a failed test too.
        m_harness.reset();
        m_updates.reset();
        m_engine.reset();
        m_office.reset();
        m_store.reset();
        // The flag is set through a static call and outlasts the objects above, so the
        // demonstration row must not leave it on for the next test.
        AxwrightDemo::setActive(false);
    }

    void rosterFooter_data()
    {
        QTest::addColumn<bool>("demonstration");
        // The Start value travels as an int, hence the casts in the rows and the comparisons with
        // the enumerators in the test.
        QTest::addColumn<int>("start");
        QTest::addColumn<QSize>("size");
        QTest::addRow("roster, then a run") << false << int(RosterThenRun) << QSize(1000, 760);
        QTest::addRow("a run from the first frame") << false << int(RunFromTheStart) << QSize(1000, 760);
        QTest::addRow("a run begun before the first frame") << false << int(RunBeforeTheFirstFrame) << QSize(1000, 760);
        QTest::addRow("the demonstration's run") << true << int(RunBeforeTheFirstFrame) << QSize(1440, 900);
        QTest::addRow("a run in the smallest window") << false << int(RunFromTheStart) << QSize(760, 660);
    }

    void rosterFooter()
    {
        QFETCH(bool, demonstration);
        QFETCH(int, start);
        QFETCH(QSize, size);
        AxwrightDemo::setActive(demonstration);
        const auto roster = presentTracks(8);
        m_engine->seedState(roster, idsOf(roster), std::nullopt, 0);
        // Only RunFromTheStart has the engine in its run before the view is loaded, so that the
        // view's bindings see the run as their first value. The other two starts load the view in
        // the roster phase at sentence 0.
        m_engine->setPhase(start == RunFromTheStart ? Phase::executing() : Phase::roster());
        m_engine->setCurrentSentence(start == RunFromTheStart ? 5 : 0);
        auto &h = harness();
        QVERIFY(h.load(QStringLiteral("RosterView"), {}, size));
        // Here the view exists and has been bound to the roster phase, but the test has not yet
        // waited for the window to be exposed. The layout must cope with its items changing at
        // that point.
        if (start == RunBeforeTheFirstFrame) {
            m_engine->setPhase(Phase::executing());
            m_engine->setCurrentSentence(5);
        }
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));

        if (start == RosterThenRun) {
            (void)h.grab();
            // The roster's own footer is checked from a drawn frame before the switch, so the
            // run's items then have to replace buttons that have already been laid out.
            checkFooterRow(h.root(), {QStringLiteral("markedLine"), QStringLiteral("rereadButton"), QStringLiteral("drawUpButton")});
            m_engine->setPhase(Phase::executing());
            m_engine->setCurrentSentence(5);
        }
        // Laid out in a drawn frame, as a user would see it.
        QTRY_VERIFY(h.find(QStringLiteral("haltButton"))->isVisible());
        (void)h.grab();
        // All starts end in the same place: whatever came before, the run's footer must hold these
        // three items in this order.
        checkFooterRow(h.root(), {QStringLiteral("markedLine"), QStringLiteral("runLine"), QStringLiteral("haltButton")});
        // The row's name becomes part of the picture's name, with spaces turned into hyphens: "a
        // run in the smallest window" gives layout-footer-a-run-in-the-smallest-window.
        keepShot(h, QStringLiteral("layout-footer-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
    }

    // The demonstration's scenes put the engine into its run while the window is still being made,
    // before it is shown: the footer must be laid out for the run all the same.
    void footerOfARunBegunWhileTheWindowIsMade()
    {
        // No update check is due: nothing here reaches out.
        QSettings().setValue(QStringLiteral("lastUpdateCheck"), double(QDateTime::currentSecsSinceEpoch()));
        const auto roster = presentTracks(8);
        CoreTypes::setInstances(m_engine.get(), m_office.get(), m_updates.get());
        AppShell shell(nullptr);
        CoreTypes::setShell(&shell);
        RunStarter starter(m_engine.get(), roster);
        QQmlEngine qml;
        qml.addImportPath(QStringLiteral("qrc:/"));
        qml.rootContext()->setContextProperty(QStringLiteral("starter"), &starter);
        QQmlComponent component(&qml);
        component.setData("import QtQuick\nimport Axwright\n"
                          "Window { width: 1000; height: 760; visible: true; color: Theme.ink\n"
                          "  ContentView { anchors.fill: parent }\n"
                          "  Component.onCompleted: starter.begin() }\n",
                          QUrl(QStringLiteral("qrc:/harness/Run.qml")));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(m_engine->phaseName(), QStringLiteral("executing"));
        (void)window->grabWindow();

        checkFooterRow(window.get(), {QStringLiteral("markedLine"), QStringLiteral("runLine"), QStringLiteral("haltButton")});
        if (const auto dir = qEnvironmentVariable("AXWRIGHT_SHOTS_DIR"); !dir.isEmpty())
            window->grabWindow().save(dir + QStringLiteral("/layout-run-begun-while-made.png"));
    }

    // An empty field shows what it waits for, in ash, whether or not it holds the keyboard focus.
    void placeholderShowsInAnEmptyField_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("focused");
        // The 3 goes with the three tracks that the test seeds, all of them in the id set.
        QTest::addRow("signature, focused") << "CeremonySheet" << "signatureField" << "CONDEMN 3" << true;
        QTest::addRow("signature, not focused") << "CeremonySheet" << "signatureField" << "CONDEMN 3" << false;
        QTest::addRow("pairing code, focused") << "WarrantOathSection" << "codeField" << "ABC12" << true;
        QTest::addRow("pairing code, not focused") << "WarrantOathSection" << "codeField" << "ABC12" << false;
    }

    void placeholderShowsInAnEmptyField()
    {
        QFETCH(QString, view);
        QFETCH(QString, fieldName);
        QFETCH(QString, placeholder);
        QFETCH(bool, focused);
        const auto roster = presentTracks(3);
        m_engine->seedState(roster, idsOf(roster), std::nullopt, 0);
        m_engine->setPhase(Phase::roster());
        auto &h = harness();
        QVERIFY(h.load(view, {}, {900, 600}));
        // Active focus and key presses need an active window, so this has to succeed before any
        // focus check below.
        h.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(h.window()));
        // Where the view has a pairing offer, it is clicked before the field is looked up. A view
        // without one skips this step.
        if (auto *offer = h.find(QStringLiteral("pairOffer")))
            h.click(offer);
        auto *field = h.find(fieldName);
        QTRY_VERIFY(field && field->isVisible());
        // The unfocused rows move the focus to the root, so that a field which took the focus by
        // itself when it appeared loses it again.
        if (focused)
            field->forceActiveFocus();
        else
            h.root()->forceActiveFocus();
        QTRY_COMPARE(field->hasActiveFocus(), focused);
        auto *shown = field->findChild<QQuickItem *>(QStringLiteral("placeholder"));
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->property("text").toString(), placeholder);
        // Plain text means the string compared above is also what is drawn, with nothing in it
        // read as markup.
        QCOMPARE(shown->property("textFormat").toInt(), int(Qt::PlainText));

        // Drawn: inside the 2-point border, ash letters on the iron ground, centred as the typed text is.
        qreal middle = 0;
        // Each call grabs a new frame, returns the number of ash-coloured pixels in the field and
        // leaves their mean x in middle. The box is drawn in by 4 on every side to keep the border
        // out of the count. QRect's right and bottom are inclusive, hence the <= in both loops.
        const auto ashPixels = [&] {
            const QImage shot = h.grab();
            const QRect inside = sceneBox(field).toAlignedRect().adjusted(4, 4, -4, -4);
            int found = 0;
            qreal sumX = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // The summed difference over the three channels lets in the softened edges of
                    // letters. Differences of 10, 10 and 9 add up to 29 and count; 10, 10 and 10
                    // make 30 and do not.
                    if (qAbs(c.red() - Theme::ash().red()) + qAbs(c.green() - Theme::ash().green())
                            + qAbs(c.blue() - Theme::ash().blue()) < 30) {
                        ++found;
                        sumX += x;
                    }
                }
            }
            // The 0 only avoids dividing by nothing. It is never compared, because the test stops
            // first unless more than 20 pixels were found.
            middle = found ? sumX / found : 0;
            return found;
        };
        // The call is repeated until enough letters are drawn, so middle comes from the last frame
        // looked at. The centring check must therefore follow this line.
        QTRY_VERIFY2(ashPixels() > 20, qPrintable(QString::number(ashPixels())));
        // Only the horizontal centre is compared. For a field centred at x = 200, a mean of 189
        // passes and one of 188 fails.
        QVERIFY2(qAbs(middle - sceneBox(field).center().x()) < 12, qPrintable(QString::number(middle)));
        // The comma and its space are replaced together first, so "signature, not focused" ends as
        // signature-not-focused without a stray comma.
        keepShot(h, QStringLiteral("layout-placeholder-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QStringLiteral(", "), QStringLiteral("-")).replace(' ', '-')));

        // A typed character takes its place.
        QTest::keyClick(h.window(), Qt::Key_C);
        // Without the focus the key does not go to the field, so only the focused rows expect the
        // placeholder to vanish.
        if (focused)
            QTRY_VERIFY(!shown->isVisible());
    }

    // What the style draws for itself, in the office's window: menus and tooltips in iron, bone and
    // blood, never the desktop's white; a menu opened from the keyboard has its first item highlighted.
    void popupsInTheOfficeColours_data()
    {
        QTest::addColumn<QString>("popupName");
        QTest::addColumn<int>("way");
        QTest::addRow("window menu, Shift+F10") << "windowMenu" << int(ShiftF10);
        QTest::addRow("window menu, right click") << "windowMenu" << int(RightClick);
        QTest::addRow("File menu, Alt+F") << "fileMenu" << int(AltF);
        QTest::addRow("a help tip") << "helpTip" << int(Hover);
    }

    void popupsInTheOfficeColours()
    {
        QFETCH(QString, popupName);
        QFETCH(int, way);
        QSettings().setValue(QStringLiteral("lastUpdateCheck"), double(QDateTime::currentSecsSinceEpoch()));
        CoreTypes::setInstances(m_engine.get(), m_office.get(), m_updates.get());
        AppShell shell(nullptr);
        CoreTypes::setShell(&shell);
        QQmlApplicationEngine qml;
        qml.addImportPath(QStringLiteral("qrc:/"));
        qml.load(QUrl(QStringLiteral("qrc:/Axwright/Main.qml")));
        QVERIFY(!qml.rootObjects().isEmpty());
        auto *window = qobject_cast<QQuickWindow *>(qml.rootObjects().constFirst());
        QVERIFY(window);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_VERIFY(window->findChild<QQuickItem *>(QStringLiteral("credentialsView")));
        (void)window->grabWindow();

        QObject *owner = window;
        switch (Way(way)) {
        case ShiftF10: QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier); break;
        case RightClick: QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, QPoint(200, 200)); break;
        case AltF: QTest::keyClick(window, Qt::Key_F, Qt::AltModifier); break;
        case Hover: {
            auto *demo = window->findChild<QQuickItem *>(QStringLiteral("observeButton"));
            QVERIFY(demo);
            owner = demo;
            const QPoint centre = sceneBox(demo).center().toPoint();
            QTest::mouseMove(window, centre - QPoint(0, 30));
            QTest::mouseMove(window, centre);
            break;
        }
        }
        QObject *popup = nullptr;
        QTRY_VERIFY((popup = owner->findChild<QObject *>(popupName)) && popup->property("opened").toBool());
        auto *ground = popup->property("background").value<QQuickItem *>();
        QVERIFY(ground);
        QTRY_VERIFY(ground->width() > 0 && ground->height() > 0);
        QImage shot;
        QTRY_VERIFY(!(shot = window->grabWindow()).isNull());
        const QRect box = sceneBox(ground).toAlignedRect().intersected(QRect(QPoint(0, 0), shot.size() / shot.devicePixelRatio()));
        int white = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 245 && c.green() > 245 && c.blue() > 245)
                    ++white;
            }
        }
        QCOMPARE(white, 0);
        if (way == Hover) {
            QCOMPARE(shot.pixelColor(box.left() + 3, box.top() + 3), Theme::iron());
        } else {
            // The first item is highlighted in blood; the menu's ground is iron.
            QCOMPARE(popup->property("currentIndex").toInt(), 0);
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 0));
            QVERIFY(item);
            QVERIFY(item->property("highlighted").toBool());
            const QRect itemBox = sceneBox(item).toAlignedRect();
            QCOMPARE(shot.pixelColor(itemBox.left() + 3, itemBox.center().y()), Theme::blood());
            QCOMPARE(shot.pixelColor(box.left(), itemBox.center().y()), Theme::ash());
            // Any item but the highlighted one lies on iron.
            const int count = popup->property("count").toInt();
            QQuickItem *last = nullptr;
            if (count > 1)
                QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem *, last), Q_ARG(int, count - 1));
            if (last) {
                const QRect lastBox = sceneBox(last).toAlignedRect();
                QCOMPARE(shot.pixelColor(lastBox.left() + 3, lastBox.center().y()), Theme::iron());
            }
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!popup->property("opened").toBool());
        }
        if (const auto dir = qEnvironmentVariable("AXWRIGHT_SHOTS_DIR"); !dir.isEmpty())
            shot.save(dir + QStringLiteral("/layout-popup-%1.png").arg(way));
    }

    // The roster is one Tab stop: the arrows and the page keys move the keyboard from row to row,
    // the row it stands on in sight; Tab leaves the list past its last row, Shift+Tab comes back.
    void keyboardMovesThroughTheRoster()
    {
        const auto roster = presentTracks(60);
        m_engine->seedState(roster, idsOf(roster), std::nullopt, 0);
        m_engine->setPhase(Phase::roster());
        auto &h = harness();
        QVERIFY(h.load(QStringLiteral("RosterView"), {}, {1000, 760}));
        h.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(h.window()));
        auto *list = h.find(QStringLiteral("rosterList"));
        QVERIFY(list);
        const auto focusedRow = [&]() -> int {
            QQuickItem *focused = h.window()->activeFocusItem();
            if (!focused || focused->objectName() != QLatin1String("rosterRow"))
                return -1;
            return focused->property("index").toInt();
        };
        const auto focusedName = [&] {
            QQuickItem *focused = h.window()->activeFocusItem();
            return focused ? focused->objectName() : QString();
        };
        const auto focusInSight = [&] {
            QQuickItem *focused = h.window()->activeFocusItem();
            return focused && sceneBox(list).contains(sceneBox(focused));
        };
        QMetaObject::invokeMethod(list, "moveTo", Q_ARG(QVariant, 0));
        QTRY_COMPARE(focusedRow(), 0);

        // Down goes row by row past the foot of the view, which scrolls to keep up.
        for (int row = 1; row <= 30; ++row) {
            QTest::keyClick(h.window(), Qt::Key_Down);
            QTRY_COMPARE(focusedRow(), row);
            QTRY_VERIFY2(focusInSight(), qPrintable(QString::number(row)));
        }
        QTest::keyClick(h.window(), Qt::Key_Up);
        QTRY_COMPARE(focusedRow(), 29);
        QTRY_VERIFY(focusInSight());

        // Tab leaves the list for the next control, Shift+Tab comes back to the row it left.
        QTest::keyClick(h.window(), Qt::Key_Tab);
        QTRY_COMPARE(focusedName(), QStringLiteral("rereadButton"));
        QTest::keyClick(h.window(), Qt::Key_Backtab);
        QTRY_COMPARE(focusedRow(), 29);

        struct Step { Qt::Key key; int row; };
        for (const Step step : {Step{Qt::Key_End, 59}, Step{Qt::Key_Home, 0}, Step{Qt::Key_Down, 1}, Step{Qt::Key_Up, 0}}) {
            QTest::keyClick(h.window(), step.key);
            QTRY_COMPARE(focusedRow(), step.row);
            QTRY_VERIFY(focusInSight());
        }
        QTest::keyClick(h.window(), Qt::Key_PageDown);
        QTRY_VERIFY(focusedRow() > 5);
        const int pageDown = focusedRow();
        QTRY_VERIFY(focusInSight());
        QTest::keyClick(h.window(), Qt::Key_PageDown);
        QTRY_COMPARE(focusedRow(), 2 * pageDown);
        QTRY_VERIFY(focusInSight());
        QTest::keyClick(h.window(), Qt::Key_PageUp);
        QTRY_COMPARE(focusedRow(), pageDown);

        // From the last row, Tab leaves the list rather than wrapping to the first.
        QTest::keyClick(h.window(), Qt::Key_End);
        QTRY_COMPARE(focusedRow(), 59);
        QTest::keyClick(h.window(), Qt::Key_Tab);
        QTRY_COMPARE(focusedName(), QStringLiteral("rereadButton"));
        QTest::keyClick(h.window(), Qt::Key_Tab);
        QTRY_COMPARE(focusedName(), QStringLiteral("drawUpButton"));
        QTest::keyClick(h.window(), Qt::Key_Backtab);
        QTest::keyClick(h.window(), Qt::Key_Backtab);
        QTRY_COMPARE(focusedRow(), 59);

        // The run gives the focus to HALT; Shift+Tab goes back to the list, whose rows still take
        // the keyboard, and the current one shows its frame.
        m_engine->setPhase(Phase::executing());
        m_engine->setCurrentSentence(1);
        QTRY_COMPARE(focusedName(), QStringLiteral("haltButton"));
        QTest::keyClick(h.window(), Qt::Key_Backtab);
        QTRY_COMPARE(focusedRow(), 59);
        QTest::keyClick(h.window(), Qt::Key_Home);
        QTRY_COMPARE(focusedRow(), 0);
        QTest::keyClick(h.window(), Qt::Key_End);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 59);
        QTRY_COMPARE(focusedRow(), 59);
        QTRY_VERIFY(h.findText(QStringLiteral("END OF RECORD")) || list->property("atYEnd").toBool());
        auto *frame = list->property("currentItem").value<QQuickItem *>()->findChild<QQuickItem *>(QStringLiteral("currentRowFrame"));
        QVERIFY(frame && frame->isVisible());
        QTest::keyClick(h.window(), Qt::Key_Home);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 0);
        QTRY_COMPARE(list->property("contentY").toReal(), list->property("originY").toReal());
    }

    // During a run the row being struck stays in sight, unless the user scrolls away from it;
    // scrolling back to it takes the view along again.
    void theRunKeepsItsRowInSight()
    {
        const auto roster = presentTracks(300);
        m_engine->seedState(roster, idsOf(roster), std::nullopt, 0);
        m_engine->setPhase(Phase::roster());
        auto &h = harness();
        QVERIFY(h.load(QStringLiteral("RosterView"), {}, {1000, 760}));
        auto *list = h.find(QStringLiteral("rosterList"));
        QVERIFY(list);
        // A list view keeps only the rows near its viewport, so a row that does not exist counts
        // as out of sight, as does one that is only partly visible.
        const auto rowInSight = [&](int index) {
            for (auto *row : h.items([](QQuickItem *item) { return item->objectName() == QLatin1String("rosterRow"); })) {
                if (row->property("index").toInt() == index)
                    return sceneBox(list).contains(sceneBox(row));
            }
            return false;
        };
        m_engine->setPhase(Phase::executing());
        for (int sentence = 1; sentence <= 40; ++sentence) {
            // Sentences count from 1 and rows from 0: sentence 40 strikes row 39.
            m_engine->setCurrentSentence(sentence);
            QTRY_VERIFY2(rowInSight(sentence - 1), qPrintable(QString::number(sentence)));
        }
        // The user scrolls back to the top: the run goes on without pulling the view down.
        list->setProperty("contentY", list->property("originY"));
        // Waits until the scroll has taken effect, so that the checks below do not measure the old
        // position.
        QTRY_VERIFY(!rowInSight(39));
        for (int sentence = 41; sentence <= 45; ++sentence) {
            m_engine->setCurrentSentence(sentence);
            (void)h.grab();
            // These are immediate checks after a drawn frame, not retried ones: waiting could hide
            // a view that jumped down and came back.
            QVERIFY(rowInSight(0));
            QVERIFY(!rowInSight(sentence - 1));
        }
        // Back at the row being struck, the view follows once more.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 44), Q_ARG(int, 2 /* Contain */));
        // Row 44 belongs to sentence 45, the last one set, so the view is again on the row being
        // struck before the run goes on.
        QTRY_VERIFY(rowInSight(44));
        for (int sentence = 46; sentence <= 70; ++sentence) {
            m_engine->setCurrentSentence(sentence);
            QTRY_VERIFY2(rowInSight(sentence - 1), qPrintable(QString::number(sentence)));
        }
        // The bar and the time left show how far it has got.
        auto *fill = h.find(QStringLiteral("runBarFill"));
        auto *bar = h.find(QStringLiteral("runBar"));
        QVERIFY(bar && bar->isVisible() && fill);
        // At sentence 70 the bar shows the 69 before it: a bar 600 wide is filled to 138.
        QCOMPARE(fill->width(), bar->width() * 69 / 300);
        QTRY_VERIFY(h.find(QStringLiteral("timeLeft"))->isVisible());
        // Only the ending is fixed, as the time itself depends on how the run has gone.
        QVERIFY(h.find(QStringLiteral("timeLeft"))->property("text").toString().endsWith(QStringLiteral(" LEFT")));
        (void)h.grab();
        // The time left joins the footer here, so four items must fit without overlapping.
        checkFooterRow(h.root(), {QStringLiteral("markedLine"), QStringLiteral("timeLeft"), QStringLiteral("runLine"),
                                  QStringLiteral("haltButton")});
        keepShot(h, QStringLiteral("layout-run-progress"));
    }

    void quitAlertHoldsItsButtons_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("the smallest window") << QSize(760, 660);
        QTest::addRow("a large window") << QSize(1440, 900);
    }

    void quitAlertHoldsItsButtons()
    {
        QFETCH(QSize, size);
        auto &h = harness();
        QVERIFY(h.loadSource(QStringLiteral("import QtQuick\nimport Axwright\n"
                                            "Item { QuitAlert {} }\n"),
                             QStringLiteral("QuitAlertHost"), {}, size));
        // The alert is a popup, not an item, so it is searched for as a plain QObject under the
        // host item.
        QObject *alert = h.root()->findChild<QObject *>(QStringLiteral("quitAlert"));
        QVERIFY(alert);
        QMetaObject::invokeMethod(alert, "open");
        QTRY_VERIFY(alert->property("opened").toBool());
        auto *box = alert->property("background").value<QQuickItem *>();
        QVERIFY(box);
        (void)h.grab();
        // Measured only after the alert has fully opened and a frame has been drawn, so the box
        // has its final place and size.
        const QRectF frame = sceneBox(box);
        const qreal padding = alert->property("padding").toReal();
        const QRectF inside = frame.adjusted(padding, padding, -padding, -padding);
        QVERIFY2(QRectF(QPointF(0, 0), QSizeF(size)).contains(frame), qPrintable(describe(frame)));
        QList<QQuickItem *> buttons;
        // The order matters: buttons[0] and buttons[1] below stand for the left and the right
        // button.
        for (const char *name : {"continueButton", "haltAndQuitButton"}) {
            auto *button = alert->findChild<QQuickItem *>(QString::fromLatin1(name));
            QVERIFY2(button && button->isVisible(), name);
            buttons << button;
            const QRectF b = sceneBox(button);
            QVERIFY2(inside.contains(b), qPrintable(QString::fromLatin1(name) + describe(b) + describe(inside)));
            // Its label is drawn whole inside the button.
            auto *label = button->findChild<QQuickItem *>(QStringLiteral("buttonLabel"));
            QVERIFY(label);
            // contentWidth is the width of the text itself, so text wider than its label fails;
            // half a unit is allowed for rounding.
            QVERIFY2(label->property("contentWidth").toReal() <= label->width() + 0.5, name);
        }
        QVERIFY(sceneBox(buttons[0]).right() <= sceneBox(buttons[1]).left());
        // Widened only as far as the buttons need: the box is 440 points, or just wide enough.
        const qreal needed = sceneBox(buttons[1]).right() - sceneBox(buttons[0]).left() + 2 * padding;
        QVERIFY2(frame.width() == 440 || qAbs(frame.width() - needed) <= 1, qPrintable(describe(frame)));
        keepShot(h, QStringLiteral("layout-quit-alert-%1x%2").arg(size.width()).arg(size.height()));
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Built after the application object and destroyed before it, as the windows and QML engines
    // used by the tests need a living application.
    LayoutTest test;
    // The result is 0 when all tests pass, so it serves directly as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_layout.moc"
