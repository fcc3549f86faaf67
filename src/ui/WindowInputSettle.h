#pragma once

#include "SealHold.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

// What a real X server says of the hand holding the seal, once every input event it sent before the
// question has been taken in by the window. It asks, in one go, where the pointer and the keyboard's
// focus are and which buttons and keys are down, and appends nothing to a property of the window;
// the server's notice of that change comes after every event it sent before, so when the notice has
// come through, and Qt's own queue of window system events has been delivered, nothing older is
// left on the way. Other window systems have no such question: forWindow() gives none there.
class WindowInputSettle : public QObject, public QAbstractNativeEventFilter
{
public:
    static std::unique_ptr<WindowInputSettle> forWindow(QWindow *window);
    ~WindowInputSettle() override;

    // The native key code of the key that holds, as its press carried it.
    void setKey(quint32 nativeScanCode) { m_keyCode = nativeScanCode; }
    void settle(SealHold::Hand hand, std::function<void(SealHold::Presence)> done);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Pending
    {
        quint64 number;
        SealHold::Presence presence;
        std::function<void(SealHold::Presence)> done;
        bool marked = false;
    };

    WindowInputSettle(QWindow *window, void *connection, quint32 root, quint32 markAtom);
    void deliver(quint64 number, int turns);

    QPointer<QWindow> m_window;
    void *m_connection;
    quint32 m_root;
    quint32 m_markAtom;
    quint32 m_keyCode = 0;
    quint64 m_asked = 0;
    std::vector<Pending> m_pending;
    // A notice that never comes (a server gone) lets go rather than holding the seal for ever.
    QTimer m_giveUp;
};
