#include "support/WindowHarness.h"

#include "SealControl.h"

#include "AppShell.h"
#include "CeremonyTexts.h"
#include "SingleInstance.h"
#include "update/UpdateStamp.h"
#include "update/UpdateCheck.h"
#include "Theme.h"
#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "demo/DemoFlag.h"
#include "engine/ExecutionEngine.h"
#include "engine/RosterModel.h"
#include "support/StandInHosts.h"
#include "support/TestHome.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

// The ceremony sheet on a real engine: signing the writ, the hold that seals it, the roll that
// cannot be written and its retry, and the ways the sheet closes without sealing. The runs go
// through the stand-in Music library in a home of the test's own.
class CeremonyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void countSentenceAndPhrase_data();
    void countSentenceAndPhrase();
    void borderAndHintFollowTheSignature();
    void appearanceResetsTheSheet();
    void fullHoldSealsOnceAndStartsTheRun();
    void spoilingThePhraseMidHoldCancels();
    void releasingEarlySealsNothing();
    void rollThatCannotBeWrittenIsShownAndRetried();
    void reopeningAfterARollFailureShowsTheSeal();
    void escapeClosesWithoutSealing_data();
    void escapeClosesWithoutSealing();
    void stayTheHandClosesWithoutSealing_data();
    void stayTheHandClosesWithoutSealing();
    void returnOnTheSealStartsNothing();
    void theRollErrorGrowsThePopupWithoutALoop();
    void sealWithoutABridgeEndsHalted();
    void theSealStrikesWhatTheWritShowed_data();
    void theSealStrikesWhatTheWritShowed();
    void accessibility();

private:
    // A roster of n invented tracks, every one marked, in the roster phase with the sheet shown.
    void seedRoster(int n);
    // The sample library read from the stand-in Music, every Block track marked, sheet shown.
    bool readSampleLibrary();
    bool loadSheet();
    void typeSignature(const QString &text);
    void holdSeal(int milliseconds);
    [[nodiscard]] QQuickItem *item(const char *name) const { return m_harness->find(QLatin1String(name)); }
    [[nodiscard]] bool shows(const char *name) const
    {
        auto *found = item(name);
        return found && found->isVisible();
    }
    [[nodiscard]] QStringList rollFiles() const;
    // With AXWRIGHT_SHOT_DIR set, keeps a picture of the window there for a person to look at.
    void saveShot(const QString &name) const;
    [[nodiscard]] QStringList libraryTracks() const;
    [[nodiscard]] QSet<QString> libraryIDs() const;
    // Runs the stand-in library's tool on the test's library; its standard output, trimmed.
    QString tool(const QStringList &arguments) const;
    [[nodiscard]] QString documents() const { return m_home.path() + QStringLiteral("/Documents"); }

    TestHome m_home;
    QString m_library;
    std::unique_ptr<TokenStore> m_store;
    std::unique_ptr<WarrantOffice> m_office;
    std::unique_ptr<ExecutionEngine> m_engine;
    std::unique_ptr<WindowHarness> m_harness;
    QQuickItem *m_sheet = nullptr;
};

void CeremonyTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    AxwrightDemo::setActive(false);
    m_library = m_home.useLibrary(QStringLiteral("library.sqlite"));
    TestHome::closeCourt();
}

void CeremonyTest::init()
{
    // A fresh library, a fresh Documents folder and a fresh engine for every case.
    QFile::remove(m_library);
    QFile::remove(documents());
    QDir(documents()).removeRecursively();
    QVERIFY(QDir().mkpath(documents()));

    m_store = std::make_unique<TokenStore>(QStringLiteral("AxwrightCeremonyTest"), QStringLiteral("court-token"),
                                           TokenStore::Places::FileOnly);
    m_office = std::make_unique<WarrantOffice>(m_store.get());
    m_engine = std::make_unique<ExecutionEngine>();
    m_engine->setHost(standInHost());
    m_engine->setOffice(m_office.get());
    m_harness = std::make_unique<WindowHarness>(m_engine.get(), m_office.get(), nullptr);
}

void CeremonyTest::cleanup()
{
    m_harness.reset();
    m_sheet = nullptr;
    // Let a run under way finish before its engine goes.
    if (m_engine && m_engine->phase() == Phase::executing())
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->phase() != Phase::executing(), 20000);
    m_engine.reset();
    m_office.reset();
    m_store.reset();
}

