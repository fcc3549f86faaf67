import QtQuick
import Axwright

// The seal: a hold-to-confirm control. Holding it for two seconds, with the pointer or with Space on
// the focused seal, fills the blood bar and fires `complete` once. Letting go, losing `enabled`, the
// focus or the window, or leaving the screen before then cancels the hold; nothing completes. The
// bar follows the frame clock; whether the two seconds were held is for SealControl to judge, by the
// input's own times.
SealControl {
    id: seal
    objectName: "seal"

    // The bar's target width as a share of the control's width. The animation's duration is set
    // first, so each change of the width runs at the pace of the state it belongs to: growing over
    // 2 s, draining over 0.3 s.
    property real fill: 0
    onPressedChanged: {
        growth.duration = pressed ? 2000 : 300
        fill = pressed ? 1 : 0
        if (pressed)
            Herald.announce("THE AXE IS RAISED. HOLD.")
    }
    // Let go too soon or the hand lost: a reader hears what the seal now shows, and that nothing
    // was sealed.
    onCancelled: if (visible) Herald.announce(label.text)
    // How far the bar has filled, 0 to 1: assistive technology reads it as the seal's value, told
    // in quarters so that the hold does not flood the reader.
    readonly property real progress: width > 0 ? Math.min(1, bar.width / width) : 0
    readonly property int quarter: Math.floor(progress * 4)
    onQuarterChanged: Herald.valueChanged(seal, progress * 100)

    width: 420
    height: 52
    implicitWidth: 420
    implicitHeight: 52
    opacity: enabled ? 1.0 : 0.35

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
        Behavior on width {
            NumberAnimation {
                id: growth
                objectName: "sealGrowth"
                duration: 300
                easing.type: Easing.Linear
            }
        }
    }

    Text {
        id: label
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

    // Only what a pointer could do: a hidden or disabled seal takes no hold.
    readonly property bool usable: visible && enabled

    Accessible.role: Accessible.Button
    Accessible.name: "Hold to carry out the sentence"
    // Out of reach until the writ is signed; a reader exploring the writ hears why.
    Accessible.description: enabled ? "Hold the pointer, or Space while focused, for two seconds."
                                    : "The writ requires the exact words."
    Accessible.focusable: true
    Accessible.pressed: pressed
    Accessible.ignored: !visible
    // A press action is a single click, not a hold: it must never seal.
    Accessible.onPressAction: {}
}
