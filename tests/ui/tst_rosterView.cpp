/*
 * Drives the roster screen as a user would and checks what it shows, what it says to assistive
 * technology and what it asks of the engine. A test seeds a fresh ExecutionEngine with invented
 * tracks, marks and a phase, then loads RosterView through open(), which needs the engine and
 * office that init() has built. Items are found by objectName, rows by their zero-based index.
 * Input goes in as clicks and keys. Engine state is often compared straight after it, while the
 * view is mostly polled with the QTRY macros, because bindings and layout may settle in a later
 * event loop pass.
 */
#include "support/WindowHarness.h"

#include "Herald.h"
#include "RosterTexts.h"
#include "Theme.h"
#include "court/WarrantOffice.h"
#include "demo/DemoFlag.h"
#include "engine/ExecutionEngine.h"
#include "engine/RosterModel.h"
#include "support/MemoryTokenStore.h"
#include "support/RecordingWorkspace.h"
#include "support/TestHome.h"
#include "update/UpdateCheck.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using StrikeState = CondemnedTrack::StrikeState;

namespace {

// Builds a subject that is in the library. Texts and ID all derive from n, so present(7) is
// "Subject 7" by "Artist 7", and two different numbers never share an ID.
CondemnedTrack present(int n)
{
    CondemnedTrack track;
    // Padded with zeros to six digits: 7 gives PID000007, and 100000, the highest number used
    // here, still fits as PID100000.
    track.persistentID = QStringLiteral("PID%1").arg(n, 6, 10, QLatin1Char('0'));
    track.name = QStringLiteral("Subject %1").arg(n);
    track.artist = QStringLiteral("Artist %1").arg(n);
    track.album = QStringLiteral("Album %1").arg(n);
    track.year = 1990;
    track.time = QStringLiteral("3:41");
    return track;
}

// Builds a subject named by a warrant but missing from the library. It gets no persistentID, so
// absentKey is what identifies it.
CondemnedTrack absent(int n, const QString &name, const QString &artist)
{
    CondemnedTrack track;
    track.name = name;
    track.artist = artist;
    // The number is part of the key, so two absent entries with the same name and artist would
    // still differ.
    track.absentKey = QStringLiteral("absent·%1·%2").arg(n).arg(Warrant::key(name, artist));
    return track;
}

// Numbers run from first to first + count - 1: presentTracks(2, 10) gives subjects 10 and 11. A
// count of zero gives an empty list.
QList<CondemnedTrack> presentTracks(int count, int first = 1)
{
    QList<CondemnedTrack> tracks;
    tracks.reserve(count);
    for (int n = first; n < first + count; ++n)
        tracks << present(n);
    return tracks;
}

// Collects the IDs that tests pass to seedState as the marked set. Absent subjects are left out,
// since they have no ID and cannot be marked.
QSet<QString> idsOf(const QList<CondemnedTrack> &tracks)
{
    QSet<QString> ids;
    for (const auto &track : tracks) {
        if (!track.isAbsent())
            ids.insert(track.persistentID);
    }
    return ids;
}

// Names the given tracks by name and artist alone. An empty list gives a warrant that names
// nobody, which is a different case from having no warrant. The issue time is in milliseconds.
Warrant warrantFor(const QList<CondemnedTrack> &named, double issuedAt = 1772888700000.0)
{
    Warrant warrant;
    warrant.issuedAt = issuedAt;
    for (const auto &track : named)
        warrant.subjects << WarrantSubject{QString(), track.name, track.artist};
    return warrant;
}

// Reads the colour through the property system, because the items are QML types without a C++
// accessor. An item lacking the property yields an invalid QColor, so the comparison fails; a null
// item must be ruled out by the caller.
QColor colorOf(QQuickItem *item)
{
    return item->property("color").value<QColor>();
}

} // namespace

// Qt Test runs the private slots in order of declaration, with init() before and cleanup() after
// each test and each data row, so no engine or window carries over from one test to the next.
class RosterViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sourceLineWithoutWarrant();
    void warrantLinesAndTally();
    // The _data suffix is Qt Test's convention: this slot fills the table, and the test of the
    // same name then runs once per row.
    void divider_data();
    void divider();
    void absentSubject();
    void markBoxTogglesTheMark();
    void drawUpWaitsForAMark();
    void markBoxIsAnAccessibleCheckBox();
    void rosterReadsAsAList();
    void rereadAsksTheEngine();
    void runStates();
    void haltAsksForAHalt();
    void demonstrationFooterReplacesTheOath();
    void largeRosterBuildsOnlyWhatIsInView();
    void theScrollBarShowsOnlyWhenNeeded_data();
    void theScrollBarShowsOnlyWhenNeeded();
    void shiftMarksARange();

private:
    // Call it after the engine is seeded. The reference is good until cleanup() or another call to
    // open() replaces the harness.
    WindowHarness &open(QSize size = {1000, 760});
    // Returns null when no item for that index is among those found, as for a row scrolled far out
    // of view.
    QQuickItem *rowAt(int index) const;
    QQuickItem *inRow(int index, const QString &objectName) const;
    QList<QQuickItem *> allRows() const;

    std::unique_ptr<ExecutionEngine> m_engine;
    std::unique_ptr<TokenStore> m_store;
    std::unique_ptr<WarrantOffice> m_office;
    std::unique_ptr<UpdateCheck> m_updates;
    // Built on raw pointers to the engine, office and update check, so it must be destroyed before
    // them. Being declared last also makes it the first member to go.
    std::unique_ptr<WindowHarness> m_harness;
};

void RosterViewTest::init()
{
    // The demonstration flag is static and outlives any one test, so it is cleared here as well as
    // in cleanup().
    AxwrightDemo::setActive(false);
    m_engine = std::make_unique<ExecutionEngine>();
    m_store = std::make_unique<MemoryTokenStore>();
    m_office = std::make_unique<WarrantOffice>(m_store.get());
    // A loopback address keeps any request the office might make on this machine.
    m_office->setBaseURL(QUrl(QStringLiteral("http://127.0.0.1:9")));
    // The engine gets a plain pointer, so the office must exist by now and must outlive the
    // engine's use of it.
    m_engine->setOffice(m_office.get());
    m_updates = std::make_unique<UpdateCheck>();
}

