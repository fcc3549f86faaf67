import QtQuick
import Axwright

// The system refused the office command of Music, before a run or in the middle of one.
CenteredScreen {
    id: view
    objectName: "consentWithheldView"
    title: "CONSENT WITHHELD"
    property bool interrupted

    Caption {
        text: "CONSENT WITHHELD"
        size: 30
        weight: Font.ExtraBold
        kerning: 1.5
        color: Theme.bone
    }
    BodyText {
        objectName: "consentExplanation"
        text: ShellTexts.consentExplanation(view.interrupted)
        color: Theme.bone
    }
    // Where the library keeps its consent without a page of the system, the way to grant it instead.
    BodyText {
        objectName: "consentRemedy"
        visible: !Engine.hasConsentSettings && text !== ""
        text: Engine.voice.consentRemedy
        color: Theme.ash
    }
    Row {
        spacing: 14
        AxwrightButton {
            objectName: "openSettingsButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: Engine.hasConsentSettings
            title: "OPEN SYSTEM SETTINGS"
            kind: AxwrightButton.Secondary
            onClicked: Engine.openConsentSettings()
        }
        AxwrightButton {
            objectName: "tryAgainButton"
            anchors.verticalCenter: parent.verticalCenter
            title: "TRY AGAIN"
            kind: AxwrightButton.Primary
            onClicked: Engine.presentCredentials()
        }
    }
}