void CeremonyTest::seedRoster(int n)
{
    QList<CondemnedTrack> roster;
    QSet<QString> marked;
    for (int i = 0; i < n; ++i) {
        CondemnedTrack track;
        track.persistentID = QStringLiteral("%1").arg(0xA000 + i, 16, 16, QLatin1Char('0')).toUpper();
        track.name = QStringLiteral("Song %1").arg(i + 1);
        track.artist = QStringLiteral("Artist %1").arg(i + 1);
        roster << track;
        marked << track.persistentID;
    }
    m_engine->seedState(roster, marked, std::nullopt, 0);
    m_engine->setPhase(Phase::roster());
    m_engine->setCeremonyShown(true);
}

bool CeremonyTest::readSampleLibrary()
{
    const auto binDir = qEnvironmentVariable("AXWRIGHT_BIN_DIR");
    if (binDir.isEmpty()) {
        qWarning("AXWRIGHT_BIN_DIR is not set");
        return false;
    }
    QProcess tool;
    tool.start(binDir + QStringLiteral("/axwright-music"),
               {QStringLiteral("--library"), m_library, QStringLiteral("init"), QStringLiteral("--sample")});
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning().noquote() << "axwright-music init failed:" << tool.readAllStandardError();
        return false;
    }
    m_engine->presentCredentials();
    if (!QTest::qWaitFor([&] { return m_engine->phase() != Phase::loading() && m_engine->phase() != Phase::credentials(); },
                         20000))
        return false;
    if (m_engine->phase() != Phase::roster() || m_engine->marked().isEmpty()) {
        qWarning().noquote() << "the read ended in" << m_engine->phaseName();
        return false;
    }
    m_engine->setCeremonyShown(true);
    return true;
}

bool CeremonyTest::loadSheet()
{
    m_sheet = m_harness->load(QStringLiteral("CeremonySheet"));
    if (!m_sheet)
        return false;
    // The harness stretches its root over the window; give the sheet back its own size, as the
    // popup that presents it does.
    m_sheet->setWidth(m_sheet->implicitWidth());
    m_sheet->setHeight(m_sheet->implicitHeight());
    connect(m_sheet, &QQuickItem::implicitHeightChanged, m_sheet,
            [sheet = m_sheet] { sheet->setHeight(sheet->implicitHeight()); });
    m_harness->window()->requestActivate();
    if (!QTest::qWaitForWindowActive(m_harness->window()))
        return false;
    auto *field = item("signatureField");
    if (!field)
        return false;
    if (!field->hasActiveFocus())
        m_harness->click(field);
    return field->hasActiveFocus();
}

void CeremonyTest::typeSignature(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(m_harness->window(), c.toLatin1());
}

// Holds the seal with the pointer for that long by the hand's own times and the seal's clock, which
// the test keeps: however slow this machine, a hold of 1.7 s is let go before two seconds.
void CeremonyTest::holdSeal(int milliseconds)
{
    auto *seal = qobject_cast<SealControl *>(item("seal"));
    QVERIFY(seal);
    auto *hold = seal->hold();
    auto clock = std::make_shared<qint64>(0);
    hold->setClock([clock] { return *clock; });
    const QPointF centre = seal->mapToScene(QPointF(seal->width() / 2, seal->height() / 2));
    const auto send = [&](QEvent::Type type, quint64 at) {
        const auto buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, centre, centre, m_harness->window()->mapToGlobal(centre), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        event.setTimestamp(at);
        QCoreApplication::sendEvent(m_harness->window(), &event);
    };
    send(QEvent::MouseButtonPress, 0);
    QVERIFY(seal->pressed());
    *clock = milliseconds;
    if (milliseconds >= SealHold::duration()) {
        // The clock's wake came while the hand still held.
        QPointer<SealControl> alive(seal);
        hold->wake();
        QTRY_VERIFY(!alive || !alive->pressed());
        if (!alive)
            return;
    }
    send(QEvent::MouseButtonRelease, quint64(milliseconds));
}

