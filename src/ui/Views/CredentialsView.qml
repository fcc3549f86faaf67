import QtQuick
import Axwright

// The opening screen: what the office is, and the one step that gives it power over Music.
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
        text: "The court condemns. This office carries the sentence out. Subjects on the Block are struck from your Apple Music library itself, on every device, for good."
        color: Theme.bone
    }
    Gap { height: 8 }
    BodyText {
        text: "The Axwright acts through Music. macOS will now ask whether this officer may command it. Grant consent, and sentences can finally be carried out in full."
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
        text: ShellTexts.dutyLine(Office !== null && Office.hasToken)
        size: 10
        weight: Font.DemiBold
        kerning: 1.2
        color: Theme.ash
    }
    Gap { height: 4 }
    QuietButton {
        objectName: "observeButton"
        title: "OBSERVE A DEMONSTRATION"
        help: "A seeded office on invented subjects. Nothing is read, nothing is struck, nothing leaves this Mac."
        onClicked: Demo.observe()
    }
    UpdateBanner {}
}
