// The office's window as main() builds it: its title, size and colour, the window menu, and the
// guard on quitting during a run, answered by driving the alert's own buttons.

#include "support/WindowHarness.h"

#include "AboutTexts.h"
#include "AppShell.h"
#include "roll/MortuaryRoll.h"
#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "demo/AxwrightDemo.h"
#include "engine/ExecutionEngine.h"
#include "support/StandInHosts.h"
#include "support/TestHome.h"
#include "support/RecordingWorkspace.h"
#include "update/UpdateCheck.h"
#include "update/UpdateStamp.h"
#include "Theme.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QCoroTask>
#include <QTest>

// Each test gets a fresh engine, office and update check from init(), with the window opened last,
// while m_shell and m_workspace live as long as the fixture. Tests drive the window with synthetic
// clicks, keys or accessible actions, then read the QML objects' properties, the engine's state,
// the folders recorded by m_workspace and the count in m_quits. startPantomime() puts the engine
// into a run for the tests of the quit guard. The tests of what a screen reader meets walk the
// accessible tree through popups() and treeFaults().
class ShellTest : public QObject
{
    Q_OBJECT

    RecordingWorkspace m_workspace;
    std::unique_ptr<ExecutionEngine> m_engine;
    // The office is built on a raw pointer to this store, so the store must be made before it and
    // destroyed after it.
    std::unique_ptr<TokenStore> m_store;
    std::unique_ptr<WarrantOffice> m_office;
    std::unique_ptr<UpdateCheck> m_updates;
    AppShell m_shell{nullptr}; // the process's one, as main() makes it
    std::unique_ptr<WindowHarness> m_harness;
    // Set by openOffice() and cleared once the harness has gone. It is never deleted here.
    QQuickWindow *m_window = nullptr;
    // How often the shell has asked to quit, counted by the quitter that init() installs. A window
    // that merely closes does not raise it: theFileMenu() ends with the window gone and a count of
    // 0.
    int m_quits = 0;

    ExecutionEngine &engine() { return *m_engine; }

    // Needs the engine, the office and the update check in place, since the harness takes raw
    // pointers to them. A failed QVERIFY returns from this function only, so in init() the call
    // comes last, with nothing after it that could use a null window.
    void openOffice()
    {
        m_harness = std::make_unique<WindowHarness>(m_engine.get(), m_office.get(), m_updates.get(), &m_shell);
        m_window = m_harness->openOffice();
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // Gives null when nothing by that name and type exists, which lets QTRY_VERIFY(find(...)) wait
    // for a screen to be built. Menus and dialogs of Qt Quick Controls are not items, so the tests
    // look those up as plain QObjects instead.
    template<typename T = QQuickItem>
    T *find(const QString &name) const
    {
        return m_window->findChild<T *>(name);
    }

    QObject *alert() const { return m_window->findChild<QObject *>(QStringLiteral("quitAlert")); }
    // A missing alert counts as a closed one. The tests that answer the alert therefore wait until
    // it has been open before they expect it to be shut.
    bool alertOpen() const { return alert() && alert()->property("opened").toBool(); }

    // Sends the click through the window at the item's centre, so whatever lies on top there
    // receives it, as with a real pointer. An item 200 by 40 at (10, 20) in the scene is clicked
    // at (110, 40). A null or hidden item fails the test, but the return leaves only this
    // function, and the caller runs on.
    void click(QQuickItem *item)
    {
        QVERIFY(item && item->isVisible());
        const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre);
    }

    // A demonstration run over the first `count` invented subjects: real pauses, real halts.
    void startPantomime(int count)
    {
        // The roster has to stand ready when observe() returns, since the next line compares the
        // phase without waiting.
        m_harness->demo()->observe();
        QCOMPARE(engine().phaseName(), QStringLiteral("roster"));
        // A copy, because the loop below changes the engine's marks while it goes through the
        // tracks.
        const auto roster = engine().roster();
        int kept = 0;
        for (const auto &track : roster) {
            // Absent and unmarked tracks are passed over without being counted. toggle() is used
            // here to take a mark away, so it must meet marked tracks only.
            if (track.isAbsent() || !engine().marked().contains(track.persistentID))
                continue;
            // With a count of 3, the first three marked tracks see kept at 0, 1 and 2 and stay
            // marked; from the fourth on, each is toggled off.
            if (kept++ >= count)
                engine().toggle(track);
        }
        // Fails too when the demonstration has fewer marked tracks than were asked for, so later
        // sums such as 5 minus the struck can rely on the number.
        QCOMPARE(engine().markedTrackCount(), count);
        engine().setCeremonyShown(true);
        // Called directly in place of the two-second hold on the seal. The run must have begun
        // when it returns, since the phase is compared at once.
        engine().sealCompleted();
        QCOMPARE(engine().phaseName(), QStringLiteral("executing"));
    }

