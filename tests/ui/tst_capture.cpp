// The capture mode: the frames, the picture at twice the size, its failures, the task that drives
// them, and whole launches of the office that capture each demonstration scene.

#include "Capture.h"
#include "Theme.h"
#include "WindowPlacement.h"
#include "demo/DemoFlag.h"
#include "support/TestHome.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QScreen>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <memory>

namespace {

// A small scene with every layer the office's window has: the window's own colour, items, and a
// popup in the overlay above them.
const QByteArray sceneQml = R"(
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
Window {
    width: 1000; height: 760; visible: true; color: "#0a0a0a"
    Rectangle { objectName: "bar"; x: 100; y: 100; width: 200; height: 50; color: "#b3121c" }
    // Stripes one pixel wide at twice the size: an enlarged picture would show them two pixels wide.
    Image { x: 800; y: 100; width: 20; height: 5; smooth: false; source: "%1" }
    Text { x: 100; y: 200; text: "THE AXWRIGHT"; color: "#ede6d6"; font.pixelSize: 40; font.weight: Font.ExtraBold }
    Popup {
        x: 600; y: 400; width: 200; height: 100; visible: true
        background: Rectangle { color: "#161514" }
    }
}
)";

// The defaults describe a launch that failed, so a result returned before anything was learned
// cannot pass for a clean exit with status 0.
struct ProcessResult
{
    bool started = false;
    // Set when the process outlived the wait and was killed. The status and exit then keep their
    // defaults, because the way a killed process ended says nothing about the office.
    bool keptRunning = false;
    int status = -1;
    QProcess::ExitStatus exit = QProcess::CrashExit;
    QByteArray standardError;
};

QString executable()
{
    const auto dir = qEnvironmentVariable("AXWRIGHT_BIN_DIR", QCoreApplication::applicationDirPath());
    return QDir(dir).filePath(QStringLiteral("axwright"));
}

// Counts exact matches only, alpha included. Pixels blended at the edge of a letter or shape do
// not count, so text yields fewer pixels than the eye would guess.
int countOf(const QImage &picture, QColor colour, QRect area = QRect())
{
    // In this format a scan line can be read as an array of QRgb and the colours are not
    // premultiplied, so they compare directly with colour.rgba().
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // A null rectangle stands for the whole picture. Any other is clipped to the picture, which
    // keeps the loops inside the scan lines; one that lies wholly outside counts nothing.
    area = area.isNull() ? image.rect() : area.intersected(image.rect());
    const QRgb wanted = colour.rgba();
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. An area of
    // QRect(0, 300, 1400, 1100) runs from row 300 to row 1399.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            count += line[x] == wanted;
    }
    return count;
}

} // namespace

// Some cases call Capture inside this process, on a scene from openScene(); others start the built
// office through launch() and judge its exit, its error output and its files. Both kinds share one
// temporary folder for the whole run, so each case needs file names of its own.
class tst_Capture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test calls this after every test function, and after each data row of one, including
    // those that failed.
    void cleanup();

    void frames_data();
    void frames();
    void theWindowLookedFor();
    void shotOfTheContent();
    void shotReplacesAFile();
    void shotFailures_data();
    void shotFailures();
    void taskWritesAfterFraming();
    void taskWithoutAWindow_data();
    void taskWithoutAWindow();
    void taskWithoutAPathOnlyFrames();

    void scenes_data();
    void scenes();
    void missingFolderFailsTheLaunch();
    void shotAsLastArgumentKeepsRunning();
    void shotWithoutDemonstrationOpensTheOffice();
    void refusal_data();
    void refusal();
    void anUnknownSceneIsRefused_data();
    void anUnknownSceneIsRefused();

private:
    // The window belongs to m_qml. The pointer is good until the next openScene() or cleanup().
    // Null means that the scene did not load or was not exposed.
    QQuickWindow *openScene();
    QProcessEnvironment officeEnvironment();
    ProcessResult launch(const QStringList &arguments, int waitMs = 60000);
    QImage shotOf(const QString &scene);

    QTemporaryDir m_dir;
    // Owns the scene's engine and, through it, the window.
    std::unique_ptr<QQmlApplicationEngine> m_qml;
    // The statuses the capture asked to exit with, in order, collected by the hook set in
    // initTestCase().
    QList<int> m_exits;
    QUrl m_pattern;
    // Pictures by scene name, so that rows about the same scene share one launch.
    QHash<QString, QImage> m_shots;
};

