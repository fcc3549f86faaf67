// Text from outside the office (the court's manifest and warrant, Music's names and messages) on
// real screens in a real offscreen window: drawn as the characters it holds, never as markup, and
// never a reason to fetch anything. Every text item of the screens is plain text, fixed ones too.

#include "support/WindowHarness.h"

#include "ShellTexts.h"
#include "court/WarrantOffice.h"
#include "demo/DemoFlag.h"
#include "engine/ExecutionEngine.h"
#include "support/MemoryTokenStore.h"
#include "support/TestCourt.h"
#include "support/TestHome.h"
#include "update/UpdateCheck.h"
#include "update/UpdateStamp.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using StrikeState = CondemnedTrack::StrikeState;

namespace {

const QByteArray manifestPath = "/v1/axwright/latest";
const QByteArray probePath = "/probe.png";

// Where a text is drawn and what it must read, character for character.
struct Drawn
{
    QQuickItem *item = nullptr;
    QString text;
};

CondemnedTrack track(int n, const QString &name, const QString &artist, const QString &album)
{
    CondemnedTrack made;
    made.persistentID = QStringLiteral("%1").arg(0xC000 + n, 16, 16, QLatin1Char('0')).toUpper();
    made.name = name;
    made.artist = artist;
    made.album = album;
    made.year = 1990;
    made.time = QStringLiteral("3:41");
    return made;
}

CondemnedTrack absent(const QString &name, const QString &artist)
{
    CondemnedTrack made;
    made.name = name;
    made.artist = artist;
    made.absentKey = QStringLiteral("absent·0·") + Warrant::key(name, artist);
    return made;
}

Warrant warrantNaming(const QList<CondemnedTrack> &named)
{
    Warrant warrant;
    warrant.issuedAt = 1772888700000.0;
    for (const auto &subject : named)
        warrant.subjects << WarrantSubject{QString(), subject.name, subject.artist};
    return warrant;
}

QSet<QString> presentIDs(const QList<CondemnedTrack> &tracks)
{
    QSet<QString> ids;
    for (const auto &each : tracks) {
        if (!each.isAbsent())
            ids.insert(each.persistentID);
    }
    return ids;
}

QByteArray onePixelPng()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class OutsideTextTest : public QObject
{
    Q_OBJECT

    TestHome m_home;
    // The court the markup's images point at: it must never be asked for anything but the probe.
    std::unique_ptr<TestCourt> m_images;
    // The court that publishes the manifest.
    std::unique_ptr<TestCourt> m_court;
    std::unique_ptr<ExecutionEngine> m_engine;
    std::unique_ptr<MemoryTokenStore> m_store;
    std::unique_ptr<WarrantOffice> m_office;
    std::unique_ptr<UpdateCheck> m_updates;
    std::unique_ptr<WindowHarness> m_harness;

    // Markup that, read as rich text, is drawn bold and fetches an image named after the field.
    [[nodiscard]] QString markup(const QString &field) const
    {
        return QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:%1/%2.png\">9.9").arg(m_images->port()).arg(field);
    }

    WindowHarness &harness()
    {
        if (!m_harness)
            m_harness = std::make_unique<WindowHarness>(m_engine.get(), m_office.get(), m_updates.get());
        return *m_harness;
    }

    // The first item of that objectName under the loaded item, delegates included.
    QQuickItem *find(const QString &objectName)
    {
        const auto found = harness().items([&](QQuickItem *item) { return item->objectName() == objectName; }, false);
        return found.isEmpty() ? nullptr : found.first();
    }

    // The roster's row that shows the track at that index, once the list has built it.
    QQuickItem *rowCell(int index, const char *cell)
    {
        const auto rows = harness().items([&](QQuickItem *item) {
            return item->objectName() == QLatin1String("rosterRow") && item->property("index").toInt() == index;
        });
        return rows.isEmpty() ? nullptr : rows.first()->findChild<QQuickItem *>(QLatin1String(cell));
    }

    // The manifest offers a release whose version is this text.
    void offerVersion(const QString &version)
    {
        const auto json = QStringLiteral("{\"version\":\"%1\",\"url\":\"https://cantorex.app/axwright\"}")
                              .arg(QString(version).replace(QLatin1Char('"'), QLatin1String("\\\"")));
        m_court->setDefault(manifestPath, TestCourt::Answer::json(200, json.toUtf8()));
        QSignalSpy offered(m_updates.get(), &UpdateCheck::availableChanged);
        UpdateStamp::clear();
        m_updates->checkIfDue();
        QTRY_COMPARE_WITH_TIMEOUT(offered.size(), 1, 30000);
        QCOMPARE(m_updates->availableVersion(), version);
    }

