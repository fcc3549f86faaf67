import QtQuick
import Axwright

// The seal: a hold-to-confirm control. Holding it for two seconds of real time, with the pointer or
// with Space on the focused seal, fills the blood bar and fires `complete` once. Letting go, losing
// `enabled` or leaving the screen before then cancels the hold; nothing completes. The bar follows
// the frame clock; whether the two seconds have passed is for the monotonic clock of SealHold.
Item {
    id: seal
    objectName: "seal"

    // Run once when a hold completes.
    signal complete()

    // A hold is in progress.
    property bool pressed: false
    // The bar's target width as a share of the control's width.
    property real fill: 0

    width: 420
    height: 52
    implicitWidth: 420
    implicitHeight: 52
    opacity: enabled ? 1.0 : 0.35
    activeFocusOnTab: true

    function beginHold() {
        if (seal.pressed || !seal.usable)
            return
        seal.pressed = true
        seal.fill = 1
        hold.cancel()
        hold.begin()
    }

    function cancelHold() {
        hold.cancel()
        seal.pressed = false
        seal.fill = 0
    }

    function finishHold() {
        if (!seal.pressed)
            return
        seal.pressed = false
        seal.fill = 0
        seal.complete()
    }

    onEnabledChanged: if (!enabled) cancelHold()
    onVisibleChanged: if (!visible) cancelHold()
    // Without the focus the Space key's release would never arrive.
    onActiveFocusChanged: if (!activeFocus && keyHold) cancelHold()
    Component.onDestruction: cancelHold()

    // Whether the hold in progress was begun with the Space key.
    property bool keyHold: false
    onPressedChanged: if (!pressed) keyHold = false

    SealHold {
        id: hold
        objectName: "sealHold"
        onCompleted: seal.finishHold()
    }

    Rectangle {
        objectName: "sealIron"
        anchors.fill: parent
        color: Theme.iron
    }

    Rectangle {
        id: bar
        objectName: "sealBar"
        x: 0
        y: 0
        height: seal.height
        width: seal.fill * seal.width
        color: Theme.blood
        // `pressed` always changes before `fill`, so each change of the width starts with the
        // duration of the state it belongs to: growing over 2 s, draining over 0.3 s.
        Behavior on width {
            NumberAnimation {
                duration: seal.pressed ? 2000 : 300
                easing.type: Easing.Linear
            }
        }
    }

    Text {
        objectName: "sealLabel"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: seal.pressed ? "THE AXE IS RAISED…" : "HOLD TO CARRY OUT THE SENTENCE"
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: Font.ExtraBold
        font.letterSpacing: 1.3
        color: Theme.bone
        Accessible.ignored: true
    }

    // A keyboard user sees where the focus is.
    Rectangle {
        anchors.fill: parent
        visible: seal.activeFocus
        color: "transparent"
        border.width: 1
        border.color: Theme.bone
    }

    // The whole rectangle takes the press; the grab is kept when the pointer wanders off, and
    // only the release (wherever it happens) ends the hold.
    MouseArea {
        objectName: "sealArea"
        anchors.fill: parent
        enabled: seal.enabled
        preventStealing: true
        acceptedButtons: Qt.LeftButton
        onPressed: seal.beginHold()
        // A Space hold is the key's to end, not a stray click's release.
        onReleased: if (!seal.keyHold) seal.cancelHold()
        onCanceled: if (!seal.keyHold) seal.cancelHold()
    }

    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Space)
            return
        event.accepted = true
        // A held key repeats: the repeats neither restart the hold nor, once it has sealed,
        // begin another one.
        if (event.isAutoRepeat || seal.pressed)
            return
        seal.beginHold()
        seal.keyHold = seal.pressed
    }
    Keys.onReleased: event => {
        if (event.key !== Qt.Key_Space)
            return
        event.accepted = true
        if (!event.isAutoRepeat && seal.keyHold)
            seal.cancelHold()
    }

    // Only what a pointer could do: a hidden or disabled seal takes no hold.
    readonly property bool usable: visible && enabled

    Accessible.role: Accessible.Button
    Accessible.name: "Hold to carry out the sentence"
    Accessible.description: "Hold the pointer, or Space while focused, for two seconds."
    Accessible.focusable: true
    Accessible.ignored: !visible
    // A press action is a single click, not a hold: it must never seal.
    Accessible.onPressAction: {}
}