void CeremonyTest::saveShot(const QString &name) const
{
    const auto dir = qEnvironmentVariable("AXWRIGHT_SHOT_DIR");
    if (!dir.isEmpty())
        m_harness->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QStringList CeremonyTest::rollFiles() const
{
    return QDir(documents() + QStringLiteral("/Cantorex/Mortuary Rolls")).entryList(QDir::Files);
}

QStringList CeremonyTest::libraryTracks() const
{
    QProcess tool;
    tool.start(qEnvironmentVariable("AXWRIGHT_BIN_DIR") + QStringLiteral("/axwright-music"),
               {QStringLiteral("--library"), m_library, QStringLiteral("list")});
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QSet<QString> CeremonyTest::libraryIDs() const
{
    QSet<QString> ids;
    for (const auto &line : libraryTracks())
        ids.insert(line.section(QLatin1Char('\t'), 0, 0));
    return ids;
}

QString CeremonyTest::tool(const QStringList &arguments) const
{
    QProcess run;
    run.start(qEnvironmentVariable("AXWRIGHT_BIN_DIR") + QStringLiteral("/axwright-music"),
              QStringList{QStringLiteral("--library"), m_library} + arguments);
    run.waitForFinished(30000);
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

void CeremonyTest::countSentenceAndPhrase_data()
{
    QTest::addColumn<int>("marked");
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("instruction");
    QTest::addRow("one") << 1 << "1 subject stands condemned." << "SIGN THE WRIT · TYPE CONDEMN 1";
    QTest::addRow("twelve") << 12 << "12 subjects stand condemned." << "SIGN THE WRIT · TYPE CONDEMN 12";
}

void CeremonyTest::countSentenceAndPhrase()
{
    QFETCH(int, marked);
    QFETCH(QString, opening);
    QFETCH(QString, instruction);
    seedRoster(marked);
    QVERIFY(loadSheet());

    const auto texts = m_harness->texts();
    QVERIFY(texts.contains(QStringLiteral("WRIT OF EXECUTION")));
    QVERIFY(texts.contains(QStringLiteral("BY DECREE OF THE CROWN")));
    QVERIFY(texts.contains(instruction));
    QVERIFY(texts.contains(QStringLiteral("HOLD TO CARRY OUT THE SENTENCE")));
    QVERIFY(texts.contains(QStringLiteral("STAY THE HAND")));
    QVERIFY2(item("countSentence")->property("text").toString().startsWith(opening),
             qPrintable(item("countSentence")->property("text").toString()));
    QCOMPARE(item("signatureField")->property("placeholderText").toString(), CeremonyTexts::requiredPhrase(marked));
    QCOMPARE(m_sheet->implicitWidth(), 560.0);
    // As tall as its content: the last item, "STAY THE HAND", ends 36 points above the bottom.
    auto *stay = item("stayTheHand");
    QCOMPARE(stay->mapToItem(m_sheet, QPointF(0, stay->height())).y() + 36, m_sheet->implicitHeight());
    saveShot(QStringLiteral("ceremony-empty"));
    // Until the phrase is right the seal is dimmed and closed to the pointer.
    QVERIFY(!item("seal")->isEnabled());
    QCOMPARE(item("seal")->opacity(), 0.35);
}

void CeremonyTest::borderAndHintFollowTheSignature()
{
    seedRoster(2);
    QVERIFY(loadSheet());
    auto *border = item("signatureBackground")->property("border").value<QObject *>();
    QVERIFY(border);
    const auto borderColour = [&] { return border->property("color").value<QColor>(); };
    auto *seal = item("seal");

    QCOMPARE(borderColour(), Theme::ash());
    QVERIFY(!shows("phraseHint"));

    // Return on a wrong phrase shows the hint; it does not seal.
    typeSignature(QStringLiteral("condemn"));
    QVERIFY(!shows("phraseHint"));
    QTest::keyClick(m_harness->window(), Qt::Key_Return);
    QVERIFY(shows("phraseHint"));
    QCOMPARE(m_harness->findText(QStringLiteral("The writ requires the exact words."))->isVisible(), true);

    // From now on the hint and the border follow every keystroke.
    saveShot(QStringLiteral("ceremony-invalid-hint"));
    typeSignature(QStringLiteral(" 2"));
    QVERIFY(!shows("phraseHint"));
    QCOMPARE(borderColour(), Theme::blood());
    saveShot(QStringLiteral("ceremony-valid"));
    QVERIFY(seal->isEnabled());
    QCOMPARE(seal->opacity(), 1.0);
    typeSignature(QStringLiteral("2"));
    QVERIFY(shows("phraseHint"));
    QCOMPARE(borderColour(), Theme::ash());
    QVERIFY(!seal->isEnabled());
    QTest::keyClick(m_harness->window(), Qt::Key_Backspace);
    QVERIFY(!shows("phraseHint"));
    QCOMPARE(borderColour(), Theme::blood());

    // Return on the right phrase turns the hint off for good, and seals nothing.
    QTest::keyClick(m_harness->window(), Qt::Key_Return);
    QVERIFY(!shows("phraseHint"));
    typeSignature(QStringLiteral("9"));
    QVERIFY(!shows("phraseHint"));
    QCOMPARE(borderColour(), Theme::ash());
    QCOMPARE(m_engine->phase(), Phase::roster());
    QVERIFY(m_engine->ceremonyShown());
    QVERIFY(rollFiles().isEmpty());
}

void CeremonyTest::appearanceResetsTheSheet()
{
    seedRoster(3);
    QVERIFY(loadSheet());
    typeSignature(QStringLiteral("condemn 4"));
    QTest::keyClick(m_harness->window(), Qt::Key_Return);
    QVERIFY(shows("phraseHint"));

    // A new presentation starts blank: no signature, no hint.
    QVERIFY(loadSheet());
    QCOMPARE(m_sheet->property("signature").toString(), QString());
    QCOMPARE(m_sheet->property("showsPhraseHint").toBool(), false);
    QVERIFY(!shows("phraseHint"));
    QVERIFY(shows("seal"));
}

void CeremonyTest::fullHoldSealsOnceAndStartsTheRun()
{
    QVERIFY(readSampleLibrary());
    const int marked = int(m_engine->marked().size());
    const int tracksBefore = int(libraryTracks().size());
    QVERIFY(tracksBefore >= marked);
    QVERIFY(loadSheet());
    QStringList phases;
    connect(m_engine.get(), &ExecutionEngine::phaseChanged, this, [&] { phases << m_engine->phaseName(); });

    typeSignature(QStringLiteral("  condemn %1 ").arg(marked));
    QVERIFY(item("seal")->isEnabled());
    holdSeal(2300);

    // The seal went through once: one roll, the sheet closed, the run carried out every sentence.
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->phaseName(), QStringLiteral("aftermath"), 20000);
    QVERIFY(!m_engine->phaseFlag());
    QVERIFY(!m_engine->ceremonyShown());
    QCOMPARE(rollFiles().size(), 1);
    QCOMPARE(m_engine->struckCount(), marked);
    QCOMPARE(int(libraryTracks().size()), tracksBefore - marked);
    QCOMPARE(phases, (QStringList{QStringLiteral("executing"), QStringLiteral("aftermath")}));
}

void CeremonyTest::spoilingThePhraseMidHoldCancels()
{
    seedRoster(2);
    QVERIFY(loadSheet());
    typeSignature(QStringLiteral("CONDEMN 2"));
    auto *seal = item("seal");
    QVERIFY(seal->isEnabled());
    const auto centre = seal->mapToScene(QPointF(seal->width() / 2, seal->height() / 2)).toPoint();
    QTest::mousePress(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre);
    QVERIFY(seal->property("pressed").toBool());
    QTest::qWait(1000);
    saveShot(QStringLiteral("ceremony-mid-hold"));

    // One keystroke too many: the seal goes dim and the hold is over at once.
    typeSignature(QStringLiteral("0"));
    QVERIFY(!seal->isEnabled());
    QVERIFY(!seal->property("pressed").toBool());
    QCOMPARE(seal->property("fill").toReal(), 0.0);
    QTest::qWait(1600);
    QTest::mouseRelease(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre);

    // Put right again, it takes no hold without a new press.
    QTest::keyClick(m_harness->window(), Qt::Key_Backspace);
    QVERIFY(seal->isEnabled());
    QTest::qWait(500);
    QCOMPARE(m_engine->phase(), Phase::roster());
    QVERIFY(m_engine->ceremonyShown());
    QVERIFY(rollFiles().isEmpty());
}

void CeremonyTest::releasingEarlySealsNothing()
{
    seedRoster(2);
    QVERIFY(loadSheet());
    typeSignature(QStringLiteral("condemn 2"));
    holdSeal(1700);
    QTest::qWait(800);
    QCOMPARE(m_engine->phase(), Phase::roster());
    QVERIFY(m_engine->ceremonyShown());
    QVERIFY(rollFiles().isEmpty());
}

void CeremonyTest::rollThatCannotBeWrittenIsShownAndRetried()
{
    QVERIFY(readSampleLibrary());
    const int marked = int(m_engine->marked().size());
    const int tracksBefore = int(libraryTracks().size());
    // A file where the Documents folder should be: the roll has nowhere to go.
    QVERIFY(QDir(documents()).removeRecursively());
    {
        QFile obstacle(documents());
        QVERIFY(obstacle.open(QIODevice::WriteOnly));
        obstacle.write("not a folder");
    }
    QVERIFY(loadSheet());
    typeSignature(QStringLiteral("condemn %1").arg(marked));
    holdSeal(2300);

    // Nothing struck: the sheet stays, the seal gives way to the failure.
    QTRY_VERIFY(m_engine->hasRollError());
    QCOMPARE(m_engine->phase(), Phase::roster());
    QVERIFY(m_engine->ceremonyShown());
    QCOMPARE(int(libraryTracks().size()), tracksBefore);
    QVERIFY(shows("rollErrorBlock"));
    QVERIFY(!shows("seal"));
    QVERIFY(m_harness->findText(QStringLiteral("THE ROLL COULD NOT BE WRITTEN. NO RECORD, NO EXECUTION.")));
    QCOMPARE(item("rollErrorText")->property("text").toString(), m_engine->rollErrorText());
    QVERIFY(!m_engine->rollErrorText().isEmpty());
    QVERIFY(shows("retryRoll"));
    QVERIFY(!shows("retryRefusal"));
    saveShot(QStringLiteral("ceremony-roll-error"));

    // A spoilt signature withdraws the retry; put right, it is offered again.
    typeSignature(QStringLiteral("x"));
    QVERIFY(!shows("retryRoll"));
    QVERIFY(shows("retryRefusal"));
    QVERIFY(m_harness->findText(QStringLiteral("The writ requires the exact words before another attempt.")));
    QTest::keyClick(m_harness->window(), Qt::Key_Backspace);
    QVERIFY(shows("retryRoll"));

    // A retry while the obstacle stands fails again and strikes nothing.
    m_harness->click(item("retryRoll"));
    QVERIFY(m_engine->hasRollError());
    QCOMPARE(m_engine->phase(), Phase::roster());
    QCOMPARE(int(libraryTracks().size()), tracksBefore);

    // With the obstacle gone, the retry writes the roll and the run goes ahead.
    QVERIFY(QFile::remove(documents()));
    m_harness->click(item("retryRoll"));
    QVERIFY(!m_engine->hasRollError());
    QVERIFY(!m_engine->ceremonyShown());
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->phaseName(), QStringLiteral("aftermath"), 20000);
    QCOMPARE(rollFiles().size(), 1);
    QCOMPARE(int(libraryTracks().size()), tracksBefore - marked);
}

void CeremonyTest::reopeningAfterARollFailureShowsTheSeal()
{
    seedRoster(2);
    QVERIFY(QDir(documents()).removeRecursively());
    {
        QFile obstacle(documents());
        QVERIFY(obstacle.open(QIODevice::WriteOnly));
    }
    QVERIFY(loadSheet());
    typeSignature(QStringLiteral("condemn 2"));
    holdSeal(2300);
    QTRY_VERIFY(m_engine->hasRollError());
    QVERIFY(shows("rollErrorBlock"));

    // Stay the hand, then draw up the warrant again: a clean sheet with the seal, not the old error.
    m_harness->click(item("stayTheHand"));
    QVERIFY(!m_engine->ceremonyShown());
    m_engine->setCeremonyShown(true);
    QVERIFY(loadSheet());
    QVERIFY(!m_engine->hasRollError());
    QVERIFY(!shows("rollErrorBlock"));
    QVERIFY(shows("seal"));
    QCOMPARE(m_sheet->property("signature").toString(), QString());
    QVERIFY(!item("seal")->isEnabled());
}

void CeremonyTest::escapeClosesWithoutSealing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addRow("nothing typed") << QString();
    QTest::addRow("a wrong phrase") << QStringLiteral("condemn 9");
    QTest::addRow("the right phrase") << QStringLiteral("condemn 2");
}

