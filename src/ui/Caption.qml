import QtQuick
import Axwright

// A line of the office's upper-case voice: explicit size, weight, colour and kerning, read aloud
// by assistive technology as it stands.
Text {
    property real size: 10
    property int weight: Font.DemiBold
    property real kerning: 1.2
    // Names, versions and faults come from outside: drawn as they stand, never read as markup
    // (which could make the office fetch what a tag names).
    textFormat: Text.PlainText
    font.family: Theme.fontFamily
    font.pixelSize: size
    font.weight: weight
    font.letterSpacing: kerning
    color: Theme.ash
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: !visible
}
