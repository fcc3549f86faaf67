/*
 * Turns a held left button or space bar into a press-and-hold gesture. Mouse and key events are
 * passed to m_hold as two separate hands, and its signals come back as the control's own pressed,
 * complete and cancelled. Whatever could swallow a release, such as a lost grab, lost focus, or a
 * hidden or inactive window, makes the hold lose that hand or both.
 */
#include "SealControl.h"

#include "WindowInputSettle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>

SealControl::SealControl(QQuickItem *parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setActiveFocusOnTab(true);
    connect(&m_hold, &SealHold::holdingChanged, this, &SealControl::pressedChanged);
    connect(&m_hold, &SealHold::completed, this, &SealControl::complete);
    connect(&m_hold, &SealHold::cancelled, this, &SealControl::cancelled);
}

// Signals are blocked before the hands are dropped, so nothing the hold emits on letting go
// reaches the half-destroyed control.
SealControl::~SealControl()
{
    // Nothing completes once the control is going.
    m_hold.blockSignals(true);
    m_hold.loseAll();
}

void SealControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !usable()) {
        event->ignore();
        return;
    }
    event->accept();
    // The grab is kept when the pointer wanders off: only the release, wherever it happens, ends it.
    setKeepMouseGrab(true);
    // The event's own timestamp is passed on, so the hold is timed by the input and not by when it
    // was handled.
    m_hold.press(SealHold::Hand::Pointer, event->timestamp());
}

void SealControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Unlike the press, this does not ask usable(): a hold already begun must still be ended.
    event->accept();
    setKeepMouseGrab(false);
    m_hold.release(SealHold::Hand::Pointer, event->timestamp());
}

void SealControl::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void SealControl::mouseUngrabEvent()
{
    setKeepMouseGrab(false);
    // The release will now go elsewhere, so the hand is lost, not released.
    m_hold.lose(SealHold::Hand::Pointer);
}

void SealControl::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space) {
        event->ignore();
        return;
    }
    // Accepted even when the control is not usable, so the space bar does not pass on to a parent
    // item.
    event->accept();
    if (!usable())
        return;
    // The settle call is given only the hand, so the key's scan code must be set before the press.
    if (m_settle)
        m_settle->setKey(event->nativeScanCode());
    // A held key may send repeated presses and releases; the flag lets the hold tell them from
    // real ones.
    m_hold.press(SealHold::Hand::Key, event->timestamp(), event->isAutoRepeat());
}

void SealControl::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space) {
        event->ignore();
        return;
    }
    event->accept();
    m_hold.release(SealHold::Hand::Key, event->timestamp(), event->isAutoRepeat());
}

void SealControl::focusOutEvent(QFocusEvent *event)
{
    // Without the focus the key's release would never arrive.
    m_hold.lose(SealHold::Hand::Key);
    QQuickItem::focusOutEvent(event);
}

void SealControl::itemChange(ItemChange change, const ItemChangeData &value)
{
    switch (change) {
    case ItemVisibleHasChanged:
    case ItemEnabledHasChanged:
        // Only going hidden or disabled matters; coming back does not resume a hold.
        if (!value.boolValue)
            m_hold.loseAll();
        break;
    case ItemSceneChange:
        m_hold.loseAll();
        watchWindow(value.window);
        break;
    default:
        break;
    }
    QQuickItem::itemChange(change, value);
}

void SealControl::watchWindow(QQuickWindow *window)
{
    // The old window's connections go first, or its changes would still drop holds made in the new
    // one.
    disconnect(m_windowActive);
    disconnect(m_windowVisibility);
    m_settle.reset();
    // The settle function keeps a plain pointer to m_settle's object, so the two must always be
    // replaced together.
    m_hold.setSettle({});
    if (!window)
        return;
    // Another window taking the keyboard, or this one hidden or minimised, takes the hand with it.
    m_windowActive = connect(window, &QWindow::activeChanged, this, [this, window] {
        // The signal fires on gaining activity too, hence the test.
        if (!window->isActive())
            m_hold.loseAll();
    });
    m_windowVisibility = connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        if (visibility == QWindow::Hidden || visibility == QWindow::Minimized)
            m_hold.loseAll();
    });
    m_settle = WindowInputSettle::forWindow(window);
    if (m_settle)
        m_hold.setSettle([settle = m_settle.get()](SealHold::Hand hand, std::function<void(SealHold::Presence)> done) {
            settle->settle(hand, std::move(done));
        });
}