void CeremonyTest::escapeClosesWithoutSealing()
{
    QFETCH(QString, typed);
    seedRoster(2);
    QVERIFY(loadSheet());
    typeSignature(typed);
    QTest::keyClick(m_harness->window(), Qt::Key_Escape);
    QVERIFY(!m_engine->ceremonyShown());
    QCOMPARE(m_engine->phase(), Phase::roster());
    QVERIFY(rollFiles().isEmpty());
}

void CeremonyTest::stayTheHandClosesWithoutSealing_data()
{
    QTest::addColumn<int>("key");
    QTest::addRow("clicked") << 0;
    QTest::addRow("Return") << int(Qt::Key_Return);
    QTest::addRow("Enter") << int(Qt::Key_Enter);
    QTest::addRow("Space") << int(Qt::Key_Space);
}

void CeremonyTest::stayTheHandClosesWithoutSealing()
{
    QFETCH(int, key);
    seedRoster(2);
    QVERIFY(loadSheet());
    typeSignature(QStringLiteral("condemn 2"));
    if (key == 0) {
        m_harness->click(item("stayTheHand"));
    } else {
        item("stayTheHand")->forceActiveFocus();
        QTest::keyClick(m_harness->window(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }
    QVERIFY(!m_engine->ceremonyShown());
    QCOMPARE(m_engine->phase(), Phase::roster());
    QVERIFY(rollFiles().isEmpty());
}

// The writ signed, the seal focused: Return and Enter, pressed or held, start no hold and seal nothing.
void CeremonyTest::returnOnTheSealStartsNothing()
{
    seedRoster(2);
    QVERIFY(loadSheet());
    typeSignature(QStringLiteral("condemn 2"));
    auto *seal = item("seal");
    QVERIFY(seal && seal->isEnabled());
    seal->forceActiveFocus();
    QVERIFY(seal->hasActiveFocus());
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(m_harness->window(), key, modifiers);
        QTest::keyPress(m_harness->window(), key, modifiers);
        QVERIFY(!seal->property("pressed").toBool());
        QTest::keyRelease(m_harness->window(), key, modifiers);
    }
    QVERIFY(m_engine->ceremonyShown());
    QCOMPARE(m_engine->phase(), Phase::roster());
    QVERIFY(rollFiles().isEmpty());
}

// In the office's own window, the sheet's popup takes the roll error's height from the sheet alone.
void CeremonyTest::theRollErrorGrowsThePopupWithoutALoop()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
    QVERIFY(readSampleLibrary());
    QVERIFY(QDir(documents()).removeRecursively());
    {
        QFile obstacle(documents());
        QVERIFY(obstacle.open(QIODevice::WriteOnly));
    }
    // The office's window with its update banner, which asks nothing today.
    UpdateStamp::write(double(QDateTime::currentSecsSinceEpoch()));
    auto updates = std::make_unique<UpdateCheck>();
    m_harness = std::make_unique<WindowHarness>(m_engine.get(), m_office.get(), updates.get());
    const auto release = qScopeGuard([&] { m_harness.reset(); });
    auto *window = m_harness->openOffice();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The sample was read with the sheet shown.
    QVERIFY(m_engine->ceremonyShown());
    const auto named = [window](const char *name) { return window->findChild<QQuickItem *>(QLatin1String(name)); };
    QTRY_VERIFY(named("ceremonySheet") && named("ceremonySheet")->isVisible());
    auto *popup = window->findChild<QObject *>(QStringLiteral("ceremonyPopup"));
    QVERIFY(popup);
    QTRY_VERIFY(popup->property("opened").toBool());
    m_engine->sealCompleted();
    QTRY_VERIFY(m_engine->hasRollError());
    QTRY_VERIFY(named("rollErrorBlock")->isVisible());
    auto *sheet = named("ceremonySheet");
    QTRY_COMPARE(popup->property("height").toReal(), sheet->implicitHeight());
    QCOMPARE(sheet->height(), sheet->implicitHeight());
}

