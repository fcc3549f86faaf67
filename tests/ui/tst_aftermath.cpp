/*
 * Checks what the aftermath view shows for a given run and what its buttons do to the engine
 * behind it. init() builds a fresh store, office, engine and harness, each handed raw pointers to
 * those before it, and cleanup() takes them down in reverse. A case calls seedAftermath() to put
 * the engine in the wanted state, then loadView() to build the view, and then reads items by
 * objectName or clicks them. The halted value goes to both calls and must agree. The demonstration
 * flag and the files in the test home outlive a single case, so init() resets the flag and removes
 * old rolls.
 */
#include "support/WindowHarness.h"

#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "demo/DemoFlag.h"
#include "engine/ExecutionEngine.h"
#include "Theme.h"
#include "music/standin/MusicLibrary.h"
#include "support/RecordingWorkspace.h"
#include "support/StandInHosts.h"
#include "support/TestHome.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <algorithm>

// The aftermath screen on a real engine after a run: the stamp, the verdict, the tally, the stayed
// subjects and the buttons on, in and out of a demonstration.
class AftermathTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around every test function and again for each row of its
    // data table, so each row gets its own engine and harness.
    void init();
    void cleanup();

    void haltedWithNothingStayed();
    void carriedOutWithTwoStayed();
    void unheardPartOnlyWhenSomeWentUnheard_data();
    void unheardPartOnlyWhenSomeWentUnheard();
    void demonstrationOffersOnlyAdjournAndTheWayOut();
    void buttonsCallTheEngine();
    void manyStayedBuildOnlyTheLinesInView_data();
    void manyStayedBuildOnlyTheLinesInView();
    // A button that could open nothing is not shown.
    void noLibraryNoOpenMusic();
    void stampIsFramedAndTilted();
    void accessibility();

private:
    // One subject of a seeded run. The cases fill it by position with braces, so the order of the
    // fields matters.
    struct Row
    {
        QString name;
        QString artist;
        bool marked = true;
        // Left as {} where a case wants no verdict of its own for the subject.
        CondemnedTrack::StrikeState state;
    };
    // Puts the engine in the aftermath of a run over these rows. With `unheard` true the run is
    // a real seal without a bridge, so every marked subject goes unheard and a roll exists.
    void seedAftermath(const QList<Row> &rows, bool halted, bool unheard = false);
    [[nodiscard]] QString libraryPath() const;
    QQuickItem *loadView(bool halted);
    [[nodiscard]] QQuickItem *item(const char *name) const { return m_harness->find(QLatin1String(name)); }
    // False for a missing item as well as for a hidden one. A misspelled name therefore passes a
    // negated check, so use there only names that another case proves visible.
    [[nodiscard]] bool shows(const char *name) const
    {
        auto *found = item(name);
        return found && found->isVisible();
    }
    // The visible buttons of the row, left to right, and which of them are primary.
    [[nodiscard]] QStringList rowTitles() const;
    // Searches all the fills the harness finds, not only those inside buttonRow.
    [[nodiscard]] QStringList primaryTitles() const;
    [[nodiscard]] QStringList stayedLines() const;
    void saveShot(const QString &name) const;

    TestHome m_home;
    // Declared in order of dependence: members are destroyed last to first, so the harness would
    // go before the engine, the engine before the office and the office before the store, just as
    // cleanup() does it.
    std::unique_ptr<TokenStore> m_store;
    std::unique_ptr<WarrantOffice> m_office;
    std::unique_ptr<ExecutionEngine> m_engine;
    std::unique_ptr<WindowHarness> m_harness;
    // Not owned here; it is what the harness returned from its last load.
    QQuickItem *m_view = nullptr;
};

static const QString proseOutside = QStringLiteral(
    "The library is lighter. Music will carry the decree to every device shortly. The names of the struck endure "
    "only in the Roll.");
static const QString proseDemonstration = QStringLiteral(
    "A demonstration only. Every subject here was invented, and the library on this Mac stands exactly as it stood.");

void AftermathTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    TestHome::closeCourt();
    m_home.useLibrary(QStringLiteral("no-library.sqlite"));
}