// Takes the objects down from users to used. It also runs after a failed test, so a check that
// returns early leaves nothing behind.
void RosterViewTest::cleanup()
{
    // The window goes first: its bindings must not evaluate against an engine or office that is
    // already gone.
    m_harness.reset();
    m_updates.reset();
    // The engine goes before the office it was given, and the office before the store it was built
    // on.
    m_engine.reset();
    m_office.reset();
    m_store.reset();
    AxwrightDemo::setActive(false);
}

// Builds the window around the current engine. The size matters to tests that count or look up
// rows, since the list builds items for what is near the view.
WindowHarness &RosterViewTest::open(QSize size)
{
    m_harness = std::make_unique<WindowHarness>(m_engine.get(), m_office.get(), m_updates.get());
    auto *root = m_harness->load(QStringLiteral("RosterView"), {}, size);
    // The QVERIFY macros need a function returning void, so a failed load ends the whole program
    // here instead of handing back an unusable window.
    if (!root)
        qFatal("RosterView did not load");
    // Let the list lay out its first screenful.
    QCoreApplication::processEvents();
    return *m_harness;
}

// The order of the result is not relied on, which is why rowAt() compares the index of each item.
QList<QQuickItem *> RosterViewTest::allRows() const
{
    return m_harness->items([](QQuickItem *item) { return item->objectName() == QLatin1String("rosterRow"); });
}

QQuickItem *RosterViewTest::rowAt(int index) const
{
    // The index is read afresh on each call, because the list reuses row items: after scrolling,
    // the same item may stand for another row.
    for (auto *row : allRows()) {
        if (row->property("index").toInt() == index)
            return row;
    }
    return nullptr;
}

// Searches the whole subtree of the row. It gives null both for a missing row and for a missing
// child, so callers that are unsure must test the result before using it.
QQuickItem *RosterViewTest::inRow(int index, const QString &objectName) const
{
    auto *row = rowAt(index);
    return row ? row->findChild<QQuickItem *>(objectName) : nullptr;
}

// Without a warrant the roster is introduced by its source line; the warrant line, the tally and
// the divider must not show.
void RosterViewTest::sourceLineWithoutWarrant()
{
    const auto roster = presentTracks(1);
    m_engine->seedState(roster, idsOf(roster), std::nullopt, 0);
    m_engine->setPhase(Phase::roster());
    auto &h = open();

    QCOMPARE(h.find("sourceLine")->property("text").toString(), QStringLiteral("AS RECEIVED FROM THE BLOCK · 1 SUBJECTS"));
    QVERIFY(h.find("sourceLine")->isVisible());
    QVERIFY(!h.find("warrantLine")->isVisible());
    QVERIFY(!h.find("warrantTally")->isVisible());
    const auto texts = h.texts();
    QVERIFY(texts.contains("ROSTER OF THE CONDEMNED"));
    QVERIFY(texts.contains("CANTOREX · THE AXWRIGHT"));
    QVERIFY(texts.contains("END OF RECORD"));
    QVERIFY(texts.contains("001"));
    QVERIFY(texts.contains("Subject 1"));
    QVERIFY(texts.contains("1 MARKED FOR EXECUTION"));
    // The numero sign is not ASCII, hence fromUtf8. The header itself is the failure message, so a
    // failed run tells which one is missing.
    for (const auto *header : {"№", "SUBJECT", "ARTIST", "ALBUM", "MARK"})
        QVERIFY2(texts.contains(QString::fromUtf8(header)), header);
    QVERIFY(!texts.contains("BELOW · THE REST OF THE BLOCK · THE WARRANT NAMES NONE OF THEM"));

    // The source line follows the roster as it is read again.
    const auto more = presentTracks(3);
    // Seeds again under the open window rather than reopening it, so the line passes only if it
    // follows the engine: from 1 to 3 subjects.
    m_engine->seedState(more, idsOf(more), std::nullopt, 0);
    QTRY_COMPARE(h.find("sourceLine")->property("text").toString(), QStringLiteral("AS RECEIVED FROM THE BLOCK · 3 SUBJECTS"));
}

// With a warrant the source line gives way to two others. The tally splits five entries: three
// named, one of those absent, and 5 - 3 = 2 left over.
void RosterViewTest::warrantLinesAndTally()
{
    // Two named and present, one named and absent, then two more on the Block.
    auto roster = presentTracks(2);
    roster << absent(1, QStringLiteral("Lost Song"), QStringLiteral("Nobody"));
    // Starting at 10 keeps these IDs apart from those of subjects 1 and 2.
    roster << presentTracks(2, 10);
    const auto warrant = warrantFor(roster.mid(0, 3), 1772888700000.0);
    // The last argument is the length of the named section at the top of the roster, counting the
    // absent subject, so the named entries have to come first.
    m_engine->seedState(roster, idsOf(roster.mid(0, 2)), warrant, 3);
    m_engine->setPhase(Phase::roster());
    auto &h = open();

    QVERIFY(!h.find("sourceLine")->isVisible());
    auto *line = h.find("warrantLine");
    QVERIFY(line->isVisible());
    // The warrant holds 1772888700000 milliseconds while stamp() is given 1772888700 seconds; the
    // factor of 1000 is part of what is checked.
    QCOMPARE(line->property("text").toString(),
             QStringLiteral("BY WARRANT OF THE COURT · ISSUED ") + RosterTexts::stamp(1772888700.0));
    QCOMPARE(colorOf(line), Theme::blood());
    auto *tally = h.find("warrantTally");
    QVERIFY(tally->isVisible());
    QCOMPARE(tally->property("text").toString(),
             QStringLiteral("3 NAMED BY THE COURT · 1 ABSENT FROM THIS LIBRARY · 2 MORE ON THE BLOCK, LEFT STANDING"));
    QCOMPARE(colorOf(tally), Theme::ash());
    keepShot(h, QStringLiteral("roster-warrant"));
}