    void showRoster(const QList<CondemnedTrack> &roster, int named)
    {
        std::optional<Warrant> warrant;
        if (named > 0)
            warrant = warrantNaming(roster.mid(0, named));
        m_engine->seedState(roster, presentIDs(roster), warrant, named);
        m_engine->setPhase(Phase::roster());
        QVERIFY(harness().load(QStringLiteral("RosterView")));
    }

    // Sets up the screen that draws `field` holding `text`; gives the item that draws it and what it must read.
    Drawn show(const QString &field, const QString &text)
    {
        const auto plain = QStringLiteral("Plain");
        if (field == QLatin1String("banner on the opening screen")) {
            offerVersion(text);
            m_engine->setPhase(Phase::credentials());
            harness().load(QStringLiteral("ContentView"));
            return {labelOf(find(QStringLiteral("updateBanner"))), ShellTexts::bannerLabel(text)};
        }
        if (field == QLatin1String("banner on the roster")) {
            offerVersion(text);
            showRoster({track(1, plain, plain, plain)}, 0);
            return {labelOf(find(QStringLiteral("updateBanner"))), ShellTexts::bannerLabel(text)};
        }
        if (field == QLatin1String("warrant subject's name")) {
            showRoster({track(1, plain, plain, plain), absent(text, plain)}, 2);
            return {rowCell(1, "rowName"), text};
        }
        if (field == QLatin1String("warrant subject's artist")) {
            showRoster({track(1, plain, plain, plain), absent(plain, text)}, 2);
            return {rowCell(1, "rowArtist"), text};
        }
        if (field == QLatin1String("track's name")) {
            showRoster({track(1, text, plain, plain)}, 1);
            return {rowCell(0, "rowName"), text};
        }
        if (field == QLatin1String("track's artist")) {
            showRoster({track(1, plain, text, plain)}, 0);
            return {rowCell(0, "rowArtist"), text};
        }
        if (field == QLatin1String("track's album")) {
            showRoster({track(1, plain, plain, text)}, 0);
            return {rowCell(0, "rowAlbum"), text};
        }
        if (field == QLatin1String("stayed track in the aftermath")) {
            const QList<CondemnedTrack> roster{track(1, text, text, plain)};
            m_engine->seedState(roster, presentIDs(roster), std::nullopt, 0);
            m_engine->setPhase(Phase::roster());
            // Music's own words for why, too.
            m_engine->setStrikeState(StrikeState::failed(text), roster[0].persistentID);
            m_engine->setPhase(Phase::aftermath(false));
            harness().load(QStringLiteral("AftermathView"), {{QStringLiteral("halted"), false}});
            return {find(QStringLiteral("stayedLine")), text + QStringLiteral(" · ") + text + QString::fromUtf8(" — ") + text};
        }
        if (field == QLatin1String("Music's message on a failed read")) {
            m_engine->setPhase(Phase::readFailed(text));
            harness().load(QStringLiteral("ContentView"));
            return {find(QStringLiteral("failedReadSentence")), ShellTexts::failedReadSentence(text)};
        }
        if (field == QLatin1String("office's fault line")) {
            // The office's faults are its own words today; the line is handed markup directly, so
            // that it stays plain whatever the office comes to say.
            harness().load(QStringLiteral("WarrantOathSection"), {{QStringLiteral("pairing"), true}});
            auto *line = find(QStringLiteral("oathFault"));
            if (line) {
                line->setProperty("text", text);
                line->setVisible(true);
            }
            return {line, text};
        }
        if (field == QLatin1String("help of a shared control")) {
            harness().loadSource(QStringLiteral("import QtQuick\nimport Axwright\nItem {\n    id: holder\n"
                                                "    property string help\n"
                                                "    QuietButton { objectName: \"helped\"; title: \"HELP\"; help: holder.help }\n"
                                                "}\n"),
                                 QStringLiteral("HelpHolder"), {{QStringLiteral("help"), text}});
            auto *button = find(QStringLiteral("helped"));
            if (!button)
                return {};
            QTest::mouseMove(harness().window(), button->mapToScene(QPointF(button->width() / 2, 4)).toPoint());
            QQuickItem *tip = nullptr;
            // The tip opens after its delay; its text lives in the window's overlay.
            if (!QTest::qWaitFor([&] { return (tip = inWindow("helpTipText")) && tip->isVisible(); }, 30000))
                return {};
            return {tip, text};
        }
        qFatal("no such field: %s", qPrintable(field));
    }