void tst_Capture::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Forty by ten pixels shown in an item of 20 by 5: at twice the size each column of the file
    // falls on exactly one column of the picture.
    QImage stripes(40, 10, QImage::Format_RGB32);
    // Even columns are blood and odd ones ink. That leaves 20 blood columns of 10 pixels, the 20 *
    // 10 that shotOfTheContent() adds to its count.
    for (int x = 0; x < stripes.width(); ++x) {
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixelColor(x, y, x % 2 ? Theme::ink() : Theme::blood());
    }
    const auto pattern = m_dir.filePath(QStringLiteral("stripes.png"));
    QVERIFY(stripes.save(pattern));
    m_pattern = QUrl::fromLocalFile(pattern);
    // Recording the status lets a test go on after the capture asks to exit and compare what was
    // asked. The hook holds this object, which therefore has to outlive any capture still running.
    Capture::setExit([this](int status) { m_exits << status; });
}

void tst_Capture::cleanup()
{
    // Destroying the engine takes its window along. The cases that expect Capture to find no
    // window depend on this.
    m_qml.reset();
    m_exits.clear();
}

QQuickWindow *tst_Capture::openScene()
{
    // Replacing the engine destroys the scene of an earlier call, so pointers into that scene must
    // not be used afterwards.
    m_qml = std::make_unique<QQmlApplicationEngine>();
    // The stripes' address takes the place of %1 in the QML. loadData() reports no failure by
    // itself; a scene with errors shows as an empty list of root objects.
    m_qml->loadData(QString::fromUtf8(sceneQml).arg(m_pattern.toString()).toUtf8());
    if (m_qml->rootObjects().isEmpty())
        return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(m_qml->rootObjects().first());
    if (window && !QTest::qWaitForWindowExposed(window))
        return nullptr;
    return window;
}

// The presentation frame fitted to the window's screen, as a demonstration on screen gets it.
static QRect presentationOn(QWindow *window)
{
    // The capture states its frame with the decorations included, while geometry() is the content
    // alone. With margins of 10 left, right and below and 30 above, the frame at (200, 140) of
    // 1400 × 1060 gives content at (210, 170) of 1380 × 1020.
    const QRect frame = Capture::frameFor(false).frame;
    const QMargins margins = window->frameMargins();
    const QRect content = frame.marginsRemoved(margins);
    // Computed from the screen at hand rather than written as numbers, because the screen and the
    // decorations differ between platforms.
    return WindowPlacement::fitted(content.size(), content.topLeft(), window->screen()->availableGeometry(), margins,
                                   window->minimumSize());
}

void tst_Capture::frames_data()
{
    QTest::addColumn<bool>("hasPath");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QSize>("content");
    // Without a path only the frame is set, and fitted to the screen.
    QTest::addRow("picture") << true << QRect(60, 60, 1440, 940) << QSize(1440, 900);
    // The empty size is only a filler: frames() does not compare the content size when there is no
    // path.
    QTest::addRow("presentation") << false << QRect(200, 140, 1400, 1060) << QSize();
}

void tst_Capture::frames()
{
    QFETCH(bool, hasPath);
    QFETCH(QRect, frame);
    QFETCH(QSize, content);

    const auto chosen = Capture::frameFor(hasPath);
    QCOMPARE(chosen.frame, frame);
    // A content size comes with a path and only then.
    QCOMPARE(chosen.contentSize.has_value(), hasPath);

    auto *window = openScene();
    QVERIFY(window);
    Capture::applyFrame(window, chosen);
    // The frame counts whatever the platform draws around the content; the content size, where
    // one is set, is the content's alone.
    if (hasPath) {
        // Only the corner of the frame is compared, since its outer size depends on the
        // decorations. The checks retry because a window system may carry out a move or resize
        // later than it was asked.
        QTRY_COMPARE(window->frameGeometry().topLeft(), frame.topLeft());
        QTRY_COMPARE(window->size(), content);
    } else {
        // On screen the frame is the capture's as far as the screen's available area holds it.
        QTRY_COMPARE(window->geometry(), presentationOn(window));
    }
    // The scene's root item follows the window's size through events, so it too may need a moment.
    QTRY_COMPARE(window->contentItem()->size(), QSizeF(window->size()));
}