// A divider is due only when the named section is neither empty nor the whole roster. Its expected
// place is the index of the first row below it: 2 named of 5 puts it before row 2, and 3 of 3
// needs none.
void RosterViewTest::divider_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("named");
    QTest::addColumn<bool>("withWarrant");
    QTest::addColumn<int>("dividerBefore"); // -1: no divider
    QTest::addRow("no warrant") << 4 << 0 << false << -1;
    QTest::addRow("warrant naming none on the Block") << 4 << 0 << true << -1;
    QTest::addRow("every row in the section") << 3 << 3 << true << -1;
    QTest::addRow("section then the rest") << 5 << 2 << true << 2;
    QTest::addRow("one named") << 2 << 1 << true << 1;
}

void RosterViewTest::divider()
{
    QFETCH(int, rows);
    QFETCH(int, named);
    QFETCH(bool, withWarrant);
    QFETCH(int, dividerBefore);
    const auto roster = presentTracks(rows);
    // Left empty for the first case. The second case fills it with a warrant that has no subjects,
    // and both must do without a divider.
    std::optional<Warrant> warrant;
    if (withWarrant)
        warrant = warrantFor(roster.mid(0, named));
    m_engine->seedState(roster, idsOf(roster), warrant, named);
    m_engine->setPhase(Phase::roster());
    auto &h = open();

    const auto dividers = h.items([](QQuickItem *item) { return item->objectName() == QLatin1String("sectionDivider"); });
    // Nothing more can be measured without a divider, so those cases end here as passed.
    if (dividerBefore < 0) {
        QVERIFY(dividers.isEmpty());
        return;
    }
    QCOMPARE(dividers.size(), 1);
    auto *divider = dividers.first();
    QCOMPARE(divider->property("text").toString(),
             QStringLiteral("BELOW · THE REST OF THE BLOCK · THE WARRANT NAMES NONE OF THEM"));
    // It sits between the last named row and the first of the rest, 14 points clear of each.
    const qreal top = divider->mapToScene({0, 0}).y();
    const qreal bottom = divider->mapToScene({0, divider->height()}).y();
    // With dividerBefore at 2, these are rows 1 and 2, the neighbours whose gaps are measured.
    auto *above = rowAt(dividerBefore - 1);
    auto *below = rowAt(dividerBefore);
    QVERIFY(above && below);
    QCOMPARE(top - above->mapToScene({0, above->height()}).y(), 14.0);
    QCOMPARE(below->mapToScene({0, 0}).y() - bottom, 14.0);
    // One of the two divider cases is enough for the picture, so the file is not written twice.
    if (dividerBefore == 2)
        keepShot(h, QStringLiteral("roster-divider"));
}

// The roster is subject 1, the absent one, then subject 5. The warrant names the first two. The
// absent row must be dimmed and labelled, and must offer no mark box.
void RosterViewTest::absentSubject()
{
    auto roster = presentTracks(1);
    roster << absent(1, QStringLiteral("Lost Song"), QStringLiteral("Nobody"));
    roster << presentTracks(1, 5);
    m_engine->seedState(roster, idsOf(roster), warrantFor(roster.mid(0, 2)), 2);
    m_engine->setPhase(Phase::roster());
    auto &h = open();

    QCOMPARE(inRow(1, "rowAlbum")->property("text").toString(), QStringLiteral("NOT IN THIS LIBRARY"));
    auto *label = inRow(1, "absentLabel");
    QVERIFY(label->isVisible());
    QCOMPARE(label->property("text").toString(), QStringLiteral("ABSENT"));
    QCOMPARE(label->property("help").toString(),
             QStringLiteral("Named by the warrant, absent from this library. There is nothing here for the axe."));
    QVERIFY(!inRow(1, "markBox")->isVisible());
    QCOMPARE(colorOf(inRow(1, "rowName")), Theme::ash());
    QCOMPARE(colorOf(inRow(0, "rowName")), Theme::bone());
    QCOMPARE(inRow(0, "rowAlbum")->property("text").toString(), QStringLiteral("Album 1"));
    // Three rows but two marks: idsOf() passed over the absent one.
    QCOMPARE(h.find("markedLine")->property("text").toString(), QStringLiteral("2 MARKED FOR EXECUTION"));

    // Clicking where its mark would be changes nothing.
    h.click(label);
    QCOMPARE(m_engine->markedCount(), 2);
    keepShot(h, QStringLiteral("roster-absent"));
}

