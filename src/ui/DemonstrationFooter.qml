import QtQuick
import Axwright

// The strip at the roster's foot while the demonstration runs: what it is, where the real
// court lives, and the way out.
Column {
    id: footer
    objectName: "demonstrationFooter"
    spacing: 8

    Caption {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "A DEMONSTRATION · EVERY SUBJECT IS INVENTED · THE AXE FALLS ON NO ONE"
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12

        Caption {
            anchors.verticalCenter: parent.verticalCenter
            text: "The court that issues these warrants holds session on iPhone."
        }
        QuietButton {
            objectName: "visitCourt"
            anchors.verticalCenter: parent.verticalCenter
            title: "VISIT THE COURT"
            help: "Opens Cantorex on the App Store."
            onClicked: Demo.visitCourt()
        }
    }

    QuietButton {
        objectName: "leaveDemonstration"
        anchors.horizontalCenter: parent.horizontalCenter
        title: "LEAVE THE DEMONSTRATION"
        onClicked: Demo.leave()
    }
}
