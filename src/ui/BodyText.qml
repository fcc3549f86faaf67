import QtQuick
import Axwright

// The one shared text style: 14-point regular, every wrapped line centred in a column of at most
// 460 points, always as tall as its lines need.
Text {
    id: body
    // One of the office's lines, as a Caption is: read by assistive technology, never focused.
    readonly property bool heard: false
    property real availableWidth: (Window.window ? Window.window.width : 540) - 80
    // Names, versions and faults come from outside: drawn as they stand, never read as markup
    // (which could make the office fetch what a tag names).
    textFormat: Text.PlainText
    width: Math.max(0, Math.min(460, availableWidth))
    font.family: Theme.fontFamily
    font.pixelSize: 14
    font.weight: Font.Normal
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    elide: Text.ElideNone
    color: Theme.bone
    Accessible.role: Accessible.StaticText
    // Read, not reached: only controls take the focus.
    Accessible.focusable: false
    Accessible.name: text
    Accessible.ignored: !visible
}
