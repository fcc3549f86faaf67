import QtQuick
import QtQuick.Controls.Basic as Basic

// The shared controls' help: the Basic style's tooltip, its text drawn plain like every other
// text of the office, whatever a caller hands it.
Basic.ToolTip {
    id: tip
    delay: 500
    contentItem: Text {
        objectName: "helpTipText"
        textFormat: Text.PlainText
        text: tip.text
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