void tst_Capture::theWindowLookedFor()
{
    // Holds only while no window of an earlier case is left, which cleanup() sees to.
    QVERIFY(!Capture::findWindow());
    auto *window = openScene();
    QVERIFY(window);
    // A window that cannot take focus (a splash, a tool tip) is not the office's.
    QQuickWindow tip;
    // Set before show(), so that the window is a tool tip from the moment it appears. It is shown
    // after the scene, so taking the newest visible window would give the wrong one.
    tip.setFlags(Qt::ToolTip);
    tip.show();
    QCOMPARE(Capture::findWindow(), window);
    // The tool tip is still on screen here, so a null answer shows both that a hidden window does
    // not count and that the tip is not taken in its place.
    window->hide();
    QVERIFY(!Capture::findWindow());
}

void tst_Capture::shotOfTheContent()
{
    auto *window = openScene();
    QVERIFY(window);
    Capture::applyFrame(window, Capture::frameFor(true));
    // The picture must wait for this size. Taken while the scene still had its own 1000 × 760, it
    // would come out at 2000 × 1520.
    QTRY_COMPARE(window->contentItem()->size(), QSizeF(1440, 900));

    const auto path = m_dir.filePath(QStringLiteral("content.png"));
    const auto outcome = Capture::renderShot(window, path);
    QCOMPARE(outcome.status, int(Capture::Written));
    QVERIFY(outcome.message.isEmpty());

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    // Twice the content size of 1440 × 900.
    QCOMPARE(image.size(), QSize(2880, 1800));
    QVERIFY(image.hasAlphaChannel());
    // The window's colour everywhere nothing else is drawn, the content at twice its place,
    // and the overlay's popup drawn too.
    for (const QPoint corner : {QPoint(0, 0), QPoint(2879, 0), QPoint(0, 1799), QPoint(2879, 1799)})
        QCOMPARE(image.pixelColor(corner), Theme::ink());
    // The bar starts at (100, 100), which is (200, 200) in the picture; this point is one pixel
    // inside that corner.
    QCOMPARE(image.pixelColor(201, 201), Theme::blood());
    // The bar ends at (300, 150), so at (600, 300) in the picture. This point lies just inside the
    // far corner and the next one just outside it.
    QCOMPARE(image.pixelColor(598, 298), Theme::blood());
    QCOMPARE(image.pixelColor(602, 302), Theme::ink());
    // The popup covers 600 to 800 by 400 to 500, in the picture 1200 to 1600 by 800 to 1000, so
    // this point is well within it.
    QCOMPARE(image.pixelColor(1300, 900), Theme::iron());
    // Drawn at twice the size, not enlarged from the window's own size.
    for (int x = 1600; x < 1640; ++x)
        QCOMPARE(image.pixelColor(x, 205), x % 2 ? Theme::ink() : Theme::blood());
    // The bar of 200 × 50 becomes 400 × 100 and the stripes add 200, making 40200. The exact
    // number also rules out blurred edges and stray blood elsewhere.
    QCOMPARE(countOf(image, Theme::blood()), 400 * 100 + 20 * 10);
    // How many pixels of the text are pure bone depends on the font and its smoothing, so only
    // their presence is required.
    QVERIFY(countOf(image, Theme::bone()) > 0);
}

