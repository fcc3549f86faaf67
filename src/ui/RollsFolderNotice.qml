import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Axwright

// Said when nothing on the desktop could show the rolls' folder: where the rolls are kept, so that
// the user can go there. Return, Escape or the button close it.
Popup {
    id: notice
    objectName: "rollsFolderNotice"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: 460
    padding: 28
    background: Rectangle { color: Theme.iron; border.color: Theme.ash; border.width: 1 }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }
    onAboutToShow: AccessiblePopup.present(this)

    contentItem: Column {
        spacing: 14
        Accessible.role: Accessible.AlertMessage
        Accessible.name: "The folder of the rolls could not be shown"
        // The popup's frame is the dialog a reader meets, with this role and name; not a second one.
        Accessible.ignored: true

        Caption {
            width: notice.availableWidth
            text: "THE FOLDER OF THE ROLLS COULD NOT BE SHOWN"
            size: 13
            weight: Font.ExtraBold
            kerning: 1.3
            color: Theme.bone
            wrapMode: Text.WordWrap
        }
        Caption {
            objectName: "rollsFolderNoticeText"
            width: notice.availableWidth
            text: AppShell.rollsFolderNotice()
            size: 13
            weight: Font.Normal
            kerning: 0
            color: Theme.bone
            wrapMode: Text.WordWrap
        }
        Caption {
            objectName: "rollsFolderNoticePath"
            width: notice.availableWidth
            text: AppShell.rollsFolder()
            size: 13
            weight: Font.Normal
            kerning: 0
            color: Theme.bone
            wrapMode: Text.WrapAnywhere
        }
        AxwrightButton {
            objectName: "rollsFolderNoticeClose"
            anchors.right: parent.right
            title: "CLOSE"
            kind: AxwrightButton.Secondary
            focus: true
            onClicked: notice.close()
        }
    }
}
