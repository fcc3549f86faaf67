import QtQuick
import QtQuick.Templates as T
import Axwright

// One command of an office menu: bone text, blood behind it while highlighted, ash when unavailable.
T.MenuItem {
    id: item
    // The key that does the same, shown after the title; menus here take it from their Shortcut.
    property string shortcutText

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    leftPadding: 14
    rightPadding: 14

    contentItem: Row {
        spacing: 24
        Text {
            objectName: "menuItemText"
            textFormat: Text.PlainText
            text: item.text.replace("&", "")
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: item.enabled ? Theme.bone : Theme.ash
            Accessible.ignored: true
        }
        Text {
            objectName: "menuItemShortcut"
            visible: text.length > 0
            textFormat: Text.PlainText
            text: item.shortcutText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: item.highlighted ? Theme.bone : Theme.ash
            Accessible.ignored: true
        }
    }
    background: Rectangle {
        objectName: "menuItemFill"
        implicitWidth: 220
        implicitHeight: 28
        color: item.highlighted ? Theme.blood : "transparent"
    }

    Accessible.role: Accessible.MenuItem
    Accessible.name: text.replace("&", "")
    // A click triggers the item and closes the menu; so does assistive technology, while it shows.
    Accessible.onPressAction: if (item.visible && item.enabled) item.clicked()
}
