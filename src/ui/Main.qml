import QtQuick
import QtQuick.Templates as T
import Axwright

// The office's one window. Closing it, or quitting, during a run asks first. Built on the bare
// templates: the Basic style's window and separator add nothing the office does not set itself,
// and importing that style costs the opening screen its whole module; the popups made later bring it.
T.ApplicationWindow {
    id: window
    objectName: "office"
    title: "The Axwright"
    // The content below the menu bar is never smaller than 760 × 660.
    minimumWidth: 760
    minimumHeight: 660 + barHeight
    width: 1000
    height: 760 + barHeight
    readonly property real barHeight: menuBar && menuBar.visible ? menuBar.implicitHeight : 0
    visible: true
    color: Theme.ink

    // Everything the style draws for itself (menus, tooltips, scroll bars, popups) in the office's
    // dark colours and type, whatever the desktop's appearance.
    font.family: Theme.fontFamily
    palette.window: Theme.iron
    palette.windowText: Theme.bone
    palette.base: Theme.iron
    palette.alternateBase: Theme.ink
    palette.text: Theme.bone
    palette.button: Theme.iron
    palette.buttonText: Theme.bone
    palette.brightText: Theme.bone
    palette.toolTipBase: Theme.iron
    palette.toolTipText: Theme.bone
    palette.highlight: Theme.blood
    palette.highlightedText: Theme.bone
    palette.placeholderText: Theme.ash
    palette.light: Theme.ash
    palette.midlight: Theme.ash
    palette.mid: Theme.ash
    palette.dark: Theme.ash
    palette.shadow: Theme.ink
    palette.link: Theme.blood

    menuBar: OfficeMenuBar {
        visible: !Demo.picturing
        OfficeMenu {
            objectName: "fileMenu"
            title: "&File"
            OfficeMenuItem {
                objectName: "fileViewRollsItem"
                text: "View Mortuary Rolls"
                onTriggered: AppShell.viewRollsFolder()
            }
            T.MenuSeparator {
                implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
                implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
                padding: 2
                verticalPadding: 6
                contentItem: Rectangle { implicitHeight: 1; color: Theme.ash; opacity: 0.5 }
            }
            OfficeMenuItem {
                objectName: "fileQuitItem"
                text: "Quit"
                shortcutText: quitShortcut.nativeText
                // Through the same guard as closing the window: a run asks first.
                onTriggered: window.close()
            }
        }
        OfficeMenu {
            objectName: "helpMenu"
            title: "&Help"
            OfficeMenuItem {
                objectName: "helpAboutItem"
                text: "About The Axwright"
                onTriggered: window.showAbout()
            }
        }
    }
    // F10 opens the menu bar's first menu, as on the desktop's other windows; the arrows go on from there.
    Shortcut {
        sequence: "F10"
        enabled: window.menuBar && window.menuBar.visible
        onActivated: {
            const title = window.menuBar.itemAt(0)
            if (title && !title.menu.visible)
                title.triggered()
        }
    }
    Shortcut {
        id: quitShortcut
        sequence: "Ctrl+Q"
        onActivated: window.close()
    }

    ContentView {
        id: contentView
        anchors.fill: parent
        focus: true
    }

    // The menu and the alert are made the first time they are needed, from files of their own, so
    // that neither they nor the controls they are built from cost the opening screen anything.
    property QtObject windowMenu: null
    property QtObject quitAlert: null
    property QtObject aboutBox: null
    property QtObject rollsNotice: null

    // Nothing could show the rolls' folder: the window says where they are kept.
    Connections {
        target: AppShell
        function onRollsFolderUnshown() { window.showRollsNotice() }
        // Only what a click could do now: no modal sheet or box stands over the menu bar.
        function onViewRollsAsked() {
            if (window.menuInReach())
                AppShell.viewRollsFolder()
        }
    }

    function make(file) {
        const component = Qt.createComponent(Qt.resolvedUrl(file))
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return null
        }
        return component.createObject(contentView)
    }

    function menuInReach() {
        const shown = popup => popup !== null && (popup as T.Popup).opened
        return window.menuBar.visible && !Engine.ceremonyShown && !shown(quitAlert) && !shown(aboutBox)
            && !shown(rollsNotice)
    }

    function showRollsNotice() {
        if (!rollsNotice)
            rollsNotice = make("RollsFolderNotice.qml")
        rollsNotice.open()
    }

    function showAbout() {
        if (!aboutBox)
            aboutBox = make("AboutBox.qml")
        aboutBox.open()
    }

    function showMenu(x, y) {
        if (!windowMenu)
            windowMenu = make("WindowMenu.qml")
        windowMenu.popup(contentView, x, y)
    }

    // The window's own menu, on the pointer's second button and the keyboard's menu key.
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
