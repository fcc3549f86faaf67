import QtQuick
import Axwright

// One quiet line offering a newer release; it takes no space while none is offered.
QuietButton {
    id: banner
    objectName: "updateBanner"
    readonly property bool offered: Updates !== null && Updates.hasAvailable

    visible: offered
    implicitHeight: offered ? implicitContentHeight + topPadding + bottomPadding : 0
    implicitWidth: offered ? implicitContentWidth + leftPadding + rightPadding : 0
    title: offered ? ShellTexts.bannerLabel(Updates.availableVersion) : ""
    textColor: Theme.ash
    help: "Opens the fetch page. Nothing changes until you act."
    onClicked: Updates.fetch()
}