void CeremonyTest::sealWithoutABridgeEndsHalted()
{
    // No library to strike in: the roll is written, nothing can be heard.
    m_engine->setHost(nullptr);
    seedRoster(3);
    QVERIFY(loadSheet());
    typeSignature(QStringLiteral("condemn 3"));
    holdSeal(2300);
    QTRY_COMPARE(m_engine->phaseName(), QStringLiteral("aftermath"));
    QVERIFY(m_engine->phaseFlag());
    QCOMPARE(m_engine->unheardCount(), 3);
    QCOMPARE(rollFiles().size(), 1);
}

void CeremonyTest::theSealStrikesWhatTheWritShowed_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addRow("a URL handed over") << "url";
    QTest::addRow("coming back to the window") << "return";
    QTest::addRow("a re-read asked for") << "read";
    QTest::addRow("a mark taken off and put back") << "toggle";
}

// A track joins The Block while the writ is open, and something asks for a fresh read: the writ
// still names what it named, and the seal strikes exactly that. A change of marks tears it up.
void CeremonyTest::theSealStrikesWhatTheWritShowed()
{
    QFETCH(QString, meanwhile);
    QVERIFY(readSampleLibrary());
    QVERIFY(loadSheet());
    const auto shown = m_engine->marked();
    const int count = int(shown.size());
    const auto sentence = item("countSentence")->property("text").toString();

    const auto late = tool({QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("Late Arrival"),
                            QStringLiteral("--artist"), QStringLiteral("Nobody Saw")});
    QVERIFY(!late.isEmpty());
    tool({QStringLiteral("block"), QStringLiteral("add"), late});
    QVERIFY(tool({QStringLiteral("block"), QStringLiteral("show")}).contains(late));
    const auto before = libraryIDs();
    QVERIFY(before.contains(late));

    if (meanwhile == "url") {
        SingleInstance office(m_engine.get(), QDBusConnection::sessionBus(), nullptr, m_office.get());
        QCOMPARE(office.answer(SingleInstance::Request::Open), AppShell::ReturnAction::Nothing);
    } else if (meanwhile == "return") {
        QCOMPARE(AppShell::comeBack(m_engine.get(), m_office.get()), AppShell::ReturnAction::Nothing);
    } else if (meanwhile == "read") {
        m_engine->readBlock();
    } else {
        m_engine->toggleRow(0);
        QVERIFY(!m_engine->ceremonyShown()); // the writ is torn up at once
        m_engine->toggleRow(0);
        QCOMPARE(m_engine->marked(), shown);
    }
    const bool torn = meanwhile == "toggle";
    QCOMPARE(m_engine->phase(), Phase::roster());
    QCOMPARE(m_engine->marked(), shown);
    QCOMPARE(m_engine->ceremonyShown(), !torn);
    QCOMPARE(item("countSentence")->property("text").toString(), sentence);

    typeSignature(QStringLiteral("condemn %1").arg(count));
    QVERIFY(item("seal")->isEnabled());
    holdSeal(2300);
    if (torn) {
        // The hold completed on a writ that no longer stands: nothing was written or struck.
        QTRY_VERIFY(!item("seal")->property("pressed").toBool());
        QCOMPARE(m_engine->phase(), Phase::roster());
        QVERIFY(rollFiles().isEmpty());
        QCOMPARE(libraryIDs(), before);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->phaseName(), QStringLiteral("aftermath"), 20000);
    QVERIFY(!m_engine->phaseFlag());
    QCOMPARE(m_engine->struckCount(), count);
    QCOMPARE(rollFiles().size(), 1);
    QCOMPARE(libraryIDs(), before - shown);
    QVERIFY(libraryIDs().contains(late));
}

