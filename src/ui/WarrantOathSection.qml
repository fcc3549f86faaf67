import QtQuick
import Axwright

// The foot of the roster through which the office is sworn to the court and later released.
// It holds only view state; every word with the court goes through the office.
Item {
    id: section
    objectName: "warrantOathSection"

    // The code field's content, always kept tidied.
    property alias code: codeField.text
    // The release confirmation is shown.
    property bool releasing: false
    // The oath offer has been opened; it stays open while the section lives.
    property bool pairing: false
    // A claim this section started has not come back yet.
    property bool awaitingOath: false

    readonly property bool showsHeld: Office.hasToken
    readonly property bool showsOffer: !Office.hasToken && !pairing
    readonly property bool showsOath: !Office.hasToken && pairing
    readonly property bool codeComplete: code.length === 5

    implicitWidth: body.width
    implicitHeight: body.height

    function swear() {
        const taken = section.code
        section.awaitingOath = true
        Office.swearCode(taken)
        // An office that refuses at once never starts swearing.
        if (!Office.swearing)
            section.oathReturned()
    }

    function oathReturned() {
        if (!section.awaitingOath)
            return
        section.awaitingOath = false
        if (Office.hasToken) {
            section.code = ""
            // The field is gone: the focus goes to the oath's line, and the oath is heard.
            Qt.callLater(() => oathLine.forceActiveFocus(Qt.OtherFocusReason)) // qmllint disable type
            Herald.announce(oathLine.title)
        } else if (section.showsOath) {
            // Refused: the fault is heard (its line), and the field takes the focus back.
            Qt.callLater(() => codeField.forceActiveFocus(Qt.OtherFocusReason)) // qmllint disable type
        }
    }

    Connections {
        target: Office
        function onSwearingChanged() {
            if (!Office.swearing)
                section.oathReturned()
        }
    }

    Item {
        id: body
        anchors.horizontalCenter: parent.horizontalCenter
        width: section.showsHeld ? oathHeld.width : (section.showsOffer ? pairOffer.width : oathOffered.width)
        height: section.showsHeld ? oathHeld.height : (section.showsOffer ? pairOffer.height : oathOffered.height)

        QuietButton {
            id: pairOffer
            objectName: "pairOffer"
            visible: section.showsOffer
            anchors.horizontalCenter: parent.horizontalCenter
            title: "PAIR AN IPHONE"
            help: "The court on your iPhone names its sentences in a warrant. Pairing lets this office serve it."
            onClicked: {
                section.pairing = true
                codeField.forceActiveFocus(Qt.OtherFocusReason)
            }
        }

        Column {
            id: oathOffered
            objectName: "oathOffered"
            visible: section.showsOath
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            width: Math.max(oathBody.width, codeRow.width, 340)

            DoubleRule {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 340
                color: Theme.blood
            }
            Caption {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "THE WARRANT OF THE COURT"
                size: 11
            }
            BodyText {
                id: oathBody
                anchors.horizontalCenter: parent.horizontalCenter
                color: Theme.ash
                text: "No app on an iPhone may strike a song from an Apple Music library; Apple forbids it outright. So the court names its standing sentences in a warrant and sends it here. Ask the court for a pairing code, then enter its five characters."
            }
            Row {
                id: codeRow
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12

                OfficeField {
                    id: codeField
                    objectName: "codeField"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 150
                    padding: 10
                    placeholderText: "ABC12"
                    font.family: "monospace"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    font.letterSpacing: 4
                    color: Theme.bone
                    selectionColor: Theme.blood
                    selectedTextColor: Theme.bone
                    horizontalAlignment: TextInput.AlignHCenter
                    inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                    enabled: !Office.swearing
                    background: Rectangle {
                        objectName: "codeFrame"
                        color: Theme.iron
                        border.width: 2
                        border.color: section.codeComplete ? Theme.blood : Theme.ash
                    }
                    // Whatever is typed or pasted is tidied at once; only a changed text is
                    // written back, so the field never loops on its own change.
                    onTextChanged: {
                        const tidied = Office.tidyCode(text)
                        if (tidied !== text) {
                            text = tidied
                            cursorPosition = text.length
                        }
                    }
                    onAccepted: section.swear()
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Pairing code"
                    Accessible.ignored: !visible
                }

                AxwrightButton {
                    id: swearButton
                    objectName: "swearButton"
                    anchors.verticalCenter: parent.verticalCenter
                    kind: AxwrightButton.Primary
                    title: Office.swearing ? "SWEARING…" : "SWEAR TO THE COURT"
                    enabled: !Office.swearing && section.codeComplete
                    opacity: enabled ? 1.0 : 0.4
                    onClicked: section.swear()
                }
            }
            Caption {
                objectName: "oathFault"
                visible: Office.hasFault
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, oathOffered.width)
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                text: Office.fault
                color: Theme.blood
                heard: true
            }
        }

        Column {
            id: oathHeld
            objectName: "oathHeld"
            visible: section.showsHeld
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8

            QuietButton {
                id: oathLine
                objectName: "oathLine"
                visible: !section.releasing
                anchors.horizontalCenter: parent.horizontalCenter
                title: RosterTexts.oathLine(Office.hasStanding, Office.standingSubjectCount)
                textColor: Theme.ash
                help: Engine.voice.tokenReleaseHelp
                onClicked: {
                    section.releasing = true
                    keepIt.forceActiveFocus(Qt.OtherFocusReason)
                }
            }
            Caption {
                objectName: "releaseWarning"
                visible: section.releasing
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, section.width - 64)
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                text: "RELEASE THE OATH? NO WARRANT OF THE COURT WILL REACH THIS OFFICE AGAIN UNTIL IT IS SWORN ANEW."
                color: Theme.blood
                heard: true
            }
            Row {
                visible: section.releasing
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16
                QuietButton {
                    objectName: "releaseIt"
                    title: "RELEASE IT"
                    onClicked: {
                        Office.release()
                        section.releasing = false
                        pairOffer.forceActiveFocus(Qt.OtherFocusReason)
                    }
                }
                QuietButton {
                    id: keepIt
                    objectName: "keepIt"
                    title: "KEEP IT"
                    onClicked: {
                        section.releasing = false
                        oathLine.forceActiveFocus(Qt.OtherFocusReason)
                    }
                }
            }
        }
    }
}
