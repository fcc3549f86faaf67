import QtQuick
import QtQuick.Templates as T

// A button's help tip, made the first time the pointer comes to the control while it has help, from
// a file of its own, so that neither the tips nor the style they are drawn in cost a screen that
// opens. Made hidden, then bound, it opens after its delay as any later hover's does.
QtObject {
    id: lazy
    required property T.AbstractButton control
    required property string help
    property QtObject tip: null

    property Connections watcher: Connections {
        target: lazy.control
        function onHoveredChanged() {
            if (!lazy.control.hovered || lazy.help.length === 0 || lazy.tip)
                return
            const component = Qt.createComponent(Qt.resolvedUrl("HelpTip.qml"))
            if (component.status !== Component.Ready) {
                console.warn(component.errorString())
                return
            }
            lazy.tip = component.createObject(lazy.control, { objectName: "helpTip", text: Qt.binding(() => lazy.help) })
            lazy.tip.visible = Qt.binding(() => lazy.control.hovered && lazy.help.length > 0)
        }
    }
}
