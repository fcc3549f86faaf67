#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What assistive technology finds on the office's controls (buttons, mark boxes, the seal, menu
// items). Qt Quick 6.4 reports a disabled control as enabled and carries out the action of a
// hidden or disabled one, so these controls are given an interface of their own: it reports them
// disabled and invisible as they are, and acts only when a pointer could act on the control.
namespace AccessibleControl {
// Puts the office's interface before Qt Quick's for controls; safe to call again.
void install();
// Makes the popup's frame an object a reader meets: the one dialog or alert it presents, named as
// its content declares. Qt Quick 6.4 leaves a plain popup's frame out of the tree when assistive
// technology came after the popup was made, and in it, unnamed, when it came before.
void presentFrame(QObject *popup);
}

// The office's popups call this as they are about to show: `AccessiblePopup.present(popup)`.
class AccessiblePopup : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    Q_INVOKABLE void present(QObject *popup) const { AccessibleControl::presentFrame(popup); }
};