void AftermathTest::init()
{
    // The flag is static and belongs to no object rebuilt below. It is cleared here and again in
    // cleanup(), which still runs when a failed check leaves a case early.
    AxwrightDemo::setActive(false);
    // Rolls are named to the second; each case starts with none.
    QDir(m_home.path() + QStringLiteral("/Documents/Cantorex")).removeRecursively();
    m_store = std::make_unique<TokenStore>(QStringLiteral("AxwrightAftermathTest"), QStringLiteral("court-token"),
                                           TokenStore::Places::FileOnly);
    m_office = std::make_unique<WarrantOffice>(m_store.get());
    m_engine = std::make_unique<ExecutionEngine>();
    m_engine->setOffice(m_office.get());
    // The seal in seedAftermath() relies on the engine having no host at that point.
    m_engine->setHost(nullptr);
    m_harness = std::make_unique<WindowHarness>(m_engine.get(), m_office.get(), nullptr);
}

void AftermathTest::cleanup()
{
    // The harness goes first because it was given raw pointers to the engine and the office. The
    // engine in turn was given the office, and the office the store.
    m_harness.reset();
    m_view = nullptr;
    m_engine.reset();
    m_office.reset();
    m_store.reset();
    AxwrightDemo::setActive(false);
}

void AftermathTest::seedAftermath(const QList<Row> &rows, bool halted, bool unheard)
{
    QList<CondemnedTrack> roster;
    QSet<QString> marked;
    for (int i = 0; i < rows.size(); ++i) {
        CondemnedTrack track;
        // The ID comes from the row's index, as 16 upper-case hex digits padded with zeros: row 0
        // is 000000000000B000 and row 10 is 000000000000B00A. Rows with equal names and artists
        // thus remain distinct.
        track.persistentID = QStringLiteral("%1").arg(0xB000 + i, 16, 16, QLatin1Char('0')).toUpper();
        track.name = rows[i].name;
        track.artist = rows[i].artist;
        roster << track;
        if (rows[i].marked)
            marked << track.persistentID;
    }
    m_engine->seedState(roster, marked, std::nullopt, 0);
    m_engine->setPhase(Phase::roster());
    if (unheard) {
        m_engine->setCeremonyShown(true);
        m_engine->sealCompleted();
        // Checked before the phase, so that a roll which could not be written reports its own
        // error text.
        QVERIFY2(!m_engine->hasRollError(), qPrintable(m_engine->rollErrorText()));
        // Without a host the run is over by the time sealCompleted() returns, so no waiting is
        // needed, and it ends as halted.
        QCOMPARE(m_engine->phase(), Phase::aftermath(true));
    }
    // Set after the seal, and for unmarked rows too. The sealed cases pass {} here, and the tally
    // still counts their unheard subjects afterwards.
    for (int i = 0; i < rows.size(); ++i)
        m_engine->setStrikeState(rows[i].state, roster[i].persistentID);
    // Puts in the halted value the case asked for; the seal by itself leaves true.
    m_engine->setPhase(Phase::aftermath(halted));
    // The stand-in's library, for "OPEN MUSIC" to show; the run above needed none.
    QVERIFY(MusicLibrary::create(libraryPath()) || QFileInfo::exists(libraryPath()));
    // Must stay last: with a host in place sooner, the seal would not be the hostless one that
    // leaves the marked subjects unheard. A case that wants no host has to clear it after this
    // call.
    m_engine->setHost(standInHost(libraryPath()));
}

// The one path used to create the library, to set up the host and to check what "OPEN MUSIC"
// reveals. The file stays in the test home from one case to the next.
QString AftermathTest::libraryPath() const
{
    return m_home.path() + QStringLiteral("/Library.sqlite");
}

QQuickItem *AftermathTest::loadView(bool halted)
{
    // The view takes halted as an initial property, separate from the engine's phase, so it is
    // already set when the view's bindings first run.
    m_view = m_harness->load(QStringLiteral("AftermathView"), {{QStringLiteral("halted"), halted}});
    return m_view;
}