void tst_Capture::shotReplacesAFile()
{
    auto *window = openScene();
    QVERIFY(window);
    const auto path = m_dir.filePath(QStringLiteral("replaced.png"));
    {
        // The old content is no picture, so one that can be read afterwards must come from the
        // capture. The block closes the file, and so flushes it, before the capture writes to the
        // same path.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    // A path relative to the working directory lands there.
    const auto previous = QDir::currentPath();
    // The working directory belongs to the whole process. It is put back before the outcome is
    // compared, because a failed comparison leaves the function at once and would strand the later
    // cases here.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const auto outcome = Capture::renderShot(window, QStringLiteral("replaced.png"));
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(outcome.status, int(Capture::Written));
    const QImage image(path);
    // No frame was applied, so the size is taken from the window itself.
    QCOMPARE(image.size(), window->size() * 2);
}

void tst_Capture::shotFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("hasPath");
    QTest::addColumn<bool>("reported");
    QTest::addRow("no path") << QString() << false << false;
    QTest::addRow("missing folder") << QStringLiteral("missing/folder/shot.png") << true << true;
    // Having a path but an empty one marks the row for which shotFailures() puts in the test's own
    // folder, a place no file can be written over.
    QTest::addRow("a folder") << QString() << true << true;
}

void tst_Capture::shotFailures()
{
    QFETCH(QString, path);
    QFETCH(bool, hasPath);
    QFETCH(bool, reported);
    if (hasPath && path.isEmpty())
        path = m_dir.path();
    else if (hasPath)
        path = m_dir.filePath(path);

    auto *window = openScene();
    QVERIFY(window);
    const auto outcome = Capture::renderShot(window, hasPath ? std::optional(path) : std::nullopt);
    QCOMPARE(outcome.status, int(Capture::Failed));
    if (reported) {
        QVERIFY2(outcome.message.startsWith(QStringLiteral("SHOT FAILED: ")), qPrintable(outcome.message));
        QVERIFY(outcome.message.endsWith(QLatin1Char('\n')));
        // The path it could not write, then the reason.
        const auto named = QStringLiteral("SHOT FAILED: %1: ").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
        QVERIFY2(outcome.message.startsWith(named), qPrintable(outcome.message));
        // A message without a reason would be exactly as long as the prefix once both are trimmed,
        // so it has to be longer.
        QVERIFY(outcome.message.trimmed().size() > named.trimmed().size());
    } else {
        QVERIFY(outcome.message.isEmpty());
    }
    // The folder row passes because the folder exists but is not a regular file.
    QVERIFY(!hasPath || !QFileInfo(path).isFile());
}

void tst_Capture::taskWritesAfterFraming()
{
    auto *window = openScene();
    QVERIFY(window);
    const auto path = m_dir.filePath(QStringLiteral("task.png"));
    // The two waits make 1500 ms. The bound of 1400 leaves 100 ms of slack for timers that fire a
    // little early.
    QElapsedTimer clock;
    clock.start();
    // Runs the event loop until the task ends, so the window can move, resize and draw in the
    // meantime.
    QCoro::waitFor(Capture::run(path));
    // Both waits, 0.3 and 1.2 seconds, come before the picture.
    QVERIFY(clock.elapsed() >= 1400);
    // Comparing the whole list catches a missing exit as well as a second one.
    QCOMPARE(m_exits, QList<int>{int(Capture::Written)});
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(60, 60));
    QCOMPARE(window->size(), QSize(1440, 900));
    QCOMPARE(QImage(path).size(), QSize(2880, 1800));
}

void tst_Capture::taskWithoutAWindow_data()
{
    QTest::addColumn<bool>("hasPath");
    QTest::addRow("with a path") << true;
    QTest::addRow("without a path") << false;
}

void tst_Capture::taskWithoutAWindow()
{
    QFETCH(bool, hasPath);
    // Forty looks have 39 gaps between them, 1950 ms; less 100 ms of slack, the bound is 1850.
    QElapsedTimer clock;
    clock.start();
    const auto path = m_dir.filePath(QStringLiteral("never.png"));
    QCoro::waitFor(Capture::run(hasPath ? std::optional(path) : std::nullopt));
    // Forty looks, fifty milliseconds apart.
    QVERIFY(clock.elapsed() >= 39 * 50 - 100);
    // With a path, the missing window is reported as a failure. Without one no exit is asked for,
    // so an office started only to be framed would go on running.
    QCOMPARE(m_exits, hasPath ? QList<int>{int(Capture::Failed)} : QList<int>{});
    QVERIFY(!QFile::exists(path));
}

