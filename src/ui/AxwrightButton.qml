import QtQuick
import Axwright
import QtQuick.Templates as T

// The office's button: heavy 13-point label on a plain square fill; primary is bone on blood,
// secondary ash on iron. There is no third look.
T.Button {
    id: button
    enum ButtonKind { Primary, Secondary }

    property string title
    property int kind: AxwrightButton.Primary
    property string help
    readonly property color fillColor: kind === AxwrightButton.Primary ? Theme.blood : Theme.iron
    readonly property color textColor: kind === AxwrightButton.Primary ? Theme.bone : Theme.ash

    text: title
    // A template control has no size of its own: it is its label and padding.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 18
    rightPadding: 18
    topPadding: 10
    bottomPadding: 10
    leftInset: 0; rightInset: 0; topInset: 0; bottomInset: 0
    hoverEnabled: help.length > 0
    focusPolicy: Qt.StrongFocus

    contentItem: Text {
        objectName: "buttonLabel"
        // A title may carry outside text (the banner's version): never markup.
        textFormat: Text.PlainText
        text: button.title
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: Font.ExtraBold
        font.letterSpacing: 1.3
        color: button.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
    background: Rectangle {
        objectName: "buttonFill"
        color: button.fillColor
        border.width: button.visualFocus ? 1 : 0
        border.color: Theme.bone
    }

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
