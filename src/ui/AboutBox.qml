import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Axwright

// Help › About: the office's version, its licence, the court it answers to and where the rolls are
// kept. Return, Escape or the button close it.
Popup {
    id: about
    objectName: "aboutBox"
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

    // Read afresh each time the box opens: the court's address is the setting in force.
    property var facts: []
    onAboutToShow: {
        facts = AboutTexts.facts()
        AccessiblePopup.present(this)
    }

    contentItem: Column {
        spacing: 14
        Accessible.role: Accessible.Dialog
        Accessible.name: "About The Axwright"
        // The popup's frame is the dialog a reader meets, with this role and name; not a second one.
        Accessible.ignored: true

        Caption {
            objectName: "aboutTitle"
            width: about.availableWidth
            text: "THE AXWRIGHT"
            size: 15
            weight: Font.ExtraBold
            kerning: 1.3
            color: Theme.bone
        }
        Caption {
            width: about.availableWidth
            text: "The desktop office of executions of Cantorex, the court on your phone."
            size: 13
            weight: Font.Normal
            kerning: 0
            color: Theme.bone
            wrapMode: Text.WordWrap
        }
        Repeater {
            model: about.facts
            AboutFact {
                required property var modelData
                width: parent ? parent.width : 0
                label: modelData.label
                value: modelData.value
            }
        }
        AxwrightButton {
            objectName: "aboutCloseButton"
            anchors.right: parent.right
            title: "CLOSE"
            kind: AxwrightButton.Secondary
            focus: true
            onClicked: about.close()
        }
    }
}
