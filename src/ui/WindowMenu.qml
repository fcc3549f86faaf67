import QtQuick
import QtQuick.Controls.Basic
import Axwright

// The window's own menu: this desktop has no global menu bar, so the one command lives here.
Menu {
    objectName: "windowMenu"
    MenuItem {
        id: viewRolls
        objectName: "viewRollsItem"
        text: "View Mortuary Rolls"
        Accessible.role: Accessible.MenuItem
        Accessible.name: text
        // A click triggers the item and closes the menu; so does assistive technology.
        Accessible.onPressAction: if (viewRolls.visible && viewRolls.enabled) viewRolls.clicked()
        onTriggered: Engine.viewRollsFolder()
    }
}