    // Every object a reader can reach from the window, depth first.
    static void gather(QAccessibleInterface *at, QList<QAccessibleInterface *> &into, int depth = 0)
    {
        // The object goes in ahead of its children, so the window is first in the list and a
        // parent stands before what it holds.
        into << at;
        // Keeps a tree that loops back on itself from recursing without end. An object at depth 41
        // is still listed, but its children are not.
        if (depth > 40)
            return;
        for (int i = 0; i < at->childCount(); ++i) {
            if (auto *child = at->child(i))
                gather(child, into, depth + 1);
        }
    }
    QList<QAccessibleInterface *> reachable() const
    {
        // The interfaces belong to Qt's accessibility cache and go with their objects, so a list
        // is good only while the screen stays as it is. Callers walk the tree afresh instead of
        // keeping one.
        QList<QAccessibleInterface *> all;
        gather(QAccessible::queryAccessibleInterface(m_window), all);
        return all;
    }
    // The objects that present a popup (a dialog, an alert, a menu), as a reader walks to them.
    QList<QAccessibleInterface *> popups() const
    {
        // Visibility is not looked at: a closed popup still hanging in the tree would be listed
        // too. The tests compare the exact names or number, so they also prove that closed popups
        // are out of the tree.
        QList<QAccessibleInterface *> found;
        for (auto *object : reachable()) {
            const auto role = object->role();
            if (role == QAccessible::Dialog || role == QAccessible::AlertMessage || role == QAccessible::PopupMenu)
                found << object;
        }
        return found;
    }
    // What a reader would be misled by in the tree as it stands: a child whose parent is not the
    // object that lists it, more than one object focused, a popup without a name or inside another,
    // a line that offers the focus, an action listed twice.
    QStringList treeFaults() const
    {
        // Gathers every fault as a line of text instead of stopping at the first, and the tests
        // compare the result with an empty list. An empty answer does not prove that anything has
        // the focus; that is checked separately.
        QStringList faults;
        const auto all = reachable();
        // The role as its number and then the name: a button called Close reads as 43 "Close".
        const auto describe = [](QAccessibleInterface *object) {
            return QStringLiteral("%1 \"%2\"").arg(int(object->role())).arg(object->text(QAccessible::Name));
        };
        int focused = 0;
        for (auto *object : all) {
            for (int i = 0; i < object->childCount(); ++i) {
                auto *child = object->child(i);
                auto *up = child ? child->parent() : nullptr;
                // Checks the link both ways: the child must name this object as its parent, and
                // the parent must find the child at the index it was read from. A child listed at
                // both 0 and 2 is caught at 2, because indexOfChild() answers 0. The objects are
                // compared, not the interfaces, since it is the object behind them that counts. A
                // null child is passed over.
                if (child && (!up || up->object() != object->object() || object->indexOfChild(child) != i))
                    faults << QStringLiteral("%1 under %2 says its parent is %3").arg(describe(child), describe(object),
                                                                                     up ? describe(up) : QStringLiteral("none"));
            }
            const auto state = object->state();
            // The first visible focused object is as it should be and goes unreported; with three
            // of them, the second and the third are named.
            if (state.focused && !state.invisible) {
                ++focused;
                if (focused > 1)
                    faults << QStringLiteral("also focused: ") + describe(object);
            }
            const auto role = object->role();
            if (role == QAccessible::Dialog || role == QAccessible::AlertMessage || role == QAccessible::PopupMenu) {
                if (object->text(QAccessible::Name).isEmpty())
                    faults << QStringLiteral("unnamed popup ") + describe(object);
                // Climbs the whole chain of parents, since a popup may sit several plain items
                // deep inside another. Each outer popup on the way gives a line of its own.
                for (auto *up = object->parent(); up; up = up->parent()) {
                    const auto outer = up->role();
                    if (outer == QAccessible::Dialog || outer == QAccessible::AlertMessage || outer == QAccessible::PopupMenu)
                        faults << QStringLiteral("%1 inside %2").arg(describe(object), describe(up));
                }
            }
            // Merely having an action interface is a fault for a line of text, even if that
            // interface lists no action.
            if (role == QAccessible::StaticText && (state.focusable || object->actionInterface()))
                faults << QStringLiteral("a line offers the focus: ") + describe(object);
            if (auto *actions = object->actionInterface()) {
                const auto names = actions->actionNames();
                // The set folds equal names together: three names with one repeated leave two in
                // the set, and 2 differs from 3.
                if (QSet<QString>(names.cbegin(), names.cend()).size() != names.size())
                    faults << QStringLiteral("%1 lists %2").arg(describe(object), names.join(u','));
            }
        }
        return faults;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The tests close the window again and again. Without this, Qt itself would ask the
        // application to quit each time, on top of the quits the tests set off.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // Done once for the whole program, since the one shell serves all the tests.
        m_shell.installQuitReply();
    }

