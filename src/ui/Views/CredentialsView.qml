import QtQuick
import Axwright

// The opening screen: what the office is, and the one step that gives it power over the library.
CenteredScreen {
    objectName: "credentialsView"
    title: "THE AXWRIGHT"

    Caption {
        text: "CANTOREX \u00B7 OFFICE OF EXECUTIONS"
        size: 11
        weight: Font.DemiBold
        kerning: 1.2
        color: Theme.ash
    }
    Caption {
        text: "THE AXWRIGHT"
        size: 44
        weight: Font.ExtraBold
        kerning: 1.5
        color: Theme.bone
    }
    DoubleRule {
        objectName: "openingRule"
        width: 340
        color: Theme.blood
    }
    BodyText {
        objectName: "openingStrike"
        text: Engine.voice.openingStrike
        color: Theme.bone
    }
    Gap { height: 8 }
    BodyText {
        objectName: "openingConsent"
        text: Engine.voice.openingConsent
        color: Theme.ash
    }
    AxwrightButton {
        objectName: "presentCredentialsButton"
        title: "PRESENT CREDENTIALS"
        kind: AxwrightButton.Primary
        onClicked: Engine.presentCredentials()
    }
    Caption {
        objectName: "dutyLine"
        text: Engine.voice.dutyLine(Office !== null && Office.hasToken)
        size: 10
        weight: Font.DemiBold
        kerning: 1.2
        color: Theme.ash
    }
    Gap { height: 4 }
    QuietButton {
        objectName: "observeButton"
        title: "OBSERVE A DEMONSTRATION"
        help: Engine.voice.demonstrationHelp
        onClicked: Demo.observe()
    }
    UpdateBanner {}
}
