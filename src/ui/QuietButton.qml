import QtQuick
import Axwright
import QtQuick.Templates as T

// A borderless text button: 10-point semibold bone, no padding, fill or border.
T.Button {
    id: button
    property string title
    property string help
    property color textColor: Theme.bone

    text: title
    // A template control has no size of its own: it is its label and padding.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: 0
    leftInset: 0; rightInset: 0; topInset: 0; bottomInset: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    contentItem: Text {
        objectName: "buttonLabel"
        // A title may carry outside text (the banner's version): never markup.
        textFormat: Text.PlainText
        text: button.title
        font.family: Theme.fontFamily
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.letterSpacing: 1.2
        color: button.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.underline: button.visualFocus
        Accessible.ignored: true
    }
    background: Item {}

    HelpOnHover {
        control: button
        help: button.help
    }

    // Only what a pointer could do: a hidden or disabled button is out of reach of the keyboard
    // and of assistive technology too, and a hidden one is not shown to it at all.
    readonly property bool usable: visible && enabled
    // A held key's repeats are no further presses: the button, like the pointer's, clicks once
    // (Return's and Enter's repeats are refused below). A held Tab goes on moving the focus, as on
    // the desktop. A Space held down before the button took the focus (still held on the seal when
    // HALT takes the focus) reaches it only as repeats and a release: its release does not press it.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space && (!button.usable || event.isAutoRepeat))
            event.accepted = true
    }
    Keys.onReleased: event => {
        if (event.key === Qt.Key_Space && (!button.usable || event.isAutoRepeat || !button.down))
            event.accepted = true
    }
    // Return and Enter press a focused button as Space does, as the desktop's own buttons do.
    Keys.onReturnPressed: event => button.pressFromKeyboard(event)
    Keys.onEnterPressed: event => button.pressFromKeyboard(event)
    function pressFromKeyboard(event) {
        event.accepted = true
        if (button.usable && !event.isAutoRepeat)
            button.clicked()
    }

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: help
    Accessible.ignored: !visible
    // Qt Quick Controls 6.4 leaves the press action undone; assistive technology clicks here.
    Accessible.onPressAction: if (button.usable) button.clicked()
}