    // The order follows the raw pointers: the store before the office, the office before the
    // engine is given it, and all of them before the window opens on them.
    void init()
    {
        // The demonstration switch is static, so it outlives the engine. It is cleared here and
        // again in cleanup(), so that no test inherits the demo run of the one before.
        AxwrightDemo::setActive(false);
        m_quits = 0;
        // Counts a quit instead of carrying it out, so the process lives on to check what
        // followed. Capturing this holds good, because the shell is a member of the same fixture.
        m_shell.setQuitter([this] { ++m_quits; });
        m_workspace.clear();
        // Written before the update check is built and the window opens, so both start from a
        // stamp of the present time, in seconds, whatever an earlier test left.
        UpdateStamp::write(double(QDateTime::currentSecsSinceEpoch()));
        m_engine = std::make_unique<ExecutionEngine>();
        m_engine->setHost(standInHost());
        m_store = std::make_unique<TokenStore>(QStringLiteral("AxwrightTest"), QStringLiteral("court-token"),
                                               TokenStore::Places::FileOnly);
        // Blocks until the removal has finished, so the office made on the next line cannot come
        // upon a token left by an earlier test.
        QCoro::waitFor(m_store->remove());
        m_office = std::make_unique<WarrantOffice>(m_store.get());
        m_engine->setOffice(m_office.get());
        m_updates = std::make_unique<UpdateCheck>();
        openOffice();
    }

    // Takes things down from their users to what they use: the harness first, as it holds pointers
    // to the rest, then the engine before its office, and the office before its store.
    void cleanup()
    {
        m_harness.reset();
        m_window = nullptr;
        AxwrightDemo::setActive(false);
        m_engine.reset();
        m_office.reset();
        m_store.reset();
        m_updates.reset();
    }

    void theWindow()
    {
        QCOMPARE(m_window->objectName(), QStringLiteral("office"));
        QCOMPARE(m_window->title(), QStringLiteral("The Axwright"));
        // The content under the menu bar is never smaller than 760 × 660.
        auto *bar = find(QStringLiteral("menuBar"));
        QVERIFY(bar && bar->isVisible() && bar->height() > 0);
        // The menu bar's own height is added on top: a bar 30 high makes the least size 760 by
        // 690. That is why the bar's height was checked to be above zero first.
        QCOMPARE(m_window->minimumSize(), QSize(760, 660 + int(bar->height())));
        QCOMPARE(m_window->maximumSize().width() > 760, true);
        QCOMPARE(m_window->color(), Theme::ink());
        // It opens on the opening screen.
        QTRY_VERIFY(find(QStringLiteral("credentialsView")));
        // Made as small as the window allows, every corner is still ink.
        m_window->resize(m_window->minimumSize());
        // The window system may carry out a resize later, so the width is waited for. Only then is
        // the content's exact size worth comparing.
        QTRY_COMPARE(m_window->width(), 760);
        QTRY_COMPARE(find(QStringLiteral("contentView"))->size(), QSizeF(760, 660));
        const auto image = m_window->grabWindow();
        // The corners are worked out from the image's size, not the window's, since the two differ
        // on a scaled display. Each point lies one pixel in from the edges.
        for (const auto &corner : {QPoint(1, 1), QPoint(image.width() - 2, 1), QPoint(1, image.height() - 2),
                                   QPoint(image.width() - 2, image.height() - 2)})
            QCOMPARE(QColor(image.pixel(corner)), Theme::ink());
    }

