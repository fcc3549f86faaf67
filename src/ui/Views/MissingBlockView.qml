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
        text: "No playlist named \"The Block\" stands in this library. Condemn a subject in the court on your iPhone, give Music a moment to sync, then return."
        color: Theme.bone
    }
    AxwrightButton {
        objectName: "rereadButton"
        title: "RE-READ THE LIBRARY"
        kind: AxwrightButton.Secondary
        onClicked: Engine.readBlock()
    }
}
