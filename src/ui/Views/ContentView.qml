import QtQuick
import Axwright
import QtQuick.Templates as T

// The window's root: one screen for the engine's phase, the ceremony sheet over it while the engine
// asks for it, the work started when the window first shows, and a fresh read on coming back.
Item {
    id: content
    objectName: "contentView"

    readonly property int phase: Engine.phaseKind
    // The file of the screen for each phase; the roster stays the same screen while it is carried out.
    readonly property url screenSource: {
        switch (phase) {
        case Phase.Credentials: return Qt.resolvedUrl("CredentialsView.qml")
        case Phase.ConsentWithheld: return Qt.resolvedUrl("ConsentWithheldView.qml")
        case Phase.Loading: return Qt.resolvedUrl("ReadingView.qml")
        case Phase.NoBlock: return Qt.resolvedUrl("MissingBlockView.qml")
        case Phase.ReadFailed: return Qt.resolvedUrl("FailedReadView.qml")
        case Phase.EmptyBlock: return Qt.resolvedUrl("EmptyBlockView.qml")
        case Phase.Roster:
        case Phase.Executing: return Qt.resolvedUrl("../RosterView.qml")
        case Phase.Aftermath: return Qt.resolvedUrl("../AftermathView.qml")
        }
        return ""
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.ink
    }

    Loader {
        id: screen
        objectName: "screen"
        anchors.fill: parent
        source: content.screenSource
        focus: true
        // The payloads of the phases that carry one, kept bound while the screen stays.
        onLoaded: {
            if (item.hasOwnProperty("interrupted"))
                item.interrupted = Qt.binding(() => Engine.phaseFlag)
            if (item.hasOwnProperty("halted"))
                item.halted = Qt.binding(() => Engine.phaseFlag)
            if (item.hasOwnProperty("message"))
                item.message = Qt.binding(() => Engine.phaseMessage)
            content.enterScreen()
        }
    }

    // Every new screen takes the keyboard's focus on its first control (or on what it names), so
    // the focus never stays on the screen that went; a reader hears the screen's title as the
    // focus enters its pane. The writ, while open, keeps the focus it has.
    function holds(outer, item) {
        for (let up = item.parent; up; up = up.parent) {
            if (up === outer)
                return true
        }
        return false
    }
    // What the screen names to take the focus (each screen's own type, so untyped here).
    function firstFocusOf(shown) {
        return shown.firstFocus !== undefined ? shown.firstFocus : null
    }
    function enterScreen() {
        const shown = screen.item
        if (!shown || (ceremony && ceremony.opened))
            return
        let first = content.firstFocusOf(shown)
        if (!first) {
            const next = shown.nextItemInFocusChain(true)
            if (next && next !== shown && content.holds(shown, next))
                first = next
        }
        (first ?? shown).forceActiveFocus(Qt.OtherFocusReason)
    }

    // The ceremony as a modal sheet, bound both ways to the engine's ceremonyShown. Each presentation
    // builds a fresh sheet, so its typed words start empty; the sheet handles Escape itself. The
    // popup is made the first time it is asked for, from a file of its own, so that neither it nor
    // the controls it is built from cost the opening screen anything.
    property T.Popup ceremony: null

    // A sheet asked for before the view is in its window opens as soon as it is. (The linter of Qt 6.4
    // takes Qt.callLater for a property that may not be callable; it is Qt's own function.)
    readonly property var hostWindow: Window.window
    onHostWindowChanged: Qt.callLater(content.presentCeremony) // qmllint disable type

    // What had the focus when the writ opened takes it back when the writ closes, if it still can;
    // the run the seal starts gives it to HALT instead.
    property Item returnFocus: null
    function ceremonyClosed() {
        Qt.callLater(() => { // qmllint disable type
            const back = content.returnFocus
            content.returnFocus = null
            const sealed = content.ceremony && content.ceremony.sealed
            if (back && back.visible && back.enabled && !sealed && Engine.phaseKind !== Phase.Executing)
                back.forceActiveFocus(Qt.OtherFocusReason)
        })
    }

    function presentCeremony() {
        if (!hostWindow)
            return
        if (Engine.ceremonyShown) {
            if (!ceremony) {
                const component = Qt.createComponent(Qt.resolvedUrl("CeremonyPopup.qml"))
                if (component.status !== Component.Ready) {
                    console.warn(component.errorString())
                    return
                }
                ceremony = component.createObject(content)
                ceremony.closed.connect(content.ceremonyClosed)
            }
            if (!ceremony.opened)
                returnFocus = hostWindow.activeFocusItem
            ceremony.open()
        } else if (ceremony) {
            ceremony.close()
        }
    }

    Connections {
        target: Engine
        function onCeremonyShownChanged() { content.presentCeremony() }
    }

    // Coming back to the application.
    Connections {
        target: Qt.application
        function onStateChanged(state) {
            if (state === Qt.ApplicationActive)
                AppShell.becameActive(Engine, Office)
        }
    }

    // The work on first appearance: the demonstration seeds itself; otherwise the daily update check,
    // then the standing warrant.
    Component.onCompleted: {
        if (Demo.active) {
            Demo.seed()
        } else {
            Updates.checkIfDue()
            Office.startRefresh()
        }
        presentCeremony()
    }
}