// Follows one mark off and on again, checking the engine, the footer, the box's look and its help
// text at each step.
void RosterViewTest::markBoxTogglesTheMark()
{
    const auto roster = presentTracks(3);
    m_engine->seedState(roster, idsOf(roster), std::nullopt, 0);
    m_engine->setPhase(Phase::roster());
    auto &h = open();

    auto *box = inRow(1, "markBox");
    QVERIFY(box->isVisible());
    // The box that takes clicks is 32 points wide, larger than the 18 point square drawn in it.
    QCOMPARE(box->width(), 32.0);
    QCOMPARE(box->height(), 32.0);
    auto *square = box->findChild<QQuickItem *>("markSquare");
    auto *slash = box->findChild<QQuickItem *>("markSlash");
    QCOMPARE(square->width(), 18.0);
    QVERIFY(slash->isVisible());
    // Border is a grouped QML property, so it comes back as an object whose own colour has to be
    // read in a second step.
    QCOMPARE(square->property("border").value<QObject *>()->property("color").value<QColor>(), Theme::blood());
    QCOMPARE(box->property("help").toString(), QString());

    h.click(box);
    // The engine is checked without waiting, as the click reaches it directly. The footer and the
    // slash follow through bindings and get time to do so.
    QVERIFY(!m_engine->marked().contains(roster.at(1).persistentID));
    QTRY_COMPARE(h.find("markedLine")->property("text").toString(), QStringLiteral("2 MARKED FOR EXECUTION"));
    QTRY_VERIFY(!slash->isVisible());
    QCOMPARE(square->property("border").value<QObject *>()->property("color").value<QColor>(), Theme::ash());
    QCOMPARE(box->property("help").toString(),
             QStringLiteral("Reprieved this session. The sentence stands, the subject stays on the Block."));
    keepShot(h, QStringLiteral("roster-marks"));

    // The corner of the hit area, well away from the square, still takes the click.
    const auto corner = box->mapToScene({1, 1}).toPoint();
    // Sent to the window at a chosen point, so Qt Quick's own hit testing decides whether the
    // corner belongs to the box.
    QTest::mouseClick(h.window(), Qt::LeftButton, Qt::NoModifier, corner);
    QVERIFY(m_engine->marked().contains(roster.at(1).persistentID));
    QTRY_VERIFY(slash->isVisible());
    QTRY_COMPARE(h.find("markedLine")->property("text").toString(), QStringLiteral("3 MARKED FOR EXECUTION"));

    // The slash rises from (2, 16) to (16, 2) of the square: check the drawn pixels, in a frame
    // that already shows the slash.
    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
    };
    // On the slash x + y is 18: (9, 9), (5, 13) and (13, 5) all lie on it. The points (5, 5) and
    // (13, 13) sum to 10 and 26 and lie off it, so a slash leaning the other way would fail.
    const auto slashDrawn = [&] {
        // Grabbed inside the lambda, so each retry looks at a new frame.
        const QImage shot = h.grab();
        // Scene points serve directly as image pixels, which needs a grab of one pixel per point.
        const auto at = [&](qreal x, qreal y) { return shot.pixelColor(square->mapToScene({x, y}).toPoint()); };
        return near(at(9, 9), Theme::blood()) && near(at(5, 13), Theme::blood()) && near(at(13, 5), Theme::blood())
            && near(at(5, 5), Theme::ink())    // upper left stays clear
            && near(at(13, 13), Theme::ink()); // lower right too
    };
    QTRY_VERIFY(slashDrawn());
}

// Starts with nothing marked and takes the button from disabled to enabled. It then checks that
// losing and regaining the last mark is also announced through Herald.
void RosterViewTest::drawUpWaitsForAMark()
{
    const auto roster = presentTracks(2);
    m_engine->seedState(roster, {}, std::nullopt, 0);
    m_engine->setPhase(Phase::roster());
    auto &h = open();

    auto *drawUp = h.find("drawUpButton");
    QVERIFY(!drawUp->isEnabled());
    QCOMPARE(drawUp->opacity(), 0.4);
    QCOMPARE(drawUp->property("help").toString(), QStringLiteral("Mark at least one subject."));
    QCOMPARE(h.find("markedLine")->property("text").toString(), QStringLiteral("0 MARKED FOR EXECUTION"));
    // A click on the disabled button must not open the ceremony.
    h.click(drawUp);
    QVERIFY(!m_engine->ceremonyShown());

    h.click(inRow(0, "markBox"));
    QTRY_VERIFY(drawUp->isEnabled());
    QCOMPARE(drawUp->opacity(), 1.0);
    QCOMPARE(drawUp->property("help").toString(), QString());
    QCOMPARE(h.find("markedLine")->property("text").toString(), QStringLiteral("1 MARKED FOR EXECUTION"));
    h.click(drawUp);
    QVERIFY(m_engine->ceremonyShown());
    // Drawing up leaves the marks as they are.
    QCOMPARE(m_engine->markedCount(), 1);

    // The last mark taken off from the keyboard: a reader, who does not see the button dim, is told why.
    Herald::shared().hush();
    // Takes back the ceremony that the click above opened, before the keyboard steps on the roster
    // begin.
    m_engine->setCeremonyShown(false);
    // The window has to be active before the focus and key steps can be relied on.
    h.window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(h.window()));
    auto *list = h.find("rosterList");
    list->forceActiveFocus();
    QTRY_VERIFY(list->hasActiveFocus());
    // A spy records only from its creation on, so it must exist before the key is pressed.
    QSignalSpy told(&Herald::shared(), &Herald::told);
    // The list has the focus here, not a mark box; Space still takes off the single mark, from 1
    // to 0.
    QTest::keyClick(h.window(), Qt::Key_Space);
    QTRY_COMPARE(m_engine->markedCount(), 0);
    // The wait is scaled to Herald's own gap, since an announcement may be held back for that
    // long.
    QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), 4 * Herald::politeGap());
    // The last entry is read because other lines may have been told before this one.
    QCOMPARE(told.last().at(0).toString(), QStringLiteral("Mark at least one subject."));
    QVERIFY(!drawUp->isEnabled());
    // Marked again: the count, as the footer shows it (politely, after the last line's gap).
    told.clear();
    QTest::keyClick(h.window(), Qt::Key_Space);
    QTRY_COMPARE(m_engine->markedCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), 4 * Herald::politeGap());
    QCOMPARE(told.last().at(0).toString(), QStringLiteral("1 MARKED FOR EXECUTION"));
}

