import QtQuick
import Axwright

// A line of the office's upper-case voice: explicit size, weight, colour and kerning, read aloud
// by assistive technology as it stands. A heard line (a hint, a fault, an outcome) is also told to
// the screen reader whenever it appears or changes while shown, politely if asked.
Text {
    id: caption
    property real size: 10
    property int weight: Font.DemiBold
    property real kerning: 1.2
    property bool heard: false
    property bool politely: false
    // Names, versions and faults come from outside: drawn as they stand, never read as markup
    // (which could make the office fetch what a tag names).
    textFormat: Text.PlainText
    font.family: Theme.fontFamily
    font.pixelSize: size
    font.weight: weight
    font.letterSpacing: kerning
    color: Theme.ash
    Accessible.role: Accessible.StaticText
    // Read, not reached: only controls take the focus.
    Accessible.focusable: false
    Accessible.name: text
    Accessible.ignored: !visible

    // Only what changes once the line stands: not its own making.
    property bool made: false
    Component.onCompleted: made = true

    function herald() {
        if (!caption.made || !caption.heard || !caption.visible || caption.text.length === 0)
            return
        if (caption.politely)
            Herald.tell(caption.text)
        else
            Herald.announce(caption.text)
    }
    onVisibleChanged: herald()
    onTextChanged: herald()
}