QStringList AftermathTest::rowTitles() const
{
    // A missing row gives an empty list, so the caller's comparison fails with a readable message
    // instead of a null access.
    auto *row = item("buttonRow");
    if (!row)
        return {};
    // Hidden buttons are still children of the row, and the order of children need not be the
    // order on screen. Hence the filter on visibility and the sort by x.
    auto buttons = row->childItems();
    buttons.erase(std::remove_if(buttons.begin(), buttons.end(), [](QQuickItem *b) { return !b->isVisible(); }),
                  buttons.end());
    std::sort(buttons.begin(), buttons.end(), [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
    QStringList titles;
    for (auto *button : buttons)
        titles << button->property("title").toString();
    return titles;
}

QStringList AftermathTest::primaryTitles() const
{
    QStringList titles;
    // The kind decides the look; read the fill actually drawn.
    for (auto *fill : m_harness->items([](QQuickItem *i) { return i->objectName() == QLatin1String("buttonFill"); })) {
        // The fill has no title of its own; the button around it does.
        if (fill->property("color").value<QColor>() == Theme::blood())
            titles << fill->parentItem()->property("title").toString();
    }
    return titles;
}

QStringList AftermathTest::stayedLines() const
{
    // Counts only the lines that exist as items. A long list builds just part of its lines, so its
    // full length has to be read from the list's count.
    QStringList lines;
    for (auto *line : m_harness->items([](QQuickItem *i) { return i->objectName() == QLatin1String("stayedLine"); }))
        lines << line->property("text").toString();
    return lines;
}

void AftermathTest::saveShot(const QString &name) const
{
    // Does nothing unless the variable names a folder, and a failed save does not fail the case.
    const auto dir = qEnvironmentVariable("AXWRIGHT_SHOT_DIR");
    if (!dir.isEmpty())
        m_harness->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void AftermathTest::haltedWithNothingStayed()
{
    using S = CondemnedTrack::StrikeState;
    seedAftermath({{"One", "A", true, S::struck()},
                   {"Two", "B", true, S::alreadyGone()},
                   {"Three", "C", true, S::pending()},
                   {"Four", "D", false, S::pending()}},
                  true);
    QVERIFY(loadView(true));
    // The screen fills whatever holds it.
    QCOMPARE(m_view->size(), QSizeF(m_harness->window()->size()));

    QCOMPARE(item("stampWord")->property("text").toString(), QStringLiteral("HALTED"));
    QCOMPARE(item("verdict")->property("text").toString(), QStringLiteral("THE AXE RESTS"));
    // One is struck and Two was already gone, which together make 2 struck. Four was not marked
    // and is the 1 reprieved. Three was marked but is still pending, and appears in no count.
    QCOMPARE(item("tally")->property("text").toString(), QStringLiteral("2 STRUCK · 0 STAYED · 1 REPRIEVED"));
    QCOMPARE(item("prose")->property("text").toString(), proseOutside);
    QVERIFY(!shows("stayedBlock"));
    QVERIFY(!m_harness->findText(QStringLiteral("SENTENCES STAYED")));
    QCOMPARE(rowTitles(), (QStringList{"VIEW THE MORTUARY ROLL", "OPEN MUSIC", "ADJOURN"}));
    // With nothing stayed there is no retry button, and "ADJOURN" takes the primary look.
    QCOMPARE(primaryTitles(), QStringList{"ADJOURN"});
    QVERIFY(!shows("leaveDemonstration"));
    saveShot(QStringLiteral("aftermath-halted"));
}

void AftermathTest::carriedOutWithTwoStayed()
{
    using S = CondemnedTrack::StrikeState;
    seedAftermath({{"One", "A", true, S::struck()},
                   {"Dirge", "The Mourners", true, S::failed("THE SUBJECT COULD NOT BE VERIFIED")},
                   {"Two", "B", true, S::alreadyGone()},
                   {"Untitled", "", true, S::failed("MUSIC REFUSED THE ORDER")},
                   {"Five", "E", false, S::pending()}},
                  false);
    QVERIFY(loadView(false));

    QCOMPARE(item("stampWord")->property("text").toString(), QStringLiteral("CARRIED OUT"));
    QCOMPARE(item("verdict")->property("text").toString(), QStringLiteral("IT IS DONE"));
    // One and Two make the 2 struck, the two failed subjects the 2 stayed, and the unmarked Five
    // the 1 reprieved.
    QCOMPARE(item("tally")->property("text").toString(), QStringLiteral("2 STRUCK · 2 STAYED · 1 REPRIEVED"));
    QVERIFY(shows("stayedBlock"));
    QVERIFY(m_harness->findText(QStringLiteral("SENTENCES STAYED")));
    // In roster order, each with why it was stayed; a missing artist leaves the separator before the reason.
    QCOMPARE(stayedLines(), (QStringList{QString::fromUtf8("Dirge · The Mourners — THE SUBJECT COULD NOT BE VERIFIED"),
                                         QString::fromUtf8("Untitled ·  — MUSIC REFUSED THE ORDER")}));
    QVERIFY(m_harness->findText(QStringLiteral("The stayed remain on the Block. A new writ may be drawn.")));
    QCOMPARE(rowTitles(), (QStringList{"VIEW THE MORTUARY ROLL", "RETRY THE STAYED", "OPEN MUSIC", "ADJOURN"}));
    // Only one button is primary at a time: once a retry is offered, "ADJOURN" gives up the look.
    QCOMPARE(primaryTitles(), QStringList{"RETRY THE STAYED"});

    // The stayed block stands 6 points further from the prose than the column's 16.
    auto *prose = item("prose");
    auto *heading = m_harness->findText(QStringLiteral("SENTENCES STAYED"));
    // From the bottom of the prose to the top of the heading, both in scene coordinates so that
    // their parents do not matter: 16 + 6 = 22.
    const qreal gap = heading->mapToScene(QPointF()).y() - prose->mapToScene(QPointF(0, prose->height())).y();
    QCOMPARE(gap, 22.0);
    // The buttons stand 14 points apart.
    auto *retry = item("retryTheStayed");
    auto *music = item("openMusic");
    QCOMPARE(music->x() - (retry->x() + retry->width()), 14.0);
    saveShot(QStringLiteral("aftermath-carried-out"));

    // Retrying the stayed leaves the aftermath with the sheet open for exactly those two.
    m_harness->click(retry);
    QCOMPARE(m_engine->phase(), Phase::roster());
    QVERIFY(m_engine->ceremonyShown());
    // Four were marked before the click; the struck one and the one already gone have dropped out.
    QCOMPARE(m_engine->marked().size(), 2);
}

void AftermathTest::unheardPartOnlyWhenSomeWentUnheard_data()
{
    QTest::addColumn<int>("marked");
    QTest::addColumn<bool>("sealed");
    QTest::addColumn<QString>("tally");
    // This row and the next differ only in the seal. The same marked, pending subject is left out
    // of the tally without it and counted as unheard with it.
    QTest::addRow("none unheard") << 1 << false << "0 STRUCK · 0 STAYED · 1 REPRIEVED";
    QTest::addRow("one unheard") << 1 << true << "0 STRUCK · 0 STAYED · 1 REPRIEVED · 1 UNHEARD";
    QTest::addRow("two unheard") << 2 << true << "0 STRUCK · 0 STAYED · 1 REPRIEVED · 2 UNHEARD";
}

void AftermathTest::unheardPartOnlyWhenSomeWentUnheard()
{
    QFETCH(int, marked);
    QFETCH(bool, sealed);
    QFETCH(QString, tally);
    QList<Row> rows;
    for (int i = 0; i < marked; ++i)
        rows << Row{QStringLiteral("Marked %1").arg(i), QStringLiteral("M"), true, {}};
    // The one unmarked subject, which gives the constant "1 REPRIEVED" in all three rows.
    rows << Row{QStringLiteral("Left standing"), QStringLiteral("L"), false, {}};
    seedAftermath(rows, true, sealed);
    QVERIFY(loadView(true));
    QCOMPARE(item("tally")->property("text").toString(), tally);
}

void AftermathTest::demonstrationOffersOnlyAdjournAndTheWayOut()
{
    using S = CondemnedTrack::StrikeState;
    seedAftermath({{"Invented", "Nobody", true, S::struck()},
                   {"Imagined", "No One", true, S::failed("MUSIC REFUSED THE ORDER")}},
                  false);
    AxwrightDemo::setActive(true);
    // The flag was set directly and not through the bridge, so the bridge is told by hand before
    // the view is built.
    m_harness->demo()->notifyActiveChanged();
    QVERIFY(loadView(false));

    QCOMPARE(item("prose")->property("text").toString(), proseDemonstration);
    QVERIFY(shows("stayedBlock"));
    QCOMPARE(stayedLines(), QStringList{QString::fromUtf8("Imagined · No One — MUSIC REFUSED THE ORDER")});
    // Outside a demonstration a run with a stayed subject and a library also offers the roll, the
    // retry and the music.
    QCOMPARE(rowTitles(), QStringList{"ADJOURN"});
    QVERIFY(shows("leaveDemonstration"));
    // Last, below the row.
    auto *leave = item("leaveDemonstration");
    auto *row = item("buttonRow");
    QVERIFY(leave->mapToScene(QPointF()).y() > row->mapToScene(QPointF(0, row->height())).y());
    saveShot(QStringLiteral("aftermath-demonstration"));

    m_harness->click(leave);
    // This way out ends the demonstration itself and leads to the credentials, not back to the
    // roster.
    QVERIFY(!AxwrightDemo::isActive());
    QCOMPARE(m_engine->phase(), Phase::credentials());
}

void AftermathTest::manyStayedBuildOnlyTheLinesInView_data()
{
    QTest::addColumn<int>("stayed");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("most"); // the lines in view and the list's small cache around them
    QTest::addRow("three: every line") << 3 << 3 << 3;
    QTest::addRow("a dozen: every line") << 12 << 12 << 12;
    // Twelve lines fill the view. The upper bound of 60 leaves room for the cache yet is far below
    // 2000, so building every line would fail.
    QTest::addRow("two thousand: about a dozen") << 2000 << 12 << 60;
}

void AftermathTest::manyStayedBuildOnlyTheLinesInView()
{
    QFETCH(int, stayed);
    QFETCH(int, least);
    QFETCH(int, most);
    using S = CondemnedTrack::StrikeState;
    QList<Row> rows;
    for (int i = 0; i < stayed; ++i)
        rows.append({QStringLiteral("Stayed %1").arg(i), QStringLiteral("Artist"), true, S::failed("MUSIC REFUSED THE ORDER")});
    seedAftermath(rows, false);
    QVERIFY(loadView(false));
    // Polls with the event loop running, which lets the list settle before its lines are counted.
    QTRY_VERIFY(shows("stayedBlock"));

    const auto lines = stayedLines();
    QVERIFY2(lines.size() >= least && lines.size() <= most, qPrintable(QString::number(lines.size())));
    // The smallest lower bound is 3, so the check above also guarantees that first() has an
    // element.
    QCOMPARE(lines.first(), QString::fromUtf8("Stayed 0 · Artist — MUSIC REFUSED THE ORDER"));
    // The list still knows all the stayed, however few lines it has built.
    QCOMPARE(item("stayedList")->property("count").toInt(), stayed);
    // However many were stayed, the ways on stay within the window.
    auto *row = item("buttonRow");
    const auto bottom = row->mapToScene(QPointF(0, row->height())).y();
    QVERIFY2(bottom <= m_view->window()->height(), qPrintable(QString::number(bottom)));
}

void AftermathTest::buttonsCallTheEngine()
{
    // Created before the first click and alive to the end of the case, so it catches what the
    // buttons ask of the workspace.
    RecordingWorkspace workspace;
    // A real seal without a bridge, so this run has its roll.
    seedAftermath({{"One", "A", true, {}}, {"Two", "B", true, {}}}, true, true);
    // The roll is dereferenced below, so it has to be there first.
    QVERIFY(m_engine->roll().has_value());
    QVERIFY(loadView(true));

    m_harness->click(item("viewRoll"));
    // One click both reveals and opens the roll. Comparing whole lists also proves that each was
    // asked for exactly once.
    QCOMPARE(workspace.arguments(QStringLiteral("revealFile")), QStringList{m_engine->roll()->fileURL()});
    QCOMPARE(workspace.arguments(QStringLiteral("openFile")), QStringList{m_engine->roll()->fileURL()});
    // Emptied so that the next comparison, which takes the full log, sees only what "OPEN MUSIC"
    // did.
    workspace.clear();
    // The library itself, in the file manager.
    m_harness->click(item("openMusic"));
    QCOMPARE(workspace.lines(), QStringList{QStringLiteral("revealFile ") + libraryPath()});
    QCOMPARE(m_engine->phaseName(), QStringLiteral("aftermath"));

    // "ADJOURN" reads the Block afresh; with no Music to be had, that ends on the consent screen.
    m_harness->click(item("adjourn"));
    // Comes last because it leaves the aftermath. Only the leaving is checked, not which screen
    // follows.
    QVERIFY(m_engine->phaseName() != QStringLiteral("aftermath"));
}

void AftermathTest::noLibraryNoOpenMusic()
{
    seedAftermath({{"One", "A", true, CondemnedTrack::StrikeState::struck()}}, false);
    // After the seeding, which ends by setting a host with a library.
    m_engine->setHost(nullptr);
    QVERIFY(loadView(false));
    QCOMPARE(rowTitles(), (QStringList{"VIEW THE MORTUARY ROLL", "ADJOURN"}));
}

void AftermathTest::stampIsFramedAndTilted()
{
    seedAftermath({{"One", "A", true, CondemnedTrack::StrikeState::struck()}}, false);
    QVERIFY(loadView(false));
    auto *stamp = item("stamp");
    auto *word = item("stampWord");
    auto *frame = item("stampFrame");
    QCOMPARE(stamp->rotation(), -2.0);
    QCOMPARE(stamp->transformOrigin(), QQuickItem::Center);
    // The padding is 22 on each side and 8 above and below. A word of 200 by 30 would give a stamp
    // of 244 by 46 with the word at (22, 8). Rotation does not change an item's own width and
    // height.
    QCOMPARE(stamp->width(), word->implicitWidth() + 44);
    QCOMPARE(stamp->height(), word->implicitHeight() + 16);
    QCOMPARE(word->position(), QPointF(22, 8));
    // A rectangle's border is a grouped property, an object with its own width and color, so it is
    // read in two steps.
    auto *border = frame->property("border").value<QObject *>();
    QCOMPARE(border->property("width").toReal(), 3.0);
    QCOMPARE(border->property("color").value<QColor>(), Theme::blood());
    QCOMPARE(word->property("color").value<QColor>(), Theme::blood());
    // The stroke is centred on the edge of the padded text.
    QCOMPARE(frame->width(), stamp->width() + 3);
    // A rectangle draws its border inward from its edge. Growing the frame by the full 3 puts 1.5
    // on each side of the stamp's edge: a stamp of 244 by 46 has a frame of 247 by 49.
    QCOMPARE(frame->height(), stamp->height() + 3);
}

void AftermathTest::accessibility()
{
    // Switched on before loading, so the view is built with accessibility active.
    QAccessible::setActive(true);
    using S = CondemnedTrack::StrikeState;
    seedAftermath({{"One", "A", true, S::struck()}, {"Two", "", true, S::failed("MUSIC REFUSED THE ORDER")}}, false);
    QVERIFY(loadView(false));

    auto *retry = QAccessible::queryAccessibleInterface(item("retryTheStayed"));
    QVERIFY(retry);
    QCOMPARE(retry->role(), QAccessible::Button);
    QCOMPARE(retry->text(QAccessible::Name), QStringLiteral("RETRY THE STAYED"));
    auto *tally = QAccessible::queryAccessibleInterface(item("tally"));
    QVERIFY(tally);
    // With no unmarked subject the tally still says "0 REPRIEVED", whereas the unheard part is
    // left out when there are none.
    QCOMPARE(tally->text(QAccessible::Name), QStringLiteral("1 STRUCK · 1 STAYED · 0 REPRIEVED"));
    auto *stamp = QAccessible::queryAccessibleInterface(item("stampWord"));
    QCOMPARE(stamp->text(QAccessible::Name), QStringLiteral("CARRIED OUT"));
    auto *line = QAccessible::queryAccessibleInterface(m_harness->findText(QString::fromUtf8("Two ·  — MUSIC REFUSED THE ORDER")));
    QVERIFY(line);
    QCOMPARE(line->text(QAccessible::Name), QString::fromUtf8("Two ·  — MUSIC REFUSED THE ORDER"));

    // The press action does what a click does.
    QVERIFY(retry->actionInterface());
    retry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_engine->phase(), Phase::roster());
    QVERIFY(m_engine->ceremonyShown());
}

// The moc include after this is needed because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(AftermathTest)
#include "tst_aftermath.moc"
