import QtQuick
import Axwright
import QtQuick.Controls.Basic as Basic

// The last gate before anything is struck: the writ is signed with the exact phrase, then the
// seal is held. Only a completed hold (or a retry of the roll) with a signature that is still
// good at that moment reaches the engine. Built afresh for every presentation.
Rectangle {
    id: sheet
    objectName: "ceremonySheet"

    property alias signature: field.text
    property bool showsPhraseHint: false
    readonly property string requiredPhrase: CeremonyTexts.requiredPhrase(Engine.markedCount)
    readonly property bool signatureValid: CeremonyTexts.signatureValid(signature, Engine.markedCount)

    width: 560
    implicitWidth: 560
    height: column.implicitHeight
    implicitHeight: column.implicitHeight
    color: Theme.ink

    // The seal's completion and "TRY THE ROLL AGAIN" are the same step; the signature is judged
    // again now, not by what the screen last showed.
    function sealIfValid() {
        if (CeremonyTexts.signatureValid(field.text, Engine.markedCount))
            Engine.sealCompleted()
    }

    // The hold completed: what follows (the run) takes the focus, not what opened the writ.
    signal sealed()

    function stayTheHand() {
        Engine.ceremonyShown = false
    }

    Component.onCompleted: {
        signature = ""
        showsPhraseHint = false
        Engine.clearRollError()
        field.forceActiveFocus()
    }

    Shortcut {
        // Escape, which the standard Cancel key binds first on every desktop (a Shortcut takes only the first).
        sequence: "Esc"
        enabled: Engine.ceremonyShown && sheet.visible
        onActivated: sheet.stayTheHand()
        // Another cancel shortcut in the window must not leave the sheet open.
        onActivatedAmbiguously: sheet.stayTheHand()
    }

    Column {
        id: column
        width: sheet.width
        padding: 36
        spacing: 16

        Caption {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "WRIT OF EXECUTION"
            size: 28
            weight: Font.ExtraBold
            kerning: 1.5
            color: Theme.bone
        }
        Caption {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "BY DECREE OF THE CROWN"
            size: 11
            weight: Font.DemiBold
            kerning: 1.2
            color: Theme.ash
        }
        DoubleRule {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300
            color: Theme.blood
        }
        BodyText {
            objectName: "countSentence"
            anchors.horizontalCenter: parent.horizontalCenter
            availableWidth: sheet.width - 2 * column.padding
            text: CeremonyTexts.countSentence(Engine.markedCount, Engine.voice.writPermanence)
            color: Theme.bone
        }

        // The signature block.
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6

            Caption {
                anchors.horizontalCenter: parent.horizontalCenter
                text: CeremonyTexts.signInstruction(Engine.markedCount)
                size: 11
                weight: Font.DemiBold
                kerning: 1.2
                color: Theme.bone
            }
            OfficeField {
                id: field
                objectName: "signatureField"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 260
                padding: 10
                placeholderText: sheet.requiredPhrase
                font.family: "monospace"
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Theme.bone
                selectionColor: Theme.blood
                selectedTextColor: Theme.bone
                horizontalAlignment: TextInput.AlignHCenter
                inputMethodHints: Qt.ImhNoPredictiveText
                background: Rectangle {
                    objectName: "signatureBackground"
                    color: Theme.iron
                    border.width: 2
                    border.color: sheet.signatureValid ? Theme.blood : Theme.ash
                }
                // Return only judges the phrase; sealing takes the hold.
                onAccepted: sheet.showsPhraseHint = !sheet.signatureValid
                Accessible.name: "Signature: type " + sheet.requiredPhrase
            }
            Caption {
                objectName: "phraseHint"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: sheet.showsPhraseHint && !sheet.signatureValid
                text: "The writ requires the exact words."
                heard: true
                size: 10
                weight: Font.DemiBold
                kerning: 1.2
                color: Theme.ash
            }
        }

        // The roll could not be written: nothing was struck, and the seal gives way to the reason.
        Column {
            objectName: "rollErrorBlock"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: Engine.hasRollError
            spacing: 6

            Caption {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "THE ROLL COULD NOT BE WRITTEN. NO RECORD, NO EXECUTION."
                heard: true
                size: 11
                weight: Font.DemiBold
                kerning: 1.2
                color: Theme.blood
            }
            Caption {
                objectName: "rollErrorText"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, sheet.width - 2 * column.padding)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: Engine.rollError
                heard: true
                size: 10
                weight: Font.DemiBold
                kerning: 1.2
                color: Theme.ash
            }
            AxwrightButton {
                objectName: "retryRoll"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: sheet.signatureValid
                title: "TRY THE ROLL AGAIN"
                kind: AxwrightButton.Primary
                // Only a roll that failed is tried again; a fresh sheet seals by the hold alone.
                onClicked: if (Engine.hasRollError) sheet.sealIfValid()
            }
            Caption {
                objectName: "retryRefusal"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !sheet.signatureValid
                text: "The writ requires the exact words before another attempt."
                heard: true
                size: 10
                weight: Font.DemiBold
                kerning: 1.2
                color: Theme.ash
            }
        }

        SealButton {
            id: seal
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !Engine.hasRollError
            enabled: sheet.signatureValid
            onComplete: {
                Herald.announce("THE SEAL IS SET.")
                sheet.sealed()
                sheet.sealIfValid()
            }
        }

        Basic.Button {
            id: stay
            objectName: "stayTheHand"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "STAY THE HAND"
            padding: 0
            leftInset: 0; rightInset: 0; topInset: 0; bottomInset: 0
            focusPolicy: Qt.StrongFocus
            contentItem: Text {
                objectName: "buttonLabel"
                textFormat: Text.PlainText
                text: stay.text
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.ExtraBold
                font.letterSpacing: 1.3
                font.underline: stay.visualFocus
                color: Theme.ash
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
            background: Item {}
            onClicked: sheet.stayTheHand()
            // Return and Enter as Space, like the office's other buttons; a held key clicks once,
            // and a held Tab goes on moving the focus.
            Keys.onPressed: event => { if (event.key === Qt.Key_Space && event.isAutoRepeat) event.accepted = true }
            Keys.onReleased: event => { if (event.key === Qt.Key_Space && event.isAutoRepeat) event.accepted = true }
            Keys.onReturnPressed: event => stay.pressFromKeyboard(event)
            Keys.onEnterPressed: event => stay.pressFromKeyboard(event)
            function pressFromKeyboard(event) {
                event.accepted = true
                if (stay.visible && stay.enabled && !event.isAutoRepeat)
                    stay.clicked()
            }
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.onPressAction: sheet.stayTheHand()
        }
    }
}