// Checks the roles, names, states and actions that a screen reader would use, with row 0 marked
// and row 1 not.
void RosterViewTest::markBoxIsAnAccessibleCheckBox()
{
    const auto roster = presentTracks(2);
    m_engine->seedState(roster, {roster.at(0).persistentID}, std::nullopt, 0);
    m_engine->setPhase(Phase::roster());
    auto &h = open();
    // The harness is reached through m_harness and inRow() below, but open() still has to run to
    // build the rows.
    Q_UNUSED(h);

    auto *marked = QAccessible::queryAccessibleInterface(inRow(0, "markBox"));
    auto *unmarked = QAccessible::queryAccessibleInterface(inRow(1, "markBox"));
    QVERIFY(marked && unmarked);
    QCOMPARE(marked->role(), QAccessible::CheckBox);
    QCOMPARE(marked->text(QAccessible::Name), QStringLiteral("Subject 1 · Artist 1"));
    QCOMPARE(unmarked->text(QAccessible::Name), QStringLiteral("Subject 2 · Artist 2"));
    QVERIFY(marked->state().checkable);
    QVERIFY(marked->state().checked);
    QVERIFY(!unmarked->state().checked);

    // Its action marks once, as a click does.
    auto *action = unmarked->actionInterface();
    QVERIFY(action);
    action->doAction(QAccessibleActionInterface::toggleAction());
    // One action takes the count from 1 to 2. Had it toggled twice, the count would be back at 1.
    QCOMPARE(m_engine->markedCount(), 2);
    QTRY_VERIFY(QAccessible::queryAccessibleInterface(inRow(1, "markBox"))->state().checked);
    // The press action does the same as the toggle action, here taking the mark off again. The
    // interface is asked for anew rather than kept.
    QAccessible::queryAccessibleInterface(inRow(1, "markBox"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_engine->markedCount(), 1);

    // The footer's buttons are buttons named by their titles.
    auto *drawUp = QAccessible::queryAccessibleInterface(m_harness->find("drawUpButton"));
    QCOMPARE(drawUp->role(), QAccessible::Button);
    QCOMPARE(drawUp->text(QAccessible::Name), QStringLiteral("DRAW UP THE WARRANT"));
    // The cells are heard as the row's name, not each on its own.
    QVERIFY(!QAccessible::queryAccessibleInterface(inRow(0, "rowName")));
    QCOMPARE(QAccessible::queryAccessibleInterface(rowAt(0))->text(QAccessible::Name),
             QStringLiteral("001 · Subject 1 · Artist 1 · MARKED"));
}

void RosterViewTest::rosterReadsAsAList()
{
    // No assistive technology runs during the test, so accessibility is switched on by hand.
    QAccessible::setActive(true);
    // Two subjects of one name, one absent from the library, one unmarked.
    auto roster = presentTracks(3);
    roster[1].name = roster[0].name;
    // Inserting at the front moves the others down by one: subject 1 is now at index 1, and the
    // unmarked subject 3 at index 3.
    roster.insert(0, absent(9, QStringLiteral("Gone Song"), QStringLiteral("Gone Artist")));
    auto marks = idsOf(roster);
    marks.remove(roster.at(3).persistentID);
    // The warrant names just the absent subject, so the named section is one row long.
    m_engine->seedState(roster, marks, warrantFor({roster.at(0)}), 1);
    m_engine->setPhase(Phase::roster());
    auto &h = open();

    auto *list = QAccessible::queryAccessibleInterface(h.find("rosterList"));
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Roster of the condemned"));

    // Every row is an item of the list, named with all a sighted reader sees on it.
    QStringList rows;
    QStringList boxes;
    // The list may have children that are not rows, so they are picked by role before names are
    // compared.
    for (int i = 0; i < list->childCount(); ++i) {
        auto *child = list->child(i);
        if (child->role() != QAccessible::ListItem)
            continue;
        rows << child->text(QAccessible::Name);
        for (int j = 0; j < child->childCount(); ++j) {
            auto *cell = child->child(j);
            if (cell->role() == QAccessible::CheckBox)
                boxes << cell->text(QAccessible::Name) + (cell->state().checked ? " [x]" : " [ ]");
        }
    }
    // The leading number is the place in the roster plus one, not the number in the subject's
    // name: the absent subject takes 001 and subject 1 becomes 002.
    QCOMPARE(rows, (QStringList{"001 · Gone Song · Gone Artist · ABSENT", "002 · Subject 1 · Artist 1 · MARKED",
                                "003 · Subject 1 · Artist 2 · MARKED", "004 · Subject 3 · Artist 3 · NOT MARKED"}));
    // The absent row has no box; the two of one name are told apart by their artists.
    QCOMPARE(boxes, (QStringList{"Subject 1 · Artist 1 [x]", "Subject 1 · Artist 2 [x]", "Subject 3 · Artist 3 [ ]"}));

    // A run changes what each row says.
    m_engine->setPhase(Phase::executing());
    m_engine->setStrikeState(StrikeState::struck(), roster.at(1).persistentID);
    auto *row = QAccessible::queryAccessibleInterface(rowAt(1));
    QTRY_COMPARE(row->text(QAccessible::Name), QStringLiteral("002 · Subject 1 · Artist 1 · STRUCK"));
    QTRY_COMPARE(QAccessible::queryAccessibleInterface(rowAt(3))->text(QAccessible::Name),
                 QStringLiteral("004 · Subject 3 · Artist 3 · SPARED"));
    m_engine->setPhase(Phase::roster());

    // No release is offered: the banner is not there for assistive technology either.
    auto *banner = h.find("updateBanner");
    QVERIFY(banner && !banner->isVisible());
    QVERIFY(QAccessible::queryAccessibleInterface(banner)->state().invisible);
    // A std::function, because a lambda held in an auto variable cannot call itself by name. It
    // walks the accessible tree depth first and stops at the first match; null children are
    // skipped.
    std::function<bool(QAccessibleInterface *)> showsBanner = [&](QAccessibleInterface *node) {
        if (node->object() == banner)
            return true;
        for (int i = 0; i < node->childCount(); ++i) {
            if (node->child(i) && showsBanner(node->child(i)))
                return true;
        }
        return false;
    };
    QVERIFY(!showsBanner(QAccessible::queryAccessibleInterface(h.window())));
}

// The click is judged by where the engine ends up: the phase must move from the roster to
// consentWithheld.
void RosterViewTest::rereadAsksTheEngine()
{
    const auto roster = presentTracks(2);
    m_engine->seedState(roster, idsOf(roster), std::nullopt, 0);
    m_engine->setPhase(Phase::roster());
    // Without Music the read can only end on the consent screen: proof that it was asked for.
    m_engine->setHost(nullptr);
    auto &h = open();
    auto *reread = h.find("rereadButton");
    QCOMPARE(reread->property("title").toString(), QStringLiteral("RE-READ THE BLOCK"));
    h.click(reread);
    QTRY_COMPARE(m_engine->phaseName(), QStringLiteral("consentWithheld"));
}

// Puts one row in each state a run can show and checks label, colours and strike line for each,
// along with the title, the progress bar and the footer.
void RosterViewTest::runStates()
{
    // Seven marked, one spared; the third sentence is being carried out.
    const auto roster = presentTracks(8);
    auto marks = idsOf(roster);
    // Row 3 loses its mark, so 8 tracks give the 7 in "SENTENCE 3 OF 7".
    marks.remove(roster.at(3).persistentID);
    m_engine->seedState(roster, marks, std::nullopt, 0);
    m_engine->setPhase(Phase::roster());
    auto &h = open();

    // The phase changes after the window is open, so the view has to switch over live.
    m_engine->setPhase(Phase::executing());
    m_engine->setStrikeState(StrikeState::struck(), roster.at(0).persistentID);
    m_engine->setStrikeState(StrikeState::failed(QStringLiteral("MUSIC REFUSED THE ORDER")), roster.at(1).persistentID);
    m_engine->setStrikeState(StrikeState::alreadyGone(), roster.at(2).persistentID);
    m_engine->setCurrentSentence(3);

    QTRY_COMPARE(h.find("rosterTitle")->property("text").toString(), QStringLiteral("THE SENTENCE IS BEING CARRIED OUT"));
    QCOMPARE(h.find("runLine")->property("text").toString(), QStringLiteral("CARRYING OUT SENTENCE 3 OF 7"));
    // The run's bar reads as a progress bar, in percent of how far the bar has filled, renewed as
    // the run is told.
    auto *runBar = QAccessible::queryAccessibleInterface(h.find("runBar"));
    QVERIFY(runBar && runBar->role() == QAccessible::ProgressBar && runBar->valueInterface());
    // Measured from the drawn widths on each call, so the comparison with the spoken value still
    // holds if the fill is moving.
    const auto filled = [&] { return qRound(100 * h.find("runBarFill")->width() / h.find("runBar")->width()); };
    // Waits for a visible fill first; otherwise the next comparison could pass with both values at
    // zero.
    QTRY_VERIFY(filled() > 0);
    QTRY_COMPARE(qRound(runBar->valueInterface()->currentValue().toDouble()), filled());
    QCOMPARE(runBar->valueInterface()->maximumValue().toDouble(), 100.0);
    QVERIFY(h.find("runLine")->isVisible());
    QCOMPARE(colorOf(h.find("runLine")), Theme::blood());
    QVERIFY(h.find("haltButton")->isVisible());
    QVERIFY(!h.find("rereadButton")->isVisible());
    QVERIFY(!h.find("drawUpButton")->isVisible());

    // What one row should show during the run; the table below has a line for each outcome.
    struct Expect
    {
        int row;
        const char *label;
        QColor labelColor;
        QColor nameColor;
        bool struckThrough;
    };
    // A subject already gone looks just like a struck one. A failed strike reads STAYED and keeps
    // its name bright and without a line, as do the spared and the waiting.
    const Expect expected[] = {
        {0, "STRUCK", Theme::blood(), Theme::ash(), true},
        {1, "STAYED", Theme::ash(), Theme::bone(), false},
        {2, "STRUCK", Theme::blood(), Theme::ash(), true},
        {3, "SPARED", Theme::ash(), Theme::bone(), false},
        {4, "AWAITS", Theme::ash(), Theme::bone(), false},
    };
    for (const auto &e : expected) {
        auto *label = inRow(e.row, "strikeLabel");
        QVERIFY2(label && label->isVisible(), e.label);
        QCOMPARE(label->property("text").toString(), QString::fromLatin1(e.label));
        QCOMPARE(colorOf(label), e.labelColor);
        QVERIFY(!inRow(e.row, "markBox")->isVisible());
        QCOMPARE(colorOf(inRow(e.row, "rowName")), e.nameColor);
        auto *line = inRow(e.row, "strikeLine");
        QCOMPARE(line->isVisible(), e.struckThrough);
        if (e.struckThrough) {
            QCOMPARE(colorOf(line), Theme::blood());
            // Drawn over the name, in blood, across the whole word.
            auto *name = inRow(e.row, "rowName");
            // The lower bound rules out a line that is present but has hardly any width; the upper
            // one keeps it from running past the name.
            QVERIFY(line->width() > 40 && line->width() <= name->width());
            // Rows settle their height over more than one frame once their cells change, so each
            // look takes a fresh frame and finds the line where it stands in that frame.
            QColor drawn;
            // A row may stand on a fractional point, so the line's pixel row is any the line covers.
            const auto drawnInBlood = [&] {
                const QImage shot = h.grab();
                const QRectF box = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
                const int x = qFloor(box.center().x());
                // Rounds outwards to take in partly covered pixels: a line from 100.4 to 101.4 is
                // looked for in pixel rows 100 and 101.
                for (int y = qFloor(box.top()); y < qCeil(box.bottom()); ++y) {
                    drawn = shot.pixelColor(x, y);
                    // Some slack is left because a line on a fractional point is blended with its
                    // background.
                    if (qAbs(drawn.red() - Theme::blood().red()) < 30 && drawn.green() < 60)
                        return true;
                }
                return false;
            };
            // The colour last sampled is kept outside the lambda, so a failure reports what was
            // actually drawn there.
            QTRY_VERIFY2(drawnInBlood(), qPrintable(drawn.name()));
        }
    }
    keepShot(h, QStringLiteral("roster-run"));

    // The next outcome reaches its row at once.
    m_engine->setStrikeState(StrikeState::struck(), roster.at(4).persistentID);
    // The label is looked up again on each retry, so a rebuilt row does not leave a stale pointer.
    QTRY_COMPARE(inRow(4, "strikeLabel")->property("text").toString(), QStringLiteral("STRUCK"));
}

// Opens directly into a run at its first sentence. A click on the button sets the engine's request
// flag, and the test looks no further than that.
void RosterViewTest::haltAsksForAHalt()
{
    const auto roster = presentTracks(3);
    m_engine->seedState(roster, idsOf(roster), std::nullopt, 0);
    m_engine->setPhase(Phase::executing());
    m_engine->setCurrentSentence(1);
    auto &h = open();

    auto *halt = h.find("haltButton");
    QCOMPARE(halt->property("title").toString(), QStringLiteral("HALT"));
    QCOMPARE(halt->property("help").toString(),
             QStringLiteral("Finishes the current strike, then stops. The rest remain condemned."));
    // Checked before the click, so that the flag seen afterwards can only come from it.
    QVERIFY(!m_engine->haltRequested());
    h.click(halt);
    QVERIFY(m_engine->haltRequested());
    // The button stays as it was.
    QVERIFY(halt->isVisible() && halt->isEnabled());
    QCOMPARE(halt->property("title").toString(), QStringLiteral("HALT"));
}

// Switches the demonstration on under an open window, then leaves it through its own button,
// checking which footer shows and where the engine goes.
void RosterViewTest::demonstrationFooterReplacesTheOath()
{
    const auto roster = presentTracks(2);
    m_engine->seedState(roster, idsOf(roster), std::nullopt, 0);
    m_engine->setPhase(Phase::roster());
    auto &h = open();

    QVERIFY(h.find("warrantOathSection")->isVisible());
    QVERIFY(!h.find("demonstrationFooter")->isVisible());
    QVERIFY(h.findText("PAIR AN IPHONE"));

    AxwrightDemo::setActive(true);
    // The flag was set through a static call, so the object that the view listens to is told of
    // the change by hand.
    h.demo()->notifyActiveChanged();
    QTRY_VERIFY(h.find("demonstrationFooter")->isVisible());
    QVERIFY(!h.find("warrantOathSection")->isVisible());
    // Accepts a banner that was never created as well as one that is hidden.
    QVERIFY(!h.find("updateBanner") || !h.find("updateBanner")->isVisible());
    const auto texts = h.texts();
    QVERIFY(texts.contains("A DEMONSTRATION · EVERY SUBJECT IS INVENTED · THE AXE FALLS ON NO ONE"));
    QVERIFY(texts.contains("The court that issues these warrants holds session on iPhone."));
    QCOMPARE(h.find("visitCourt")->property("help").toString(), QStringLiteral("Opens Cantorex on the App Store."));
    keepShot(h, QStringLiteral("roster-demonstration"));

    {
        // Has to exist before the click so that it can record the address being opened. The block
        // ends its life before the next button is pressed.
        RecordingWorkspace workspace;
        h.click(h.find("visitCourt"));
        QCOMPARE(workspace.urls(), QList<QUrl>{h.demo()->courtURL()});
    }

    h.click(h.find("leaveDemonstration"));
    QVERIFY(!AxwrightDemo::isActive());
    // Leaving clears the flag at once; the engine must also arrive at the credentials phase rather
    // than stay on the invented roster.
    QTRY_COMPARE(m_engine->phaseName(), QStringLiteral("credentials"));
}

// Guards the cost of a very long roster in two ways: how many row items exist, and how much a
// single strike updates.
void RosterViewTest::largeRosterBuildsOnlyWhatIsInView()
{
    const int count = 100000;
    const auto roster = presentTracks(count);
    m_engine->seedState(roster, idsOf(roster), std::nullopt, 0);
    m_engine->setPhase(Phase::roster());
    // Checks the model's consistency whenever it signals a change and reports breaches as test
    // failures, from loading through to the strike below.
    QAbstractItemModelTester tester(m_engine->rosterModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto &h = open();

    auto *list = h.find("rosterList");
    const int rowHeight = int(rowAt(0)->height());
    // The extra one is for a row partly in view. With a list 600 high and rows of 40, this gives
    // 16, and the first limit below becomes 2 * 16 + 4 = 36.
    const int screenful = int(list->height()) / rowHeight + 1;
    const auto created = [&] {
        // Every row item alive, shown or waiting in the reuse pool.
        return int(h.items([](QQuickItem *item) { return item->objectName() == QLatin1String("rosterRow"); }, false).size());
    };
    // The cache buffer may hold a little more than the rows in view, never thousands.
    QVERIFY2(created() <= 2 * screenful + 4, qPrintable(QString::number(created())));

    // Called by name because the list's C++ class is not part of Qt's public interface.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    QTRY_VERIFY(rowAt(count - 1) != nullptr);
    // A wider limit than before the jump, since rows from the old position may still be alive or
    // pooled: 52 where a screenful is 16.
    QVERIFY2(created() <= 3 * screenful + 4, qPrintable(QString::number(created())));
    QCOMPARE(inRow(count - 1, "rowNumber")->property("text").toString(), QStringLiteral("100000"));
    QVERIFY(h.findText("END OF RECORD"));

    // A strike changes one row of the model and one row on screen.
    m_engine->setPhase(Phase::executing());
    // Created after the phase change, so that its signals are not counted with those of the
    // strike.
    QSignalSpy changed(m_engine->rosterModel(), &QAbstractItemModel::dataChanged);
    // Spies cannot be copied into a list, so they are held through shared pointers.
    QList<std::shared_ptr<QSignalSpy>> rowSpies;
    for (auto *row : allRows())
        rowSpies << std::make_shared<QSignalSpy>(row, SIGNAL(strikeStateChanged()));
    // The last row but one is struck because the view now stands at the end, so its item is among
    // those being watched.
    m_engine->setStrikeState(StrikeState::struck(), roster.at(count - 2).persistentID);
    QTRY_COMPARE(inRow(count - 2, "strikeLabel")->property("text").toString(), QStringLiteral("STRUCK"));
    // Exactly one signal, whose first and last row are both 99998: the model must not announce its
    // whole range for one strike.
    QCOMPARE(changed.size(), 1);
    const auto first = changed.first().at(0).value<QModelIndex>();
    const auto last = changed.first().at(1).value<QModelIndex>();
    QCOMPARE(first.row(), count - 2);
    QCOMPARE(last.row(), count - 2);
    // Counts the row items that changed, not how often each one did.
    int updatedRows = 0;
    for (const auto &spy : rowSpies)
        updatedRows += spy->isEmpty() ? 0 : 1;
    QCOMPARE(updatedRows, 1);
}

// Three rows fit in the default window height, while 1503 are far too many for it.
void RosterViewTest::theScrollBarShowsOnlyWhenNeeded_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("shown");
    QTest::addRow("every row fits") << 3 << false;
    QTest::addRow("a long Block") << 1503 << true;
}

// Shown only while the rows do not all fit; on 1,503 rows the handle keeps a size a pointer can take.
void RosterViewTest::theScrollBarShowsOnlyWhenNeeded()
{
    QFETCH(int, count);
    QFETCH(bool, shown);
    const auto roster = presentTracks(count);
    m_engine->seedState(roster, {}, std::nullopt, 0);
    m_engine->setPhase(Phase::roster());
    auto &h = open();
    auto *bar = h.find("rosterScrollBar");
    auto *handle = h.find("rosterScrollHandle");
    QVERIFY(bar && handle);
    // The bar has no useful height until layout is done, and the sizes below depend on it.
    QTRY_VERIFY(bar->height() > 0);
    QTRY_COMPARE(handle->isVisible(), shown);
    if (shown) {
        // In strict proportion, a bar 600 high showing 15 of 1503 rows would have a handle about 6
        // high, so the lower limit of 32 has to be at work here.
        QVERIFY2(handle->height() >= 32, qPrintable(QString::number(handle->height())));
        // Less than half the bar leaves the handle room to travel.
        QVERIFY(handle->height() < bar->height() / 2);
        QCOMPARE(handle->width(), 6.0);
    }
}

// A click marks one row; Shift with a click or with Space on a focused mark box gives the whole range
// from that row the mark it has now, in either direction.
void RosterViewTest::shiftMarksARange()
{
    // Twelve rows in a window made 900 high, so that the rows up to index 11 can be reached
    // without scrolling.
    const auto roster = presentTracks(12);
    m_engine->seedState(roster, {}, std::nullopt, 0);
    m_engine->setPhase(Phase::roster());
    auto &h = open(QSize(1000, 900));
    h.window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(h.window()));
    // Turns the engine's set of IDs into ascending row indices, which makes the expected ranges
    // easy to read.
    const auto markedRows = [&] {
        QList<int> rows;
        for (int at = 0; at < roster.size(); ++at) {
            if (m_engine->marked().contains(roster.at(at).persistentID))
                rows << at;
        }
        return rows;
    };
    // A failed QVERIFY in here returns from the lambda alone; the failure is recorded, but the
    // test goes on. Point (16, 16) is the middle of the 32 point box.
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        auto *box = inRow(row, "markBox");
        QVERIFY(box && box->isVisible());
        QTest::mouseClick(h.window(), Qt::LeftButton, modifiers, box->mapToScene({16, 16}).toPoint());
    };
    const auto shiftSpace = [&](int row) {
        auto *box = inRow(row, "markBox");
        QVERIFY(box);
        // Focus is put on the box itself, so the key press is aimed at this row.
        box->forceActiveFocus();
        QVERIFY(box->hasActiveFocus());
        QTest::keyClick(h.window(), Qt::Key_Space, Qt::ShiftModifier);
    };

    click(2, Qt::NoModifier);
    QCOMPARE(markedRows(), (QList<int>{2}));
    // Row 2 was just marked, so the range from 2 to 6 takes its mark.
    click(6, Qt::ShiftModifier);
    QCOMPARE(markedRows(), (QList<int>{2, 3, 4, 5, 6}));
    // The range runs from the row last toggled on its own, not from the end of the last range.
    shiftSpace(8);
    QCOMPARE(markedRows(), (QList<int>{2, 3, 4, 5, 6, 7, 8}));
    QTRY_COMPARE(h.find("markedLine")->property("text").toString(), QStringLiteral("7 MARKED FOR EXECUTION"));

    // Unmarking works the same way, upwards too.
    click(5, Qt::NoModifier);
    // Row 5 is now the start, and it is unmarked.
    QCOMPARE(markedRows(), (QList<int>{2, 3, 4, 6, 7, 8}));
    shiftSpace(0);
    // Rows 0 to 5 take the unmarked state of row 5, which clears 2, 3 and 4 and leaves 6 to 8
    // alone.
    QCOMPARE(markedRows(), (QList<int>{6, 7, 8}));
    // Plain Space still toggles one row, and makes it the new start.
    inRow(10, "markBox")->forceActiveFocus();
    QTest::keyClick(h.window(), Qt::Key_Space);
    QCOMPARE(markedRows(), (QList<int>{6, 7, 8, 10}));
    // The range starts at row 10, marked by the plain Space above, so row 11 is added and nothing
    // between 5 and 10 changes.
    click(11, Qt::ShiftModifier);
    QCOMPARE(markedRows(), (QList<int>{6, 7, 8, 10, 11}));

    // During a run Shift marks nothing, as a click does not.
    m_engine->setPhase(Phase::executing());
    // The click helper cannot be used here, because it insists on a visible mark box and boxes are
    // hidden during a run. The position of a hidden item can still be mapped.
    QTest::mouseClick(h.window(), Qt::LeftButton, Qt::ShiftModifier,
                      inRow(1, "markBox")->mapToScene({16, 16}).toPoint());
    QCOMPARE(markedRows(), (QList<int>{6, 7, 8, 10, 11}));
}

// Written out instead of using Qt Test's ready-made main, since the home and the rendering backend
// must be settled before the application object exists.
int main(int argc, char *argv[])
{
    // A throwaway home: nothing here may touch the real user's files or secrets.
    TestHome home;
    // The software renderer needs no graphics hardware and suits the pixel checks. A backend
    // already chosen in the environment is left in place.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    RosterViewTest test;
    // The result becomes the exit code, which is non-zero when a test fails.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rosterView.moc"
