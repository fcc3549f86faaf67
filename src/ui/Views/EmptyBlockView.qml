import QtQuick
import Axwright

// The Block is there but holds no one.
CenteredScreen {
    objectName: "emptyBlockView"
    title: "THE BLOCK STANDS EMPTY"

    Caption {
        text: "000"
        size: 64
        weight: Font.ExtraBold
        kerning: 1.5
        color: Theme.blood
    }
    Caption {
        text: "THE BLOCK STANDS EMPTY"
        size: 30
        weight: Font.ExtraBold
        kerning: 1.5
        color: Theme.bone
    }
    Caption {
        text: "NO SUBJECT AWAITS THE AXE. THE COURT HAS SENT NO ONE."
        size: 13
        weight: Font.DemiBold
        kerning: 1.2
        color: Theme.ash
    }
    AxwrightButton {
        objectName: "rereadButton"
        title: "RE-READ THE BLOCK"
        kind: AxwrightButton.Secondary
        onClicked: Engine.readBlock()
    }
}
