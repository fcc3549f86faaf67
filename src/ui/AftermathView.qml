import QtQuick
import Axwright

// After a run: the stamp and verdict, the tally, the stayed subjects, and the ways on. In a
// demonstration only the fresh start and the way out are offered.
CenteredScreen {
    id: view
    objectName: "aftermathView"
    title: CeremonyTexts.stampWord(view.halted)
    firstFocus: verdict

    // The run stopped before every marked subject was tried.
    property bool halted: false

    readonly property bool demonstration: Demo.active
    readonly property bool anyStayed: Engine.stayedCount > 0
    readonly property bool offersStruckPlace: !view.demonstration && Engine.hasStruckPlace && Engine.struckCount > 0

    // The stamp: blood letters in a blood frame, tilted two degrees counter-clockwise.
    Item {
        id: stamp
        objectName: "stamp"
        width: stampWord.implicitWidth + 44
        height: stampWord.implicitHeight + 16
        rotation: -2
        transformOrigin: Item.Center

        Caption {
            id: stampWord
            objectName: "stampWord"
            x: 22
            y: 8
            text: CeremonyTexts.stampWord(view.halted)
            size: 40
            weight: Font.ExtraBold
            kerning: 1.5
            color: Theme.blood
        }
        // The 3-point stroke lies centred on the edge of the padded text.
        Rectangle {
            objectName: "stampFrame"
            anchors.fill: parent
            anchors.margins: -1.5
            color: "transparent"
            border.width: 3
            border.color: Theme.blood
            antialiasing: true
        }
    }

    Caption {
        id: verdict
        objectName: "verdict"
        // Where the focus lands when the run ends: the verdict, with the tally after it.
        Accessible.role: Accessible.Heading
        Accessible.description: tally.text
        Accessible.focusable: true
        text: CeremonyTexts.verdict(view.halted)
        size: 26
        weight: Font.ExtraBold
        kerning: 1.5
        color: Theme.bone
    }

    Caption {
        id: tally
        objectName: "tally"
        text: CeremonyTexts.tallyLine(Engine.struckCount, Engine.stayedCount, Engine.reprievedCount,
                                      Engine.unheardCount)
        size: 13
        weight: Font.DemiBold
        kerning: 1.2
        color: Theme.bone
    }

    BodyText {
        objectName: "prose"
        text: view.demonstration ? Engine.voice.aftermathDemonstrationProse : Engine.voice.aftermathProse
        color: Theme.bone
    }

    Column {
        id: stayedBlock
        objectName: "stayedBlock"
        visible: view.anyStayed
        topPadding: 6
        spacing: 6

        Caption {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "SENTENCES STAYED"
            size: 12
            weight: Font.DemiBold
            kerning: 1.2
            color: Theme.blood
        }
        // Built only as far as it shows: a run may stay thousands. Past a dozen lines the list
        // scrolls within its own height, so the rest of the screen stays in view.
        ListView {
            id: stayedList
            objectName: "stayedList"
            readonly property int shownLines: 12
            width: stayedBlock.parent ? stayedBlock.parent.width : 0
            height: count > 0 ? Math.min(count, shownLines) * (lineProbe.implicitHeight + spacing) - spacing : 0
            spacing: 6
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: count > shownLines
            model: Engine.stayedModel
            // The subject, then why its sentence was stayed, in the roll's own words.
            delegate: Caption {
                required property string line
                required property string reason
                objectName: "stayedLine"
                width: ListView.view.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: reason.length > 0 ? line + " — " + reason : line
                size: 11
                weight: Font.DemiBold
                kerning: 1.2
                color: Theme.ash
            }
            // The height of one line, whatever the font gives.
            Caption {
                id: lineProbe
                visible: false
                text: "X"
                size: 11
                weight: Font.DemiBold
            }
        }
        Caption {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "The stayed remain on the Block. A new writ may be drawn."
            size: 10
            weight: Font.DemiBold
            kerning: 1.2
            color: Theme.ash
        }
    }

    // Where the struck went, on a library that keeps them.
    Caption {
        objectName: "struckPlaceLine"
        visible: view.offersStruckPlace
        text: Engine.voice.struckPlaceLine
        size: 11
        weight: Font.DemiBold
        kerning: 1.2
        color: Theme.ash
    }

    Row {
        objectName: "buttonRow"
        spacing: 14

        AxwrightButton {
            objectName: "viewRoll"
            anchors.verticalCenter: parent.verticalCenter
            visible: !view.demonstration
            title: "VIEW THE MORTUARY ROLL"
            kind: AxwrightButton.Secondary
            onClicked: Engine.viewRoll()
        }
        AxwrightButton {
            objectName: "retryTheStayed"
            anchors.verticalCenter: parent.verticalCenter
            visible: !view.demonstration && view.anyStayed
            title: "RETRY THE STAYED"
            kind: AxwrightButton.Primary
            onClicked: Engine.retryTheStayed()
        }
        AxwrightButton {
            objectName: "openMusic"
            anchors.verticalCenter: parent.verticalCenter
            visible: !view.demonstration && Engine.hasHost
            title: "OPEN MUSIC"
            kind: AxwrightButton.Secondary
            onClicked: Engine.openMusic()
        }
        AxwrightButton {
            objectName: "openStruckPlace"
            anchors.verticalCenter: parent.verticalCenter
            visible: view.offersStruckPlace
            title: Engine.voice.struckPlaceAction
            kind: AxwrightButton.Secondary
            onClicked: Engine.openStruckPlace()
        }
        AxwrightButton {
            objectName: "adjourn"
            anchors.verticalCenter: parent.verticalCenter
            title: "ADJOURN"
            kind: view.anyStayed ? AxwrightButton.Secondary : AxwrightButton.Primary
            // A demonstration adjourns to its invented roster afresh, as it first appeared.
            onClicked: view.demonstration ? Demo.seed() : Engine.readBlock()
        }
    }

    QuietButton {
        objectName: "leaveDemonstration"
        visible: view.demonstration
        title: "LEAVE THE DEMONSTRATION"
        onClicked: Demo.leave()
    }
}