void CeremonyTest::accessibility()
{
    QAccessible::setActive(true);
    seedRoster(2);
    QVERIFY(loadSheet());

    auto *field = QAccessible::queryAccessibleInterface(item("signatureField"));
    QVERIFY(field);
    QCOMPARE(field->role(), QAccessible::EditableText);
    QVERIFY(field->text(QAccessible::Name).contains(QStringLiteral("CONDEMN 2")));

    auto *stay = QAccessible::queryAccessibleInterface(item("stayTheHand"));
    QVERIFY(stay);
    QCOMPARE(stay->role(), QAccessible::Button);
    QCOMPARE(stay->text(QAccessible::Name), QStringLiteral("STAY THE HAND"));

    // The seal's press action, with a valid signature, is still no hold: nothing is sealed.
    typeSignature(QStringLiteral("condemn 2"));
    auto *seal = QAccessible::queryAccessibleInterface(item("seal"));
    QVERIFY(seal);
    QCOMPARE(seal->role(), QAccessible::Button);
    QCOMPARE(seal->text(QAccessible::Name), QStringLiteral("Hold to carry out the sentence"));
    if (auto *actions = seal->actionInterface())
        actions->doAction(QAccessibleActionInterface::pressAction());
    QTest::qWait(2300);
    QCOMPARE(m_engine->phase(), Phase::roster());
    QVERIFY(m_engine->ceremonyShown());

    // The press action of "STAY THE HAND" does what a click does.
    if (auto *actions = stay->actionInterface())
        actions->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(!m_engine->ceremonyShown());
}

QTEST_MAIN(CeremonyTest)
#include "tst_ceremony.moc"
