// The seal alone in a window on a real X server, for a test that holds it with the server's own
// input (XTest) from another process and may stop or throttle this one. One line on standard output
// for each thing the test waits for:
//   READY <x> <y> <window>  the seal's centre on the screen, and the window's X id; it has the focus
//   HOLD / IDLE             a hold began / ended
//   SEALED                  the seal completed
//   MARK                    F12 was pressed: every event the server sent before it has been handled

#include "support/WindowHarness.h"

#include "SealControl.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <cstdio>

namespace {

void say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Marker : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F12) {
            say("MARK");
            return true;
        }
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F12)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    WindowHarness harness(nullptr, nullptr, nullptr);
    auto *seal = harness.load(QStringLiteral("SealButton"), {}, QSize(420, 52));
    if (!seal)
        return 1;
    auto *window = harness.window();
    window->setPosition(100, 100);
    window->requestActivate();
    if (!QTest::qWaitForWindowActive(window))
        return 1;
    seal->forceActiveFocus();
    if (!seal->hasActiveFocus())
        return 1;
    Marker marker;
    window->installEventFilter(&marker);
    auto *control = qobject_cast<SealControl *>(seal);
    if (!control)
        return 1;
    QObject::connect(control, &SealControl::pressedChanged, [control] { say(control->pressed() ? "HOLD" : "IDLE"); });
    QObject::connect(control, &SealControl::complete, [] { say("SEALED"); });
    const auto centre = window->mapToGlobal(seal->mapToScene(QPointF(seal->width() / 2, seal->height() / 2)).toPoint());
    say(QByteArray("READY ") + QByteArray::number(centre.x()) + ' ' + QByteArray::number(centre.y()) + ' '
        + QByteArray::number(window->winId()));
    return app.exec();
}
