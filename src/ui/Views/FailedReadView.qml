import QtQuick
import Axwright

// Music answered, but not with The Block whole; its message is shown as given.
CenteredScreen {
    id: view
    objectName: "failedReadView"
    title: "MUSIC ANSWERED WRONGLY"
    property string message

    Caption {
        text: "MUSIC ANSWERED WRONGLY"
        size: 30
        weight: Font.ExtraBold
        kerning: 1.5
        color: Theme.bone
    }
    BodyText {
        objectName: "failedReadSentence"
        text: ShellTexts.failedReadSentence(view.message)
        color: Theme.bone
    }
    AxwrightButton {
        objectName: "rereadButton"
        title: "RE-READ THE BLOCK"
        kind: AxwrightButton.Primary
        onClicked: Engine.readBlock()
    }
}