void tst_Capture::taskWithoutAPathOnlyFrames()
{
    QCoro::waitFor(Capture::run(std::nullopt)); // no window yet: gives up quietly
    auto *window = openScene();
    QVERIFY(window);
    QCoro::waitFor(Capture::run(std::nullopt));
    // Neither run may ask for an exit, the one without a window nor the one that framed it.
    QVERIFY(m_exits.isEmpty());
    QTRY_COMPARE(window->geometry(), presentationOn(window));
    QVERIFY(window->isVisible());
}

QProcessEnvironment tst_Capture::officeEnvironment()
{
    // A home of its own, a runtime folder of its own, a court nobody answers at, and a stand-in
    // library that does not exist: the launch touches nothing of the user's.
    const auto home = m_dir.filePath(QStringLiteral("home"));
    const auto runtime = m_dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    // The XDG standard wants the runtime folder open to its owner alone, mode 0700.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto environment = TestHome::environmentAt(home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // main() puts a factor of 2 into this process's environment. Taking it out here means the
    // office must reach its double size by itself, not by inheriting it from the test.
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    return environment;
}

ProcessResult tst_Capture::launch(const QStringList &arguments, int waitMs)
{
    QProcess office;
    office.setProcessEnvironment(officeEnvironment());
    // A relative picture name given to the office lands in the test's folder because of this.
    office.setWorkingDirectory(m_dir.path());
    office.start(executable(), arguments);
    ProcessResult result;
    result.started = office.waitForStarted(10000);
    if (!result.started)
        return result;
    // Running out of time is a result, not an error: some cases expect the office to stay open and
    // pass a short wait for that.
    if (!office.waitForFinished(waitMs)) {
        result.keptRunning = true;
        office.kill();
        // Waits until the killed process is really gone, so that all its error output can be read
        // and no running process is left when the QProcess is destroyed.
        office.waitForFinished();
        result.standardError = office.readAllStandardError();
        return result;
    }
    result.status = office.exitCode();
    result.exit = office.exitStatus();
    result.standardError = office.readAllStandardError();
    return result;
}

void tst_Capture::scenes_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QColor>("colour");
    // A null area stands for the whole picture, as countOf() takes it.
    QTest::addColumn<QRect>("area");
    QTest::addColumn<int>("atLeast");
    QTest::addColumn<int>("atMost");
    // Stands for no upper limit.
    constexpr int any = std::numeric_limits<int>::max();
    // In pixels of the 2880 × 1800 picture. The subjects' names sit left of the middle, between
    // the title block and the footer; a centred screen's first items sit above the middle.
    const QRect names(0, 300, 1400, 1100);
    const QRect upperHalf(0, 0, 2880, 900);
    QTest::addRow("frontispiece: bone title and texts") << QStringLiteral("frontispiece") << Theme::bone() << QRect()
                                                        << 10000 << any;
    QTest::addRow("frontispiece: blood rule and button") << QStringLiteral("frontispiece") << Theme::blood() << QRect()
                                                         << 5000 << any;
    QTest::addRow("roster: blood rules and button") << QStringLiteral("roster") << Theme::blood() << QRect() << 5000
                                                    << any;
    // Both bounds are zero: a single blood pixel among the names fails the row. The next row looks
    // at the same area and wants at least 1000, so the pair tells struck names from unstruck ones.
    QTest::addRow("roster: no name struck") << QStringLiteral("roster") << Theme::blood() << names << 0 << 0;
    QTest::addRow("executing: four names struck") << QStringLiteral("executing") << Theme::blood() << names << 1000
                                                  << any;
    QTest::addRow("aftermath: the blood stamp") << QStringLiteral("aftermath") << Theme::blood() << upperHalf << 10000
                                                << any;
}

