import QtQuick
import Axwright

// No playlist named "The Block" in the library.
CenteredScreen {
    objectName: "missingBlockView"
    title: "THE BLOCK IS NOT HERE"

    Caption {
        text: "THE BLOCK IS NOT HERE"
        size: 30
        weight: Font.ExtraBold
        kerning: 1.5
        color: Theme.bone
    }
    BodyText {
        objectName: "missingBlockText"
        text: Engine.voice.missingBlock
        color: Theme.bone
    }
    AxwrightButton {
        objectName: "rereadButton"
        title: "RE-READ THE LIBRARY"
        kind: AxwrightButton.Secondary
        onClicked: Engine.readBlock()
    }
}
