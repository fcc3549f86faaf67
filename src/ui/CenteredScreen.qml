import QtQuick
import Axwright

// A full-window screen on ink: the caller's items in one column, centred horizontally, 16 points
// apart, sitting in the vertical middle with 40 points of padding on every edge. A column taller
// than the window scrolls instead of being cut off. A screen reader finds it as a pane named
// after its title, which it speaks as the focus enters the screen.
Rectangle {
    id: screen
    default property alias content: column.data
    property alias spacing: column.spacing
    // The screen's title, as a reader says it.
    property string title
    // What takes the keyboard's focus when the screen comes up; the screen itself when null.
    property Item firstFocus: null
    color: Theme.ink
    anchors.fill: parent
    Accessible.role: Accessible.Pane
    Accessible.name: title

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.margins: 40
        contentWidth: width
        contentHeight: Math.max(height, column.height)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        interactive: column.height > height

        Column {
            id: column
            spacing: 16
            width: flick.width
            y: Math.max(0, (flick.height - height) / 2)
            // Column stacks its items; centring each one horizontally is ours to do.
            onChildrenChanged: {
                for (let i = 0; i < children.length; ++i) {
                    const child = children[i]
                    child.x = Qt.binding(() => (column.width - child.width) / 2)
                }
            }
        }
    }
}