QImage tst_Capture::shotOf(const QString &scene)
{
    // The six rows name four scenes, so the office is started four times instead of six.
    if (m_shots.contains(scene))
        return m_shots.value(scene);
    const auto name = scene + QStringLiteral(".png");
    const auto result = launch({QStringLiteral("-AxwrightDemo"), QStringLiteral("-AxwrightShotScene"), scene,
                                QStringLiteral("-AxwrightShot"), name});
    // A failed launch is not remembered, so the next row of that scene tries again. The null image
    // returned fails the size check in scenes().
    if (!result.started || result.keptRunning || result.exit != QProcess::NormalExit || result.status != 0) {
        qWarning().noquote() << "the capture of" << scene << "failed:" << result.status << result.standardError;
        return {};
    }
    const QImage image(m_dir.filePath(name));
    m_shots.insert(scene, image);
    // Kept for a look: the pictures are what the capture exists for.
    QFile::remove(QDir::temp().filePath(QStringLiteral("axwright-") + name));
    // QFile::copy() does not overwrite, hence the removal before it. Its result is ignored: a copy
    // that cannot be made does not fail the test.
    QFile::copy(m_dir.filePath(name), QDir::temp().filePath(QStringLiteral("axwright-") + name));
    return image;
}

void tst_Capture::scenes()
{
    QFETCH(QString, scene);
    QFETCH(QColor, colour);
    QFETCH(QRect, area);
    QFETCH(int, atLeast);
    QFETCH(int, atMost);
    QVERIFY2(QFile::exists(executable()), "build the axwright target first");

    const QImage image = shotOf(scene);
    QCOMPARE(image.size(), QSize(2880, 1800));
    QVERIFY(image.hasAlphaChannel());
    for (const QPoint corner : {QPoint(0, 0), QPoint(2879, 0), QPoint(0, 1799), QPoint(2879, 1799)})
        QCOMPARE(image.pixelColor(corner), Theme::ink());
    const int found = countOf(image, colour, area);
    QVERIFY2(found >= atLeast && found <= atMost,
             qPrintable(QStringLiteral("%1 pixels of %2").arg(found).arg(colour.name())));
}

void tst_Capture::missingFolderFailsTheLaunch()
{
    QVERIFY2(QFile::exists(executable()), "build the axwright target first");
    const auto result = launch({QStringLiteral("-AxwrightDemo"), QStringLiteral("-AxwrightShotScene"),
                                QStringLiteral("aftermath"), QStringLiteral("-AxwrightShot"),
                                QStringLiteral("no/such/folder/shot.png")});
    QVERIFY(result.started && !result.keptRunning);
    QCOMPARE(result.exit, QProcess::NormalExit);
    QCOMPARE(result.status, 3);
    // Qt itself may have warned before; the office's own line is the last, with a reason.
    QVERIFY(result.standardError.endsWith('\n'));
    // Trimming first drops the final line break, which would otherwise make the last piece of the
    // split empty.
    const auto lines = result.standardError.trimmed().split('\n');
    const QByteArray last = lines.last();
    QVERIFY2(last.startsWith("SHOT FAILED: ") && last.size() > qsizetype(strlen("SHOT FAILED: ")),
             result.standardError.constData());
    // It names the file it could not write.
    const auto path = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("no/such/folder/shot.png")));
    // The error output is bytes in the local encoding, so the path is converted to match. The
    // colon after it shows that the name is whole.
    QVERIFY2(last.contains(path.toLocal8Bit() + ": "), result.standardError.constData());
}

void tst_Capture::shotAsLastArgumentKeepsRunning()
{
    QVERIFY2(QFile::exists(executable()), "build the axwright target first");
    // No path: the window takes its presentation frame and the office runs on.
    const auto result = launch({QStringLiteral("-AxwrightDemo"), QStringLiteral("-AxwrightShotScene"),
                                QStringLiteral("aftermath"), QStringLiteral("-AxwrightShot")},
                               5000);
    QVERIFY(result.started);
    // True only when the office was still alive after the five seconds and launch() had to stop
    // it.
    QVERIFY2(result.keptRunning, result.standardError.constData());
}

void tst_Capture::shotWithoutDemonstrationOpensTheOffice()
{
    QVERIFY2(QFile::exists(executable()), "build the axwright target first");
    // Other cases leave pictures in the same folder, so the list is compared with itself before
    // and after; that also catches a picture written under another name.
    const auto before = QDir(m_dir.path()).entryList({QStringLiteral("*.png")});
    const auto result = launch({QStringLiteral("-AxwrightShot"), QStringLiteral("plain.png")}, 5000);
    // Still running when the test stopped it, and no picture written.
    QVERIFY(result.started);
    QVERIFY2(result.keptRunning, result.standardError.constData());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("plain.png"))));
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.png")}), before);
}

