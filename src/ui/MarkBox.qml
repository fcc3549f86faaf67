import QtQuick
import QtQuick.Controls.Basic as Basic
import Axwright

// A row's mark: a 32-point target around an 18-point square, slashed in blood while marked.
// Assistive technology reads it as a check box named after its subject.
Basic.AbstractButton {
    id: box
    property bool marked
    property string subject
    property string artist
    readonly property string help: marked ? ""
        : "Reprieved this session. The sentence stands, the subject stays on the Block."

    width: 32
    height: 32
    implicitWidth: 32
    implicitHeight: 32
    padding: 0
    // Checkable so that assistive technology hears a check box; the engine owns the mark, so
    // the box's own state always follows it (see onClicked).
    checkable: true
    checked: marked
    hoverEnabled: true
    // The keyboard stands on the row, not on its box (the roster is one Tab stop).
    focusPolicy: Qt.NoFocus

    contentItem: Item {
        implicitWidth: 32
        implicitHeight: 32

        Rectangle {
            objectName: "markSquare"
            width: 18
            height: 18
            anchors.centerIn: parent
            color: "transparent"
            border.width: 2
            border.color: box.marked ? Theme.blood : Theme.ash

            // The slash from (2, 16) to (16, 2) of the square: 2 points thick, square-ended.
            Rectangle {
                objectName: "markSlash"
                visible: box.marked
                width: Math.SQRT2 * 14
                height: 2
                x: 9 - width / 2
                y: 9 - height / 2
                rotation: -45
                antialiasing: true
                color: Theme.blood
            }
        }
        // A keyboard user sees where the focus is.
        Rectangle {
            anchors.fill: parent
            visible: box.visualFocus
            color: "transparent"
            border.width: 1
            border.color: Theme.bone
        }
    }
    background: Item {}

    Basic.ToolTip.visible: hovered && help.length > 0
    Basic.ToolTip.text: help
    Basic.ToolTip.delay: 500

    // Only what a pointer could do: a hidden or disabled box is out of reach of the keyboard and
    // of assistive technology too, and a hidden one is not shown to it at all.
    readonly property bool usable: visible && enabled
    Keys.onPressed: event => {
        if (!box.usable) {
            event.accepted = true
            return
        }
        // Shift+Space marks the range from the row last toggled, as Shift with a click does.
        if (event.key === Qt.Key_Space && (event.modifiers & Qt.ShiftModifier)) {
            event.accepted = true
            if (!event.isAutoRepeat)
                box.toggleMark(true)
        }
    }
    Keys.onReleased: event => { if (!box.usable) event.accepted = true }

    Accessible.role: Accessible.CheckBox
    // Name and artist, so that two subjects of one name stay apart.
    // (None while hidden: a run recycling the rows would change it at every row.)
    Accessible.name: visible ? RosterTexts.markBoxName(subject, artist) : ""
    Accessible.description: help
    Accessible.checkable: true
    Accessible.checked: marked
    Accessible.ignored: !visible
    Accessible.onToggleAction: if (box.usable) box.toggleMark(false)
    Accessible.onPressAction: if (box.usable) box.toggleMark(false)

    // extend: the mark goes to the whole range from the row last toggled (Shift was held).
    signal markToggled(bool extend)
    function toggleMark(extend) {
        box.markToggled(extend)
        // A click flips the box by itself; put it back under the engine's mark, which the
        // engine may or may not have changed.
        box.checked = Qt.binding(function() { return box.marked })
    }
    onClicked: toggleMark(AppShell.shiftHeld())
}
