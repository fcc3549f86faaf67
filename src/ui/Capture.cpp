/*
 * Frames the demonstration's window and, when the launch names a picture path, writes its content
 * to a PNG and ends with a status. prepareProcess() has to run before Qt starts, and install()
 * before the demonstration calls its capture starter; that call reaches run(), which waits on the
 * event loop between steps. run() and writeShot() both pass the Outcome of renderShot() to
 * finish(), which prints its message and calls the replaceable exit function.
 */
#include "Capture.h"

#include "WindowPlacement.h"
#include "demo/AxwrightDemo.h"
#include "demo/DemoFlag.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <chrono>
#include <cmath>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

// Forty looks with 39 pauses of 50 ms between them give the window about two seconds to appear.
constexpr int looks = 40;
constexpr auto lookInterval = 50ms;
constexpr auto settleInterval = 300ms;
constexpr auto drawInterval = 1200ms;
constexpr qreal pictureScale = 2;

std::function<void(int)> &exitFunction()
{
    static std::function<void(int)> exit = [](int status) { QCoreApplication::exit(status); };
    return exit;
}

// Keeps tool tips, popups and other helper windows from being taken for the office's window: only
// a plain window or a dialog counts.
bool takesFocus(const QWindow *window)
{
    const auto type = window->type();
    return !(window->flags() & Qt::WindowDoesNotAcceptFocus) && (type == Qt::Window || type == Qt::Dialog);
}

// The scene as it would appear on screen: the window's colour behind it, popups and sheets above.
QImage drawnContent(QQuickWindow *window, QSize pixels)
{
    QImage image(pixels, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    image.fill(window->color());
    const QImage drawn = window->grabWindow();
    if (drawn.isNull())
        return {};
    QPainter painter;
    if (!painter.begin(&image))
        return {};
    // The grab is normally exactly the picture's size; a screen with a scale of its own is redrawn to it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), pixels), drawn);
    painter.end();
    return image;
}

} // namespace

std::optional<QString> Capture::refusal(const QStringList &arguments)
{
    if (!arguments.contains(QStringLiteral("-AxwrightDemo")))
        return std::nullopt;
    const auto scene = AxwrightDemo::argumentValue(arguments, QStringLiteral("-AxwrightShotScene"));
    if (!scene || AxwrightDemo::sceneNames().contains(*scene))
        return std::nullopt;
    // Both values go into one arg() call, so a scene typed as "%2" is shown as typed and not
    // replaced by the list.
    return QStringLiteral("-AxwrightShotScene: there is no scene \"%1\". The scenes are: %2.\n")
        .arg(*scene, AxwrightDemo::sceneNames().join(QStringLiteral(", ")));
}

void Capture::prepareProcess(int argc, char **argv)
{
    // The arguments come from argv because there is no application object yet to ask, and Qt reads
    // the scale variables below when that object is created.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!arguments.contains(QStringLiteral("-AxwrightDemo"))
        || !AxwrightDemo::argumentValue(arguments, QStringLiteral("-AxwrightShot")))
        return;
    // Twice the point size and nothing else: no scale of the screen's own on top of it.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", "2");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
}

void Capture::install()
{
    AxwrightDemo::setCaptureStarter([] { pressFrameAndCapture(); });
}

void Capture::pressFrameAndCapture()
{
    run(AxwrightDemo::shotPath());
}

Capture::Frame Capture::frameFor(bool hasPath)
{
    if (hasPath)
        return {QRect(60, 60, 1440, 940), QSize(1440, 900)};
    return {QRect(200, 140, 1400, 1060), std::nullopt};
}

QQuickWindow *Capture::findWindow()
{
    const auto windows = QGuiApplication::topLevelWindows();
    for (auto *window : windows) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (quick && quick->isVisible() && takesFocus(quick))
            return quick;
    }
    return nullptr;
}

void Capture::applyFrame(QQuickWindow *window, const Frame &frame)
{
    // A demonstration on screen takes the capture's frame as far as the screen holds it; only a
    // picture needs its exact size.
    if (!frame.contentSize) {
        WindowPlacement::fitFrame(window, frame.frame);
        window->update();
        return;
    }
    // The frame includes whatever the window manager draws around the content.
    const QMargins margins = window->frameMargins();
    // The outer frame is applied first and the content size then overrules it: with a title bar of
    // 30 and no other margins, 1440 by 940 leaves 1440 by 910, and the resize makes it 1440 by
    // 900.
    window->setGeometry(frame.frame.marginsRemoved(margins));
    if (frame.contentSize)
        window->resize(*frame.contentSize);
    window->update();
}

// path is taken by value so that the coroutine keeps its own copy while suspended, after the
// caller has returned.
QCoro::Task<> Capture::run(std::optional<QString> path)
{
    // A QPointer, since the window can be destroyed during one of the waits; it then reads as
    // null, which renderShot() also turns into Failed.
    QPointer<QQuickWindow> window;
    for (int look = 0; look < looks && !window; ++look) {
        if (look > 0)
            co_await QCoro::sleepFor(lookInterval);
        window = findWindow();
    }
    if (!window) {
        // Only a launch that wants a picture fails here, since it would otherwise keep running
        // with nothing to write; a demonstration on screen simply goes on.
        if (path)
            finish({Failed, QString()});
        co_return;
    }

    const Frame frame = frameFor(path.has_value());
    applyFrame(window, frame);
    co_await QCoro::sleepFor(settleInterval);
    if (!window) {
        if (path)
            finish({Failed, QString()});
        co_return;
    }
    // The second pass uses the frame margins as they are after the wait; a window manager may
    // report them only once it has decorated the window.
    applyFrame(window, frame);
    if (!path)
        co_return;

    co_await QCoro::sleepFor(drawInterval);
    finish(renderShot(window, path));
}

void Capture::writeShot(QQuickWindow *window)
{
    finish(renderShot(window, AxwrightDemo::shotPath()));
}

Capture::Outcome Capture::renderShot(QQuickWindow *window, const std::optional<QString> &path)
{
    if (!path || !window)
        return {Failed, QString()};
    const QQuickItem *content = window->contentItem();
    if (!content)
        return {Failed, QString()};
    const qreal width = content->width();
    const qreal height = content->height();
    // Written as a negation so that a NaN size is refused along with zero and negative ones.
    if (!(width > 0 && height > 0))
        return {Failed, QString()};

    const QSize pixels(int(std::floor(width * pictureScale)), int(std::floor(height * pictureScale)));
    const QImage image = drawnContent(window, pixels);
    if (image.isNull())
        return {Failed, QString()};

    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {Failed, QString()};

    // Written whole or not at all: a failed write never leaves half a picture in place of an older one.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return {Failed, QStringLiteral("SHOT FAILED: %1: %2\n")
                            .arg(QDir::toNativeSeparators(QFileInfo(*path).absoluteFilePath()), file.errorString())};
    return {Written, QString()};
}

void Capture::setExit(std::function<void(int)> exit)
{
    // An empty function brings the default back, so finish() can call the stored one without a
    // check.
    exitFunction() = exit ? std::move(exit) : [](int status) { QCoreApplication::exit(status); };
}

void Capture::finish(const Outcome &outcome)
{
    if (!outcome.message.isEmpty()) {
        std::fputs(outcome.message.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
    exitFunction()(outcome.status);
}