    // The first item of that objectName anywhere in the window, popups included.
    QQuickItem *inWindow(const char *objectName) const
    {
        std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
            if (item->objectName() == QLatin1String(objectName))
                return item;
            for (auto *child : item->childItems()) {
                if (auto *found = walk(child))
                    return found;
            }
            return nullptr;
        };
        return walk(m_harness->window()->contentItem());
    }

    static QQuickItem *labelOf(QQuickItem *button)
    {
        return button ? button->findChild<QQuickItem *>(QStringLiteral("buttonLabel")) : nullptr;
    }

    // A plain-text item of the same font and text, beside the one under test: the size literal text takes.
    QSizeF literalSize(QQuickItem *item)
    {
        QQmlComponent component(harness().qml());
        component.setData("import QtQuick\nText { textFormat: Text.PlainText }\n", QUrl());
        std::unique_ptr<QObject> made(component.create());
        auto *reference = qobject_cast<QQuickItem *>(made.get());
        if (!reference)
            return {};
        reference->setParentItem(harness().window()->contentItem());
        for (const char *name : {"font", "wrapMode", "elide", "maximumLineCount", "width", "text"})
            reference->setProperty(name, item->property(name));
        return {reference->implicitWidth(), reference->implicitHeight()};
    }

    // Draws a frame, then a rich-text probe that does fetch an image from the same court through the
    // same engine, and waits for that fetch: anything the screen asked of the court before it
    // has been asked by then.
    void drawAndProbe()
    {
        QVERIFY(!harness().grab().isNull());
        QQmlComponent component(harness().qml());
        component.setData(QStringLiteral("import QtQuick\nText { textFormat: Text.RichText; text: '<img src=\"%1%2\">' }\n")
                              .arg(m_images->baseURL().toString(), QString::fromLatin1(probePath))
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> probe(component.create());
        auto *item = qobject_cast<QQuickItem *>(probe.get());
        QVERIFY(item);
        item->setParentItem(harness().window()->contentItem());
        QVERIFY(!harness().grab().isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!m_images->requests(probePath).isEmpty(), 30000);
        item->setParentItem(nullptr);
    }

    // Every text item in the window, popups included, that would read its text as anything but plain.
    QStringList textsNotPlain() const
    {
        QStringList found;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            // The text field's placeholder belongs to the style and shows only the office's own words.
            if (item->inherits("QQuickText") && !item->inherits("QQuickPlaceholderText")
                && item->property("textFormat").toInt() != Qt::PlainText) {
                found << QStringLiteral("%1 \"%2\"").arg(item->objectName(), item->property("text").toString());
            }
            for (auto *child : item->childItems())
                walk(child);
        };
        walk(m_harness->window()->contentItem());
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        AxwrightDemo::setActive(false);
        m_images = std::make_unique<TestCourt>();
        QVERIFY(m_images->listen());
        auto pixel = TestCourt::Answer::plain(200).withHeader("Content-Type", "image/png");
        pixel.body = onePixelPng();
        m_images->setDefault(probePath, pixel);
        m_court = std::make_unique<TestCourt>();
        QVERIFY(m_court->listen());
        m_engine = std::make_unique<ExecutionEngine>();
        m_engine->setHost(nullptr);
        m_store = std::make_unique<MemoryTokenStore>();
        m_office = std::make_unique<WarrantOffice>(m_store.get());
        m_office->setBaseURL(m_court->baseURL());
        m_engine->setOffice(m_office.get());
        m_updates = std::make_unique<UpdateCheck>();
        m_updates->setBaseURL(m_court->baseURL());
        m_updates->setRunningVersion(QStringLiteral("1.0"));
        // Only the banner's cases ask for the manifest; the others find the day's check done.
        UpdateStamp::write(double(QDateTime::currentSecsSinceEpoch()));
    }

    void cleanup()
    {
        m_harness.reset();
        m_updates.reset();
        m_engine.reset();
        m_office.reset();
        m_store.reset();
        m_court.reset();
        m_images.reset();
        AxwrightDemo::setActive(false);
    }

    void outsideTextIsDrawnLiterally_data()
    {
        QTest::addColumn<QString>("field");
        for (const auto *field : {"banner on the opening screen", "banner on the roster", "warrant subject's name",
                                  "warrant subject's artist", "track's name", "track's artist", "track's album",
                                  "stayed track in the aftermath", "Music's message on a failed read",
                                  "office's fault line", "help of a shared control"})
            QTest::newRow(field) << QString::fromLatin1(field);
    }

    void outsideTextIsDrawnLiterally()
    {
        QFETCH(QString, field);
        const auto text = markup(QString(field).replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char('\'')));
        const auto drawn = show(field, text);
        QVERIFY(drawn.item);
        QVERIFY(drawn.item->isVisible());
        QCOMPARE(drawn.item->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(drawn.item->property("text").toString(), drawn.text);
        // Laid out as the characters it holds: as wide and tall as the same text in plain form.
        const auto literal = literalSize(drawn.item);
        QVERIFY(literal.width() > 0);
        QCOMPARE(drawn.item->implicitWidth(), literal.width());
        QCOMPARE(drawn.item->implicitHeight(), literal.height());

        drawAndProbe();
        QList<QByteArray> asked;
        for (const auto &request : m_images->requests())
            asked << request.path;
        QCOMPARE(asked, QList<QByteArray>{probePath});
    }

    // Every text item the screens are built from reads its text as plain, whatever it shows now.
    void everyTextIsPlain_data()
    {
        QTest::addColumn<QString>("screen");
        for (const auto *screen :
             {"opening", "consent withheld", "reading", "no Block", "failed read", "empty Block", "roster",
              "roster during a run", "ceremony", "aftermath", "demonstration",
              "oath offered", "oath held", "quit alert"})
            QTest::newRow(screen) << QString::fromLatin1(screen);
    }

    void everyTextIsPlain()
    {
        QFETCH(QString, screen);
        const auto plain = QStringLiteral("Plain");
        const QList<CondemnedTrack> roster{track(1, plain, plain, plain), absent(plain + "2", plain),
                                           track(3, plain, plain, plain)};
        const auto seed = [&](const Phase &phase) {
            m_engine->seedState(roster, presentIDs(roster), warrantNaming(roster.mid(0, 2)), 2);
            m_engine->setPhase(phase);
        };
        const auto content = [&] { QVERIFY(harness().load(QStringLiteral("ContentView"))); };
        if (screen == QLatin1String("opening")) {
            offerVersion(QStringLiteral("2.0"));
            content();
        } else if (screen == QLatin1String("consent withheld")) {
            m_engine->setPhase(Phase::consentWithheld(true));
            content();
        } else if (screen == QLatin1String("reading")) {
            m_engine->setPhase(Phase::loading());
            content();
        } else if (screen == QLatin1String("no Block")) {
            m_engine->setPhase(Phase::noBlock());
            content();
        } else if (screen == QLatin1String("failed read")) {
            m_engine->setPhase(Phase::readFailed(QStringLiteral("Music said no.")));
            content();
        } else if (screen == QLatin1String("empty Block")) {
            m_engine->setPhase(Phase::emptyBlock());
            content();
        } else if (screen == QLatin1String("roster")) {
            offerVersion(QStringLiteral("2.0"));
            seed(Phase::roster());
            content();
        } else if (screen == QLatin1String("roster during a run")) {
            seed(Phase::roster());
            m_engine->setStrikeState(StrikeState::struck(), roster[0].persistentID);
            m_engine->setPhase(Phase::executing());
            content();
        } else if (screen == QLatin1String("ceremony")) {
            seed(Phase::roster());
            content();
            m_engine->setCeremonyShown(true);
            QTRY_VERIFY(!textsOf("ceremonySheet").isEmpty());
        } else if (screen == QLatin1String("aftermath")) {
            seed(Phase::roster());
            m_engine->setStrikeState(StrikeState::failed(QStringLiteral("Music refused.")), roster[0].persistentID);
            m_engine->setPhase(Phase::aftermath(true));
            content();
        } else if (screen == QLatin1String("demonstration")) {
            AxwrightDemo::setActive(true);
            seed(Phase::roster());
            content();
        } else if (screen == QLatin1String("oath offered")) {
            QVERIFY(harness().load(QStringLiteral("WarrantOathSection"), {{QStringLiteral("pairing"), true}}));
        } else if (screen == QLatin1String("oath held")) {
            m_office->setToken(QStringLiteral("court-token"));
            QVERIFY(harness().load(QStringLiteral("WarrantOathSection"), {{QStringLiteral("releasing"), true}}));
        } else if (screen == QLatin1String("quit alert")) {
            QVERIFY(harness().loadSource(QStringLiteral("import QtQuick\nimport Axwright\nItem { QuitAlert {} }\n"),
                                         QStringLiteral("QuitAlertHolder")));
            auto *alert = harness().root()->findChild<QObject *>(QStringLiteral("quitAlert"));
            QVERIFY(alert);
            QVERIFY(QMetaObject::invokeMethod(alert, "open"));
            QTRY_VERIFY(!textsOf("quitAlertTitle").isEmpty());
        }
        QVERIFY(!harness().grab().isNull());
        QVERIFY(!textsOf("").isEmpty());
        QCOMPARE(textsNotPlain(), QStringList());
    }

private:
    // The texts inside the item of that objectName anywhere in the window, popups included; every
    // text of the window for an empty name.
    QStringList textsOf(const char *objectName) const
    {
        QStringList found;
        std::function<void(QQuickItem *, bool)> walk = [&](QQuickItem *item, bool inside) {
            inside = inside || !*objectName || item->objectName() == QLatin1String(objectName);
            if (inside && item->inherits("QQuickText"))
                found << item->property("text").toString();
            for (auto *child : item->childItems())
                walk(child, inside);
        };
        walk(m_harness->window()->contentItem(), false);
        return found;
    }
};

QTEST_MAIN(OutsideTextTest)
#include "tst_outsidetext.moc"