void tst_Capture::refusal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("refused");
    const QString demo = QStringLiteral("-AxwrightDemo");
    const QString scene = QStringLiteral("-AxwrightShotScene");
    const QString shot = QStringLiteral("-AxwrightShot");
    // These rows follow the program's own list of scenes, while refusal() and
    // anUnknownSceneIsRefused() spell the names out in order. A scene added or moved means
    // changing those two.
    for (const auto &name : AxwrightDemo::sceneNames())
        QTest::addRow("%s", qPrintable(name)) << QStringList{demo, scene, name, shot, QStringLiteral("x.png")} << false;
    QTest::addRow("an unknown scene") << QStringList{demo, scene, QStringLiteral("nope"), shot, QStringLiteral("x.png")}
                                      << true;
    QTest::addRow("an unknown scene, no picture") << QStringList{demo, scene, QStringLiteral("nope")} << true;
    // Scene names are matched with their case.
    QTest::addRow("a scene in capitals") << QStringList{demo, scene, QStringLiteral("Roster")} << true;
    QTest::addRow("an empty scene") << QStringList{demo, scene, QString(), shot, QStringLiteral("x.png")} << true;
    // No scene named: the roster, as always.
    QTest::addRow("no scene") << QStringList{demo, shot, QStringLiteral("x.png")} << false;
    // With nothing after the flag there is no name to refuse.
    QTest::addRow("the flag last") << QStringList{demo, scene} << false;
    // Outside the demonstration the capture's arguments mean nothing, as any unknown argument.
    QTest::addRow("no demonstration") << QStringList{scene, QStringLiteral("nope")} << false;
}

void tst_Capture::refusal()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, refused);
    // The program's name goes first, as in the argument list of a real launch.
    const auto said = Capture::refusal(QStringList{QStringLiteral("axwright")} + arguments);
    QCOMPARE(said.has_value(), refused);
    if (said) {
        // Every refused row has a value right after this flag, so reading the next argument stays
        // within the list. For the empty scene the message must contain a bare pair of quotes.
        const auto at = arguments.indexOf(QStringLiteral("-AxwrightShotScene"));
        QVERIFY2(said->contains(QStringLiteral("\"%1\"").arg(arguments.at(at + 1))), qPrintable(*said));
        QVERIFY2(said->contains(QStringLiteral("frontispiece, roster, executing, aftermath")), qPrintable(*said));
        QVERIFY(said->endsWith(QLatin1Char('\n')));
    }
}

void tst_Capture::anUnknownSceneIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addRow("with a picture") << QStringList{QStringLiteral("-AxwrightShot"), QStringLiteral("nope.png")};
    QTest::addRow("on screen") << QStringList();
}

// The launch says which scenes there are and ends with 2, before any window, writing nothing.
void tst_Capture::anUnknownSceneIsRefused()
{
    QFETCH(QStringList, arguments);
    QVERIFY2(QFile::exists(executable()), "build the axwright target first");
    const auto result = launch(QStringList{QStringLiteral("-AxwrightDemo"), QStringLiteral("-AxwrightShotScene"),
                                           QStringLiteral("nope")} + arguments);
    QVERIFY(result.started);
    QVERIFY2(!result.keptRunning, result.standardError.constData());
    QCOMPARE(result.exit, QProcess::NormalExit);
    // A refused scene ends with 2 and a picture that cannot be written with 3, so a caller can
    // tell them apart.
    QCOMPARE(result.status, 2);
    QVERIFY2(result.standardError.contains("\"nope\"") && result.standardError.contains("frontispiece, roster, executing, aftermath"),
             result.standardError.constData());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("nope.png"))));
}

int main(int argc, char *argv[])
{
    // The same setting a capture launch gives itself: the whole scene at twice its point size.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Qt reads the scaling variables while the application object is being built, so they must be
    // set before it. This is why the test has a main() of its own.
    qputenv("QT_SCALE_FACTOR", "2");
    // A platform chosen from outside is kept; without one the test runs with no display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // Declared after the application, so it is destroyed first and whatever it still holds goes
    // while the application exists.
    tst_Capture test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture.moc"
