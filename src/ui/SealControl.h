#pragma once

#include "SealHold.h"

#include <QMetaObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

class WindowInputSettle;

// The seal's input: the press and release of the left button or of Space on the focused control,
// each with the window system's own time, handed to its SealHold; and every way the hand can be
// lost (focus, the pointer's grab, the control or its window hidden, the window no longer active).
class SealControl : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // A hold is in progress.
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)
    Q_PROPERTY(int duration READ duration CONSTANT)

public:
    explicit SealControl(QQuickItem *parent = nullptr);
    ~SealControl() override;

    [[nodiscard]] bool pressed() const { return m_hold.holding(); }
    [[nodiscard]] static constexpr int duration() { return SealHold::duration(); }
    // For tests: the hold the control drives.
    [[nodiscard]] SealHold *hold() { return &m_hold; }

signals:
    // Once per hold, when the hand has held the whole duration.
    void complete();
    // Once per hold that ends without completing.
    void cancelled();
    void pressedChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void watchWindow(QQuickWindow *window);
    [[nodiscard]] bool usable() const { return isVisible() && isEnabled(); }

    SealHold m_hold;
    std::unique_ptr<WindowInputSettle> m_settle;
    QMetaObject::Connection m_windowActive;
    QMetaObject::Connection m_windowVisibility;
};
