import QtQuick
import QtQuick.Controls.Basic
import Axwright
import Axwright.Core

// The window's own menu: this desktop has no global menu bar, so the one command lives here.
Menu {
    objectName: "windowMenu"
    MenuItem {
        objectName: "viewRollsItem"
        text: "View Mortuary Rolls"
        Accessible.role: Accessible.MenuItem
        Accessible.name: text
        onTriggered: Engine.viewRollsFolder()
    }
}
