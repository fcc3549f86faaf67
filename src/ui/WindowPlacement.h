#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <optional>

class QWindow;

// Where the office's window goes: inside the screen's available area (never under a panel or past
// its edge), at the size and place it had when the office last closed, which the state folder keeps.
class WindowPlacement : public QObject
{
    Q_OBJECT

public:
    // What the state folder keeps of the window.
    struct Kept
    {
        QRect geometry;
        bool maximized = false;
        friend bool operator==(const Kept &, const Kept &) = default;
    };

    // The content's geometry for a window that wants `size` at `at` (none: centred) on a screen whose
    // available area is `available`, the window manager's frame adding `frame` around it: as large as
    // wanted, never larger than the area holds, never smaller than `minimum`, moved inside.
    [[nodiscard]] static QRect fitted(const QSize &size, std::optional<QPoint> at, const QRect &available,
                                      const QMargins &frame, const QSize &minimum);
    [[nodiscard]] static std::optional<Kept> kept();
    static void keep(const Kept &kept);

    // Places the office's window where it was kept (else its own size, centred), fitted to the
    // screen, once more when the window manager's frame is known, and keeps it when the office ends.
    static void placeOffice(QWindow *window);
    // Fits a frame given outright (the demonstration's) to the window's screen.
    static void fitFrame(QWindow *window, const QRect &frame);

private:
    WindowPlacement(QWindow *window, bool keeps);
    void fit();
    void watchFrame();
    void noteGeometry();
    void keepNow();

    QPointer<QWindow> m_window;
    bool m_keeps = false;
    QRect m_wanted;
    bool m_wantedPlaced = false;
    QRect m_normal;
    QMargins m_frame;
    QTimer m_frameWatch;
    int m_frameLooks = 0;
};
