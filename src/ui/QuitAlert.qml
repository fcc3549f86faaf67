import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Axwright

// The question before quitting during a run. "HALT AND QUIT" is the default, answered by Return;
// Escape, like "CONTINUE THE PROCEEDINGS", leaves the run untouched.
Popup {
    id: quitAlert
    objectName: "quitAlert"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.NoAutoClose
    // 440 points, or as much wider as the two buttons need side by side: their labels are never cut.
    width: Math.max(440, buttonsWidth + leftPadding + rightPadding)
    // What the two buttons need side by side, told by their row (the content is made late, so it
    // reports rather than being named).
    property real buttonsWidth: 0
    padding: 28
    background: Rectangle { color: Theme.iron; border.color: Theme.blood; border.width: 1 }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }
    onAboutToShow: AccessiblePopup.present(this)
    // The default button has the focus, as on the desktop's own alerts: a reader hears it first.
    onOpened: if (defaultButton) defaultButton.forceActiveFocus(Qt.PopupFocusReason)
    // HALT AND QUIT, told by itself (the content is made late).
    property Item defaultButton: null

    Shortcut {
        // Escape, which the standard Cancel key binds first on every desktop (a Shortcut takes only the first).
        sequence: "Esc"
        enabled: quitAlert.opened
        onActivated: quitAlert.close()
        onActivatedAmbiguously: quitAlert.close()
    }

    function haltAndQuit() {
        close()
        AppShell.haltAndQuit(Engine)
    }

    contentItem: Column {
        spacing: 14
        Accessible.role: Accessible.Dialog
        Accessible.name: "A warrant is in progress"
        // The popup's frame is the dialog a reader meets, with this role and name; not a second one.
        Accessible.ignored: true
        Keys.onReturnPressed: quitAlert.haltAndQuit()
        Keys.onEnterPressed: quitAlert.haltAndQuit()

        Caption {
            objectName: "quitAlertTitle"
            width: parent.width
            text: "A WARRANT IS IN PROGRESS"
            size: 15
            weight: Font.ExtraBold
            kerning: 1.3
            color: Theme.bone
            wrapMode: Text.WordWrap
        }
        Caption {
            objectName: "quitAlertText"
            width: parent.width
            text: "The current strike will be completed, then the proceedings halt. The rest remain condemned."
            size: 13
            weight: Font.Normal
            kerning: 0
            color: Theme.bone
            wrapMode: Text.WordWrap
        }
        Row {
            spacing: 12
            layoutDirection: Qt.RightToLeft
            width: parent.width
            onImplicitWidthChanged: quitAlert.buttonsWidth = implicitWidth
            Component.onCompleted: quitAlert.buttonsWidth = implicitWidth
            AxwrightButton {
                objectName: "haltAndQuitButton"
                title: "HALT AND QUIT"
                kind: AxwrightButton.Primary
                focus: true
                Component.onCompleted: quitAlert.defaultButton = this
                onClicked: quitAlert.haltAndQuit()
            }
            AxwrightButton {
                objectName: "continueButton"
                title: "CONTINUE THE PROCEEDINGS"
                kind: AxwrightButton.Secondary
                onClicked: quitAlert.close()
            }
        }
    }
}
