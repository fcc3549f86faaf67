import QtQuick
import Axwright

// The window's own menu, opened where the pointer is or from the keyboard: the File menu's
// command, at hand.
OfficeMenu {
    objectName: "windowMenu"
    OfficeMenuItem {
        objectName: "viewRollsItem"
        text: "View Mortuary Rolls"
        onTriggered: AppShell.viewRollsFolder()
    }
}
