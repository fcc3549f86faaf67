import QtQuick
import QtQuick.Templates as T
import Axwright

// The window's menu bar in the office's colours: bone titles on ink, a fine iron rule beneath.
T.MenuBar {
    id: bar
    objectName: "menuBar"

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    leftPadding: 8

    delegate: T.MenuBarItem {
        id: title
        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
        padding: 6
        leftPadding: 10
        rightPadding: 10
        contentItem: Text {
            objectName: "menuBarTitle"
            textFormat: Text.PlainText
            // The mnemonic's marker is the keyboard's business (Alt and the letter), not the eye's.
            text: title.text.replace("&", "")
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.bone
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }
        background: Rectangle {
            objectName: "menuBarTitleFill"
            color: title.highlighted || title.down ? Theme.iron : "transparent"
        }
        Accessible.role: Accessible.MenuItem
        Accessible.name: text.replace("&", "")
    }

    contentItem: Row {
        spacing: bar.spacing
        Repeater { model: bar.contentModel }
    }

    background: Rectangle {
        objectName: "menuBarFill"
        implicitHeight: 28
        color: Theme.ink
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.iron
        }
    }

    Accessible.role: Accessible.MenuBar
}