    void theMenuShowsTheRolls()
    {
        const auto centre = QPoint(m_window->width() / 2, 30);
        QTest::mouseClick(m_window, Qt::RightButton, Qt::NoModifier, centre);
        auto *menu = m_window->findChild<QObject *>(QStringLiteral("windowMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        auto *item = find(QStringLiteral("viewRollsItem"));
        QVERIFY(item);
        QCOMPARE(item->property("text").toString(), QStringLiteral("View Mortuary Rolls"));
        auto *accessible = QAccessible::queryAccessibleInterface(item);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("View Mortuary Rolls"));
        click(item);
        QTRY_COMPARE(m_workspace.folders().size(), 1);
        // Only the end of the path is compared, because its beginning depends on the throwaway
        // home that main() sets up.
        QVERIFY(m_workspace.folders().first().endsWith(QStringLiteral("Cantorex/Mortuary Rolls")));
        QTRY_VERIFY(!menu->property("opened").toBool());
        // A left click does not open it.
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // A menu that must stay shut cannot be polled for, as the check would pass at once. This
        // gives a wrongly opened one time to appear.
        QTest::qWait(50);
        QVERIFY(!menu->property("opened").toBool());
    }

    // The File menu holds the rolls and Quit; Quit goes through the same guard as closing.
    void theFileMenu()
    {
        auto *bar = find(QStringLiteral("menuBar"));
        QVERIFY(bar);
        auto *file = m_window->findChild<QObject *>(QStringLiteral("fileMenu"));
        QVERIFY(file);
        QCOMPARE(file->property("title").toString(), QStringLiteral("&File"));
        // Alt+F opens it, like any desktop's File menu.
        QTest::keyClick(m_window, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(file->property("opened").toBool());
        auto *rolls = find(QStringLiteral("fileViewRollsItem"));
        auto *quit = find(QStringLiteral("fileQuitItem"));
        QVERIFY(rolls && quit);
        QCOMPARE(rolls->property("text").toString(), QStringLiteral("View Mortuary Rolls"));
        QCOMPARE(quit->property("text").toString(), QStringLiteral("Quit"));
        // Until it has been laid out, the item has no true centre to click. The grab that follows
        // renders a frame, so the menu's layout is settled before the position is worked out.
        QTRY_VERIFY(rolls->isVisible() && rolls->width() > 0);
        (void)m_window->grabWindow();
        click(rolls);
        QTRY_COMPARE(m_workspace.folders().size(), 1);
        QVERIFY(m_workspace.folders().first().endsWith(QStringLiteral("Cantorex/Mortuary Rolls")));
        QTRY_VERIFY(!file->property("opened").toBool());

        // During a run, Quit asks first; "CONTINUE THE PROCEEDINGS" leaves the run going.
        startPantomime(3);
        QMetaObject::invokeMethod(file, "open");
        QTRY_VERIFY(file->property("opened").toBool());
        QTRY_VERIFY(quit->isVisible() && quit->width() > 0);
        (void)m_window->grabWindow();
        click(quit);
        QTRY_VERIFY(alertOpen());
        QVERIFY(m_window->isVisible());
        click(find(QStringLiteral("continueButton")));
        QTRY_VERIFY(!alertOpen());
        QVERIFY(!engine().haltRequested());
        // The run's pauses are real time, so it gets ten seconds instead of the macro's usual
        // five.
        QTRY_COMPARE_WITH_TIMEOUT(engine().phaseName(), QStringLiteral("aftermath"), 10000);
        // Outside a run, Ctrl+Q closes the window at once.
        QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!m_window->isVisible());
        QVERIFY(!alertOpen());
        QCOMPARE(m_quits, 0);
    }

    // F10 opens the menu bar, the arrows go along it, and Return on a menu item triggers it: here
    // the File menu's rolls, then Help's About box, whose focused button Return closes.
    void f10OpensTheMenuBar()
    {
        // Qt only logs a binding loop as a warning. This makes such a warning fail the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
        auto *file = m_window->findChild<QObject *>(QStringLiteral("fileMenu"));
        auto *help = m_window->findChild<QObject *>(QStringLiteral("helpMenu"));
        QVERIFY(file && help);
        QCOMPARE(help->property("title").toString(), QStringLiteral("&Help"));
        QTest::keyClick(m_window, Qt::Key_F10);
        QTRY_VERIFY(file->property("opened").toBool());
        // No arrow key comes first: opening the menu by keyboard must already have its first entry
        // chosen, and that is the rolls.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(m_workspace.folders().size(), 1);
        QTRY_VERIFY(!file->property("opened").toBool());

        QTest::keyClick(m_window, Qt::Key_F10);
        QTRY_VERIFY(file->property("opened").toBool());
        QTest::keyClick(m_window, Qt::Key_Right);
        QTRY_VERIFY(help->property("opened").toBool());
        QTRY_VERIFY(!file->property("opened").toBool());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(!help->property("opened").toBool());
        auto *about = m_window->findChild<QObject *>(QStringLiteral("aboutBox"));
        QVERIFY(about);
        QTRY_VERIFY(about->property("opened").toBool());
        const auto texts = m_harness->texts();
        // The expected values come from the same sources the program uses, so a new version or
        // another court address needs no change here. Each must match a whole text on screen, not
        // a part of one.
        for (const auto &expected : {QStringLiteral("VERSION"), QStringLiteral(AXWRIGHT_VERSION), QStringLiteral("LICENCE"),
                                     AboutTexts::licence(), QStringLiteral("THE COURT"),
                                     WarrantOffice::courtBaseURL().toString(), QStringLiteral("THE ROLLS"),
                                     MortuaryRoll::folderURL()})
            QVERIFY2(texts.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + texts.join(u'|')));
        auto *close = find(QStringLiteral("aboutCloseButton"));
        QTRY_VERIFY(close && close->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(!about->property("opened").toBool());
        // Still the one folder from the first half: the Return in Help and the one on the close
        // button did not reach the rolls again.
        QCOMPARE(m_workspace.folders().size(), 1);
    }

    // With nothing on the desktop to show a folder, the window says where the rolls are kept.
    void theRollsFolderUnshownIsSaid()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
        m_workspace.opensFolders = false;
        m_workspace.revealsFiles = false;
        // The workspace is shared by all the tests, and a failed check returns early. The guard
        // puts both switches back on either way.
        const auto restore = qScopeGuard([this] {
            m_workspace.opensFolders = true;
            m_workspace.revealsFiles = true;
        });
        auto *file = m_window->findChild<QObject *>(QStringLiteral("fileMenu"));
        QMetaObject::invokeMethod(file, "open");
        QTRY_VERIFY(file->property("opened").toBool());
        auto *rolls = find(QStringLiteral("fileViewRollsItem"));
        QTRY_VERIFY(rolls->isVisible() && rolls->width() > 0);
        (void)m_window->grabWindow();
        click(rolls);
        // The order is part of the check: opening the folder is tried first, and revealing it only
        // after that has failed. Both happen within the click, so there is no wait.
        QCOMPARE(m_workspace.lines(), (QStringList{"openFolder " + MortuaryRoll::folderURL(),
                                                   "revealFile " + MortuaryRoll::folderURL()}));
        auto *notice = m_window->findChild<QObject *>(QStringLiteral("rollsFolderNotice"));
        QVERIFY(notice);
        QTRY_VERIFY(notice->property("opened").toBool());
        QCOMPARE(find(QStringLiteral("rollsFolderNoticeText"))->property("text").toString(),
                 QStringLiteral("Nothing on this desktop could show the folder. The rolls are kept in:"));
        QCOMPARE(find(QStringLiteral("rollsFolderNoticePath"))->property("text").toString(), MortuaryRoll::folderURL());
        QTRY_VERIFY(find(QStringLiteral("rollsFolderNoticeClose"))->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(!notice->property("opened").toBool());
        // Where something shows folders, nothing is said.
        m_workspace.opensFolders = true;
        // Revealing is still switched off here, so this shows that opening the folder is enough by
        // itself to keep the notice away.
        m_shell.viewRollsFolder();
        QVERIFY(!notice->property("opened").toBool());
    }

    // The desktop's "view-rolls" action does what File › View Mortuary Rolls does, and only while a
    // click could reach that menu: never under a modal box or the writ.
    void theDesktopsRollsActionOnlyWhereTheMenuIsInReach()
    {
        m_shell.askToViewRolls();
        QTRY_COMPARE(m_workspace.folders().size(), 1);
        QMetaObject::invokeMethod(m_window, "showAbout");
        auto *about = m_window->findChild<QObject *>(QStringLiteral("aboutBox"));
        QTRY_VERIFY(about && about->property("opened").toBool());
        m_shell.askToViewRolls();
        QCOMPARE(m_workspace.folders().size(), 1);
        QMetaObject::invokeMethod(about, "close");
        QTRY_VERIFY(!about->property("opened").toBool());
        engine().setPhase(Phase::roster());
        engine().setCeremonyShown(true);
        // Makes sure the writ is really up; otherwise the refusal checked next would prove
        // nothing.
        QVERIFY(engine().ceremonyShown());
        m_shell.askToViewRolls();
        QCOMPARE(m_workspace.folders().size(), 1);
        engine().setCeremonyShown(false);
        m_shell.askToViewRolls();
        // Two folders after four requests: the ones made under the About box and the writ were
        // dropped, not saved up for later.
        QTRY_COMPARE(m_workspace.folders().size(), 2);
    }

    // Return on the focused "CONTINUE THE PROCEEDINGS" is that button's, not the alert's default.
    void returnOnTheFocusedButtonOfTheAlert()
    {
        startPantomime(3);
        m_window->close();
        QTRY_VERIFY(alertOpen());
        auto *proceed = find(QStringLiteral("continueButton"));
        QVERIFY(proceed);
        // The focus is moved on purpose. Without this, Return would go to the alert's default and
        // halt the run, as returnAnswersTheAlert() shows.
        proceed->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(!alertOpen());
        QVERIFY(!engine().haltRequested());
        QTRY_COMPARE_WITH_TIMEOUT(engine().phaseName(), QStringLiteral("aftermath"), 10000);
        QCOMPARE(m_quits, 0);
    }

    void theMenuItemHasAPressAction()
    {
        QAccessible::setActive(true);
        QTest::mouseClick(m_window, Qt::RightButton, Qt::NoModifier, QPoint(m_window->width() / 2, 30));
        auto *menu = m_window->findChild<QObject *>(QStringLiteral("windowMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        auto *item = QAccessible::queryAccessibleInterface(find(QStringLiteral("viewRollsItem")));
        QVERIFY(item && item->actionInterface());
        QCOMPARE(item->role(), QAccessible::MenuItem);
        QVERIFY(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(m_workspace.folders().size(), 1);
        QTRY_VERIFY(!menu->property("opened").toBool());
        // Closed, the item is out of reach: pressing it again opens nothing.
        QTRY_VERIFY(QAccessible::queryAccessibleInterface(find(QStringLiteral("viewRollsItem")))->state().invisible);
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_workspace.folders().size(), 1);
    }

    // A screen reader's view of each screen and popup: nothing in the tree misleads it.
    void theTreeMisleadsInNothing_data()
    {
        QTest::addColumn<QString>("where");
        // The accessible name of the one popup that should be open; empty means that none should
        // be.
        QTest::addColumn<QString>("popup");
        QTest::addRow("the opening screen") << QStringLiteral("opening") << QString();
        QTest::addRow("a long roster, a row focused") << QStringLiteral("roster") << QString();
        QTest::addRow("pairing, the code field focused") << QStringLiteral("pairing") << QString();
        QTest::addRow("the File menu") << QStringLiteral("file") << QStringLiteral("File");
        QTest::addRow("the About box") << QStringLiteral("about") << QStringLiteral("About The Axwright");
        QTest::addRow("the aftermath, the verdict focused") << QStringLiteral("aftermath") << QString();
    }
    void theTreeMisleadsInNothing()
    {
        QFETCH(QString, where);
        QFETCH(QString, popup);
        QAccessible::setActive(true);
        QTRY_VERIFY(find(QStringLiteral("credentialsView")));
        if (where != QLatin1String("opening")) {
            QList<CondemnedTrack> tracks;
            QSet<QString> marks;
            for (int i = 1; i <= 60; ++i) {
                CondemnedTrack track;
                // The number as sixteen upper-case hex digits, padded with zeros: track 60 becomes
                // 000000000000003C. Each track thus has an identifier of its own for the marks.
                track.persistentID = QStringLiteral("%1").arg(i, 16, 16, QLatin1Char('0')).toUpper();
                track.name = QStringLiteral("Song %1").arg(i);
                track.artist = QStringLiteral("Artist");
                tracks << track;
                marks << track.persistentID;
            }
            engine().seedState(tracks, marks, std::nullopt, 0);
            engine().setPhase(Phase::roster());
            QTRY_VERIFY(find(QStringLiteral("rosterView")));
            // The list must have the focus before any of the branches below sends keys or clicks,
            // or they could land while the screen is still changing.
            QTRY_VERIFY(find(QStringLiteral("rosterList"))->hasActiveFocus());
        }
        if (where == QLatin1String("pairing")) {
            click(find(QStringLiteral("pairOffer")));
            QTRY_VERIFY(find(QStringLiteral("codeField")) && find(QStringLiteral("codeField"))->hasActiveFocus());
        } else if (where == QLatin1String("aftermath")) {
            engine().setPhase(Phase::aftermath(false));
            QTRY_VERIFY(find(QStringLiteral("verdict")) && find(QStringLiteral("verdict"))->hasActiveFocus());
        } else if (where == QLatin1String("file")) {
            QTest::keyClick(m_window, Qt::Key_F, Qt::AltModifier);
            QTRY_VERIFY(m_window->findChild<QObject *>(QStringLiteral("fileMenu"))->property("opened").toBool());
            QTRY_VERIFY(find(QStringLiteral("fileViewRollsItem"))->hasActiveFocus());
        } else if (where == QLatin1String("about")) {
            // Help › About, from the menu bar.
            QTest::keyClick(m_window, Qt::Key_F10);
            QTRY_VERIFY(m_window->findChild<QObject *>(QStringLiteral("fileMenu"))->property("opened").toBool());
            QTest::keyClick(m_window, Qt::Key_Right);
            QTRY_VERIFY(m_window->findChild<QObject *>(QStringLiteral("helpMenu"))->property("opened").toBool());
            QTest::keyClick(m_window, Qt::Key_Return);
            QTRY_VERIFY(find(QStringLiteral("aboutCloseButton")) && find(QStringLiteral("aboutCloseButton"))->hasActiveFocus());
        }
        QStringList named;
        for (auto *object : popups())
            named << object->text(QAccessible::Name);
        QCOMPARE(named, popup.isEmpty() ? QStringList() : QStringList{popup});
        QCOMPARE(treeFaults(), QStringList());
        // The one focused object is the item with the keyboard's focus.
        auto *focus = m_window->activeFocusItem();
        QVERIFY(focus);
        int focused = 0;
        for (auto *object : reachable())
            focused += object->state().focused ? 1 : 0;
        // Stricter than treeFaults(), which lets a tree without any focus pass and leaves out
        // invisible objects. Here exactly one object must be focused, hidden ones included.
        QCOMPARE(focused, 1);
    }

    void theCeremonySheetIsANamedDialog()
    {
        QAccessible::setActive(true);
        CondemnedTrack track;
        track.persistentID = QStringLiteral("00000000000000A1");
        track.name = QStringLiteral("Song");
        track.artist = QStringLiteral("Artist");
        engine().seedState({track}, {track.persistentID}, std::nullopt, 0);
        engine().setPhase(Phase::roster());
        QTRY_VERIFY(find(QStringLiteral("rosterView")));
        engine().setCeremonyShown(true);
        QTRY_VERIFY(find(QStringLiteral("ceremonySheet")));
        // One dialog, named, modal, holding the writ's field; the tree misleads in nothing.
        QTRY_VERIFY(find(QStringLiteral("signatureField"))->hasActiveFocus());
        const auto dialogs = popups();
        QCOMPARE(dialogs.size(), 1);
        auto *dialog = dialogs.first();
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QCOMPARE(dialog->text(QAccessible::Name), QStringLiteral("Writ of execution"));
        // The dialog must not claim the focus itself. Its field has it, and two focused objects
        // would be a fault in the tree.
        QVERIFY(!dialog->state().invisible && dialog->state().modal && !dialog->state().focused);
        QCOMPARE(dialog->parent()->object(), m_window);
        auto *field = QAccessible::queryAccessibleInterface(find(QStringLiteral("signatureField")));
        QVERIFY(field->state().focused);
        QCOMPARE(field->parent()->object(), dialog->object());
        QCOMPARE(treeFaults(), QStringList());

        // Behind the open sheet the roster's buttons are out of a pointer's reach, and so of a press action.
        auto *reread = QAccessible::queryAccessibleInterface(find(QStringLiteral("rereadButton")));
        QVERIFY(reread);
        reread->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(engine().phaseName(), QStringLiteral("roster"));
        QVERIFY(engine().ceremonyShown());
    }

    void theQuitAlertIsANamedDialog()
    {
        QAccessible::setActive(true);
        startPantomime(3);
        m_window->close();
        QTRY_VERIFY(alertOpen());
        // Read once: one dialog, named.
        const auto dialogs = popups();
        QCOMPARE(dialogs.size(), 1);
        auto *dialog = dialogs.first();
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QCOMPARE(dialog->text(QAccessible::Name), QStringLiteral("A warrant is in progress"));
        QVERIFY(dialog->state().modal);
        QCOMPARE(treeFaults(), QStringList());

        // While it asks, the roster's HALT behind it takes no press action.
        auto *halt = QAccessible::queryAccessibleInterface(find(QStringLiteral("haltButton")));
        // The button is still on show behind the alert, so the press has to be refused because the
        // alert blocks it, not because the button is hidden.
        QVERIFY(halt && !halt->state().invisible);
        halt->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!engine().haltRequested());
        // Its own buttons take it.
        QAccessible::queryAccessibleInterface(find(QStringLiteral("continueButton")))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!alertOpen());
        QTRY_COMPARE_WITH_TIMEOUT(engine().phaseName(), QStringLiteral("aftermath"), 10000);
        QCOMPARE(m_quits, 0);
    }

    void closingOutsideARunQuitsAtOnce_data()
    {
        // The executing phase is left out of the rows, since closing then brings up the alert
        // instead.
        QTest::addColumn<Phase>("phase");
        QTest::addRow("credentials") << Phase::credentials();
        QTest::addRow("roster") << Phase::roster();
        QTest::addRow("aftermath") << Phase::aftermath(true);
        QTest::addRow("loading") << Phase::loading();
    }

    void closingOutsideARunQuitsAtOnce()
    {
        QFETCH(Phase, phase);
        engine().setPhase(phase);
        m_window->close();
        QTRY_VERIFY(!m_window->isVisible());
        QVERIFY(!alertOpen());
        QVERIFY(!engine().haltRequested());
    }

    void continuingTheProceedings()
    {
        startPantomime(4);
        m_window->close();
        QTRY_VERIFY(alertOpen());
        QVERIFY(m_window->isVisible());
        QVERIFY(m_window->findChild<QQuickItem *>(QStringLiteral("quitAlertTitle")));
        QCOMPARE(find(QStringLiteral("quitAlertTitle"))->property("text").toString(),
                 QStringLiteral("A WARRANT IS IN PROGRESS"));
        QCOMPARE(find(QStringLiteral("quitAlertText"))->property("text").toString(),
                 QStringLiteral("The current strike will be completed, then the proceedings halt. The rest remain "
                                "condemned."));
        auto *halt = find(QStringLiteral("haltAndQuitButton"));
        auto *carryOn = find(QStringLiteral("continueButton"));
        QCOMPARE(halt->property("title").toString(), QStringLiteral("HALT AND QUIT"));
        QCOMPARE(carryOn->property("title").toString(), QStringLiteral("CONTINUE THE PROCEEDINGS"));
        QCOMPARE(QAccessible::queryAccessibleInterface(carryOn)->role(), QAccessible::Button);

        click(carryOn);
        QTRY_VERIFY(!alertOpen());
        QVERIFY(m_window->isVisible());
        QVERIFY(!engine().haltRequested());
        // The run goes on to its end, untouched, and nothing quits.
        QTRY_COMPARE_WITH_TIMEOUT(engine().phaseName(), QStringLiteral("aftermath"), 10000);
        // The flag tells how the run came to its end: false after a full run as here, true after a
        // halt as in haltingAndQuitting().
        QVERIFY(!engine().phaseFlag());
        QCOMPARE(engine().struckCount(), 4);
        QCOMPARE(m_quits, 0);
    }

    void haltingAndQuitting()
    {
        startPantomime(5);
        m_window->close();
        QTRY_VERIFY(alertOpen());
        click(find(QStringLiteral("haltAndQuitButton")));
        // Checked without waiting: the click itself must request the halt, while the quit comes
        // only once the run has stopped.
        QVERIFY(engine().haltRequested());
        QTRY_VERIFY(!alertOpen());
        // The window stays until the run has halted; then the engine lets the quit proceed.
        QCOMPARE(m_quits, 0);
        QVERIFY(m_window->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 10000);
        QCOMPARE(engine().phaseName(), QStringLiteral("aftermath"));
        QVERIFY(engine().phaseFlag());
        QVERIFY(engine().struckCount() < 5);
        // Every subject is either struck or unheard: with 2 of the 5 struck, 3 remain.
        QCOMPARE(engine().unheardCount(), 5 - engine().struckCount());
    }

    void returnAnswersTheAlert()
    {
        startPantomime(5);
        m_window->close();
        QTRY_VERIFY(alertOpen());
        QTest::keyClick(m_window, Qt::Key_Return);
        QVERIFY(engine().haltRequested());
        QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 10000);
    }

