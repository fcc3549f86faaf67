import QtQuick
import Axwright

// One fact of the About box: its label in the office's small capitals, its value beneath.
Column {
    id: fact
    property string label
    property string value
    spacing: 2
    Caption {
        objectName: "aboutLabel"
        text: fact.label
        size: 10
        weight: Font.DemiBold
        kerning: 1.2
        color: Theme.ash
    }
    Caption {
        objectName: "aboutValue"
        width: fact.width
        text: fact.value
        size: 13
        weight: Font.Normal
        kerning: 0
        color: Theme.bone
        wrapMode: Text.WrapAnywhere
    }
}
