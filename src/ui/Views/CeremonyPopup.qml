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
    implicitWidth: sheet.item ? Math.max(sheet.item.width, sheet.item.implicitWidth) : 560
    implicitHeight: sheet.item ? Math.max(sheet.item.height, sheet.item.implicitHeight) : 0
    background: Rectangle { color: Theme.ink }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }

    contentItem: Loader {
        id: sheet
        objectName: "ceremonySheetLoader"
        active: Engine.ceremonyShown
        focus: true
        source: Qt.resolvedUrl("../CeremonySheet.qml")
        Accessible.role: Accessible.Dialog
        Accessible.name: "Writ of execution"
        Accessible.ignored: !visible
    }

    onClosed: Engine.ceremonyShown = false
}
