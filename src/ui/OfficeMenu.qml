import QtQuick
import QtQuick.Templates as T
import Axwright

// A menu in the office's colours: bone on iron, the highlighted item in blood. Opened from the
// keyboard or the pointer, its first item is highlighted, so Return or the arrows act at once.
T.Menu {
    id: menu

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    padding: 1
    margins: 0
    overlap: 1

    delegate: OfficeMenuItem {}

    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: menu.currentIndex
        Accessible.role: Accessible.PopupMenu
        Accessible.name: menu.title.replace("&", "")
        // The menu's frame is the menu a reader meets, with this role and name; not a second one.
        Accessible.ignored: true
    }

    background: Rectangle {
        objectName: "menuFill"
        implicitWidth: 220
        color: Theme.iron
        border.width: 1
        border.color: Theme.ash
    }

    onOpened: if (count > 0) currentIndex = 0
}
