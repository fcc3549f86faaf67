import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts
import Axwright

// The roster of the condemned: every subject read from The Block under the court's warrant,
// the marks, and during a run each row's outcome. It only reads the engine and calls it.
Rectangle {
    id: view
    objectName: "rosterView"
    anchors.fill: parent
    color: Theme.ink

    readonly property bool executing: Engine.phaseKind === Phase.Executing

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Title block.
        Column {
            objectName: "titleBlock"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            Layout.bottomMargin: 14
            Layout.maximumWidth: view.width
            spacing: 4

            Caption {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "CANTOREX · THE AXWRIGHT"
            }
            Caption {
                objectName: "rosterTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: RosterTexts.title(Engine.phaseKind)
                size: 26
                weight: Font.ExtraBold
                kerning: 1.5
                color: Theme.bone
            }
            Caption {
                objectName: "warrantLine"
                visible: Engine.hasRosterWarrant
                anchors.horizontalCenter: parent.horizontalCenter
                text: RosterTexts.warrantLine(Engine.rosterWarrantIssuedAt)
                size: 11
                color: Theme.blood
            }
            Caption {
                objectName: "warrantTally"
                visible: Engine.hasRosterWarrant
                anchors.horizontalCenter: parent.horizontalCenter
                text: RosterTexts.warrantTally(Engine.warrantNamedCount, Engine.absentCount, Engine.rosterCount)
            }
            Caption {
                objectName: "sourceLine"
                visible: !Engine.hasRosterWarrant
                anchors.horizontalCenter: parent.horizontalCenter
                text: RosterTexts.sourceLine(Engine.rosterCount)
                size: 11
            }
        }

        DoubleRule {
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            color: Theme.blood
        }

        // Column header, lined up with the rows' cells.
        Item {
            id: header
            objectName: "columnHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            implicitHeight: headerNumber.height + 16

            component HeaderCell: Caption {
                y: 8
                size: 11
                elide: Text.ElideRight
            }
            HeaderCell { id: headerNumber; x: 0; width: 34; text: "№" }
            HeaderCell { x: 46; width: Math.max(0, header.width - 34 - 150 - 150 - 70 - 48); text: "SUBJECT" }
            HeaderCell { x: header.width - 70 - 12 - 150 - 12 - 150; width: 150; text: "ARTIST" }
            HeaderCell { x: header.width - 70 - 12 - 150; width: 150; text: "ALBUM" }
            HeaderCell {
                x: header.width - 70
                width: 70
                text: "MARK"
                horizontalAlignment: Text.AlignRight
            }
        }

        // The rows, built only as they scroll into view.
        ListView {
            id: list
            objectName: "rosterList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            model: Engine.rosterModel
            activeFocusOnTab: false
            Accessible.role: Accessible.List
            Accessible.name: "Roster of the condemned"

            Basic.ScrollBar.vertical: Basic.ScrollBar {
                objectName: "rosterScrollBar"
                policy: Basic.ScrollBar.AlwaysOn
                contentItem: Rectangle {
                    implicitWidth: 6
                    implicitHeight: 24
                    radius: 3
                    color: Theme.ash
                }
            }

            delegate: Column {
                id: entry
                required property int index
                required property string name
                required property string artist
                required property string album
                required property bool absent
                required property int strikeState
                required property bool marked

                width: ListView.view.width

                // The warrant's section ends here: the first row the court did not name.
                Loader {
                    objectName: "dividerHolder"
                    active: entry.index === Engine.warrantNamedCount && Engine.warrantNamedCount > 0
                    visible: active
                    width: entry.width
                    height: active && item ? (item as Item).implicitHeight + 28 : 0
                    sourceComponent: Item {
                        implicitHeight: dividerText.implicitHeight
                        Caption {
                            id: dividerText
                            objectName: "sectionDivider"
                            y: 14
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: "BELOW · THE REST OF THE BLOCK · THE WARRANT NAMES NONE OF THEM"
                        }
                    }
                }

                RosterRow {
                    x: 40
                    width: entry.width - 80
                    index: entry.index
                    trackName: entry.name
                    artist: entry.artist
                    album: entry.album
                    absent: entry.absent
                    strikeState: entry.strikeState
                    marked: entry.marked
                    // A delegate reads only its required properties and the singletons, so the row asks the
                    // engine itself rather than the view.
                    executing: Engine.phaseKind === Phase.Executing
                    onToggled: Engine.toggleRow(entry.index)
                }
            }

            footer: Item {
                width: ListView.view ? ListView.view.width : 0
                height: endOfRecord.implicitHeight + 28
                Caption {
                    id: endOfRecord
                    objectName: "endOfRecord"
                    y: 14
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "END OF RECORD"
                }
            }
        }

        DoubleRule {
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            color: Theme.blood
        }

        Caption {
            Layout.topMargin: 10
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: view.width - 64
            size: 9
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            text: "EXECUTION IS CLOUD-WIDE AND PERMANENT · THE MORTUARY ROLL PRESERVES EVERY NAME BEFORE THE AXE FALLS"
        }

        // Counts and the main actions. The count holds the leading edge and the actions the
        // trailing one, by anchors: a row layout whose items change visibility while the window is
        // still being made (as the demonstration's scenes do) kept them all at its leading edge.
        Item {
            id: footer
            objectName: "rosterFooter"
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            implicitHeight: Math.max(markedLine.implicitHeight, actions.implicitHeight)

            Caption {
                id: markedLine
                objectName: "markedLine"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, footer.width - actions.width - 8))
                elide: Text.ElideRight
                text: RosterTexts.markedLine(Engine.markedCount)
                size: 12
                color: Theme.bone
            }

            Row {
                id: actions
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                AxwrightButton {
                    objectName: "rereadButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !view.executing
                    title: "RE-READ THE BLOCK"
                    kind: AxwrightButton.Secondary
                    onClicked: Engine.readBlock()
                }
                // A disabled button hears no pointer, so its holder shows why it is inert.
                Item {
                    id: drawUpHolder
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !view.executing
                    width: drawUpButton.implicitWidth
                    height: drawUpButton.implicitHeight
                    HoverHandler { id: drawUpHover }
                    HelpTip {
                        text: drawUpButton.help
                        visible: drawUpHover.hovered && !drawUpButton.enabled
                    }

                    AxwrightButton {
                        id: drawUpButton
                        objectName: "drawUpButton"
                        anchors.fill: parent
                        title: "DRAW UP THE WARRANT"
                        kind: AxwrightButton.Primary
                        enabled: Engine.markedCount > 0
                        opacity: enabled ? 1.0 : 0.4
                        help: enabled ? "" : "Mark at least one subject."
                        onClicked: Engine.ceremonyShown = true
                    }
                }

                Caption {
                    objectName: "runLine"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: view.executing
                    text: RosterTexts.runLine(Engine.currentSentence, Engine.markedTrackCount)
                    size: 12
                    color: Theme.blood
                }
                AxwrightButton {
                    objectName: "haltButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: view.executing
                    title: "HALT"
                    kind: AxwrightButton.Secondary
                    help: "Finishes the current strike, then stops. The rest remain condemned."
                    onClicked: Engine.requestHalt(false)
                }
            }
        }

        // The foot: the demonstration's strip, or the court's oath and the update offer.
        DemonstrationFooter {
            visible: Demo.active
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 10
        }
        WarrantOathSection {
            visible: !Demo.active
            Layout.fillWidth: true
            Layout.bottomMargin: 4
        }
        UpdateBanner {
            visible: !Demo.active && offered
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 10
        }
    }
}
