import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Axwright

// The modal sheet the ceremony is presented in, bound both ways to the engine's ceremonyShown.
Popup {
    id: popup
    objectName: "ceremonyPopup"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    // The loaded sheet, reached through the content item: an id on the loader would make the popup
    // build its content at once instead of when it is complete.
    readonly property Item sheetItem: {
        const sheet = popup.contentItem as Loader
        return sheet ? sheet.item as Item : null
    }
    // From the sheet's implicit size alone: the loader sets the sheet's size from the popup's, so a
    // size that also read the sheet's own would feed back into itself as the roll error comes and goes.
    implicitWidth: sheetItem ? sheetItem.implicitWidth : 560
    implicitHeight: sheetItem ? sheetItem.implicitHeight : 0
    background: Rectangle { color: Theme.ink }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }

    contentItem: Loader {
        objectName: "ceremonySheetLoader"
        active: Engine.ceremonyShown
        focus: true
        source: Qt.resolvedUrl("../CeremonySheet.qml")
        Accessible.role: Accessible.Dialog
        Accessible.name: "Writ of execution"
        // The popup's frame is the dialog a reader meets, with this role and name; not a second one.
        Accessible.ignored: true
    }

    // The seal was set in this presentation.
    property bool sealed: false
    onAboutToShow: {
        sealed = false
        AccessiblePopup.present(this)
    }
    Connections {
        target: popup.sheetItem
        ignoreUnknownSignals: true
        function onSealed() { popup.sealed = true }
    }

    onClosed: Engine.ceremonyShown = false
}