    void escapeContinues()
    {
        startPantomime(3);
        m_window->close();
        QTRY_VERIFY(alertOpen());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!alertOpen());
        QVERIFY(!engine().haltRequested());
        QTRY_COMPARE_WITH_TIMEOUT(engine().phaseName(), QStringLiteral("aftermath"), 10000);
        QCOMPARE(m_quits, 0);
    }

    void theRunEndsWhileTheAlertIsOpen()
    {
        // A single subject, so the run is over soon while the alert still waits for an answer.
        startPantomime(1);
        m_window->close();
        QTRY_VERIFY(alertOpen());
        QTRY_COMPARE_WITH_TIMEOUT(engine().phaseName(), QStringLiteral("aftermath"), 10000);
        // The end of the run does not shut the alert by itself; the question still needs its
        // answer.
        QVERIFY(alertOpen());
        click(find(QStringLiteral("haltAndQuitButton")));
        // Nothing is left to halt: the quit goes ahead at once.
        QCOMPARE(m_quits, 1);
        QVERIFY(!engine().haltRequested());
        QVERIFY(!engine().phaseFlag());
    }

    void aQuitFromElsewhereIsGuardedToo()
    {
        startPantomime(3);
        // What QCoreApplication::quit() sends once the event loop runs (a logout, a quit from the desktop).
        QEvent quit(QEvent::Quit);
        // Sent, not posted, so it is delivered within this call and needs no running event loop.
        QCoreApplication::sendEvent(qApp, &quit);
        QTRY_VERIFY(alertOpen());
        QVERIFY(m_window->isVisible());
        click(find(QStringLiteral("continueButton")));
        QTRY_COMPARE_WITH_TIMEOUT(engine().phaseName(), QStringLiteral("aftermath"), 10000);
        QCOMPARE(m_quits, 0);
    }
};

int main(int argc, char *argv[])
{
    // A throwaway home, before the application object; nothing in these tests may reach a real court.
    TestHome home;
    TestHome::closeCourt();
    QGuiApplication app(argc, argv);
    // Qt derives settings and data paths from these names, so they are set before the fixture and
    // its shell are made. The test's own application name keeps those paths apart from the
    // program's.
    QGuiApplication::setOrganizationName(QStringLiteral("Cantorex"));
    QGuiApplication::setApplicationName(QStringLiteral("AxwrightShellTest"));
    // The style has to be chosen before any QML that uses the controls is loaded. Fixing it keeps
    // the desktop's own style from changing what the tests see.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Made after the application object, which its shell and windows need, and so destroyed before
    // the application and the throwaway home.
    ShellTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell.moc"
