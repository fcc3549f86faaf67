import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Axwright
import Axwright.Core

// The office's one window. Closing it, or quitting, during a run asks first.
Window {
    id: window
    objectName: "office"
    title: "The Axwright"
    minimumWidth: 760
    minimumHeight: 660
    width: 1000
    height: 760
    visible: true
    color: Theme.ink

    ContentView {
        id: contentView
        anchors.fill: parent
        focus: true
    }

    // The menu and the alert are made the first time they are needed, so that they cost the
    // opening screen nothing.
    property Menu windowMenu: null
    property Popup quitAlert: null

    function showMenu(x, y) {
        if (!windowMenu)
            windowMenu = menuComponent.createObject(contentView)
        windowMenu.popup(contentView, x, y)
    }

    // This desktop has no global menu bar: the one command lives in the window's own menu.
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => window.showMenu(eventPoint.position.x, eventPoint.position.y)
    }
    Shortcut {
        sequences: ["Menu", "Shift+F10"]
        onActivated: window.showMenu(contentView.width / 2, contentView.height / 2)
    }
    Component {
        id: menuComponent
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
    }

    onClosing: (close) => {
        if (AppShell.mayQuitNow(Engine))
            return
        close.accepted = false
        if (!quitAlert)
            quitAlert = alertComponent.createObject(contentView)
        quitAlert.open()
    }

    // The question before quitting during a run. "HALT AND QUIT" is the default, answered by Return;
    // Escape, like "CONTINUE THE PROCEEDINGS", leaves the run untouched.
    Component {
        id: alertComponent
        Popup {
            id: quitAlert
            objectName: "quitAlert"
            parent: T.Overlay.overlay
            anchors.centerIn: parent
            modal: true
            dim: true
            focus: true
            closePolicy: Popup.NoAutoClose
            width: 440
            padding: 28
            background: Rectangle { color: Theme.iron; border.color: Theme.blood; border.width: 1 }
            T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }

            Shortcut {
                sequence: StandardKey.Cancel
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
                Keys.onReturnPressed: quitAlert.haltAndQuit()
                Keys.onEnterPressed: quitAlert.haltAndQuit()
                focus: true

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
                    AxwrightButton {
                        objectName: "haltAndQuitButton"
                        title: "HALT AND QUIT"
                        kind: AxwrightButton.Primary
                        focus: true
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
    }
}
