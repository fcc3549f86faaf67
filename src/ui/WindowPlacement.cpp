/*
 * Fits a window's content, with the window manager's frame around it, into a screen's available
 * area, and carries the office window's last normal rectangle and maximised flag over to the next
 * run in the file UpdateStamp names. Both entry points set the wanted rectangle, call fit() and
 * start a timer, because the frame's margins may still be missing then; the first change of
 * margins seen fits the window once more. The placement object is the window's child, so Qt
 * deletes it with the window.
 */
#include "WindowPlacement.h"

#include "UiLog.h"
#include "update/UpdateStamp.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWindow>
#include <algorithm>

namespace {

const auto geometryKey = QStringLiteral("window/geometry");
const auto maximizedKey = QStringLiteral("window/maximized");
// The window manager draws its frame a moment after the window maps; it is looked for this often,
// this many times, and the window fitted again once it is there.
constexpr int frameLookMs = 100;
constexpr int frameLooks = 30;

// The centre decides for a window that straddles two screens. A kept centre that no screen covers
// now falls back to the window's own screen, then to the primary one; the result is null when
// there is none.
QScreen *screenFor(const QRect &geometry, QWindow *window)
{
    if (geometry.isValid()) {
        if (auto *screen = QGuiApplication::screenAt(geometry.center()))
            return screen;
    }
    return window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

int clamped(int value, int low, int high)
{
    // std::clamp is undefined when high is below low, which happens when the minimum size exceeds
    // the area; the left or top edge wins then.
    return high < low ? low : std::clamp(value, low, high);
}

} // namespace

QRect WindowPlacement::fitted(const QSize &wanted, std::optional<QPoint> wantedAt, const QRect &available,
                              const QMargins &frame, const QSize &minimum)
{
    const QRect inner = available.marginsRemoved(frame);
    // The minimum is applied last, so it wins over the area. With an area of 1000x700 at 0,0 and a
    // 30 pixel frame on top, inner is 1000x670 at 0,30; a wanted 1200x600 becomes 1000x600,
    // centred at 0,65.
    const QSize size = wanted.boundedTo(inner.size()).expandedTo(minimum);
    QPoint at = wantedAt ? *wantedAt
                         : QPoint(inner.left() + (inner.width() - size.width()) / 2,
                                  inner.top() + (inner.height() - size.height()) / 2);
    at.setX(clamped(at.x(), inner.left(), inner.left() + inner.width() - size.width()));
    at.setY(clamped(at.y(), inner.top(), inner.top() + inner.height() - size.height()));
    return {at, size};
}

std::optional<WindowPlacement::Kept> WindowPlacement::kept()
{
    const QSettings state(UpdateStamp::filePath(), QSettings::IniFormat);
    const QRect geometry = state.value(geometryKey).toRect();
    // A key not yet written reads as a null rectangle, so a first run ends here too.
    if (!geometry.isValid())
        return std::nullopt;
    return Kept{geometry, state.value(maximizedKey, false).toBool()};
}

void WindowPlacement::keep(const Kept &kept)
{
    QSettings state(UpdateStamp::filePath(), QSettings::IniFormat);
    state.setValue(geometryKey, kept.geometry);
    state.setValue(maximizedKey, kept.maximized);
    // Written out now, so that status() tells how the write went.
    state.sync();
    if (state.status() != QSettings::NoError)
        qCWarning(lcUi, "The window's size and place could not be kept in %s.", qUtf8Printable(state.fileName()));
}

WindowPlacement::WindowPlacement(QWindow *window, bool keeps) : QObject(window), m_window(window), m_keeps(keeps)
{
    m_frameWatch.setInterval(frameLookMs);
    connect(&m_frameWatch, &QTimer::timeout, this, &WindowPlacement::watchFrame);
}

void WindowPlacement::placeOffice(QWindow *window)
{
    if (!window)
        return;
    auto *placement = new WindowPlacement(window, true);
    const auto last = kept();
    // Its own size, centred, the first time.
    placement->m_wanted = last ? last->geometry : QRect(QPoint(), window->size());
    placement->m_wantedPlaced = last.has_value();
    // Fitted before maximising, so m_normal holds a normal rectangle even if the window stays
    // maximised to the end.
    placement->fit();
    if (last && last->maximized)
        window->showMaximized();
    for (const auto changed : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(window, changed, placement, &WindowPlacement::noteGeometry);
    // Kept when the office ends, as the window was last seen while neither maximised nor minimised.
    connect(qApp, &QCoreApplication::aboutToQuit, placement, &WindowPlacement::keepNow);
    placement->m_frameWatch.start();
}

void WindowPlacement::fitFrame(QWindow *window, const QRect &frame)
{
    if (!window)
        return;
    auto *placement = window->findChild<WindowPlacement *>(QString(), Qt::FindDirectChildrenOnly);
    if (!placement)
        placement = new WindowPlacement(window, false);
    // The frame given includes the window manager's; the content is what is placed.
    placement->m_wanted = frame.marginsRemoved(window->frameMargins());
    placement->m_wantedPlaced = true;
    placement->fit();
    placement->m_frameLooks = 0;
    placement->m_frameWatch.start();
}

void WindowPlacement::fit()
{
    if (!m_window)
        return;
    auto *screen = screenFor(m_wantedPlaced ? m_wanted : QRect(), m_window);
    if (!screen)
        return;
    m_frame = m_window->frameMargins();
    const QRect geometry = fitted(m_wanted.size(), m_wantedPlaced ? std::optional(m_wanted.topLeft()) : std::nullopt,
                                  screen->availableGeometry(), m_frame, m_window->minimumSize());
    m_window->setGeometry(geometry);
    m_normal = geometry;
}

void WindowPlacement::watchFrame()
{
    // Thirty looks 100 ms apart: the watch gives up after about three seconds. Looks made while
    // maximised count too.
    if (!m_window || ++m_frameLooks > frameLooks) {
        m_frameWatch.stop();
        return;
    }
    const QMargins frame = m_window->frameMargins();
    if (frame == m_frame || (m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    m_frameWatch.stop();
    // Fitted again with the frame the window manager drew, where the window stands now.
    m_wanted = m_window->geometry();
    m_wantedPlaced = true;
    fit();
}

void WindowPlacement::noteGeometry()
{
    // Compared whole, so full screen also leaves m_normal as it was.
    if (m_window && m_window->windowStates() == Qt::WindowNoState && m_window->isVisible())
        m_normal = m_window->geometry();
}

void WindowPlacement::keepNow()
{
    if (!m_keeps || !m_window || !m_normal.isValid())
        return;
    keep({m_normal, bool(m_window->windowStates() & Qt::WindowMaximized)});
}
