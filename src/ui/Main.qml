import QtQuick
import Axwright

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

    // The menu and the alert are made the first time they are needed, from files of their own, so
    // that neither they nor the controls they are built from cost the opening screen anything.
    property QtObject windowMenu: null
    property QtObject quitAlert: null

    function make(file) {
        const component = Qt.createComponent(Qt.resolvedUrl(file))
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return null
        }
        return component.createObject(contentView)
    }

    function showMenu(x, y) {
        if (!windowMenu)
            windowMenu = make("WindowMenu.qml")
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
    onClosing: (close) => {
        if (AppShell.mayQuitNow(Engine))
            return
        close.accepted = false
        if (!quitAlert)
            quitAlert = make("QuitAlert.qml")
        quitAlert.open()
    }
}
