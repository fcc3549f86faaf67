import QtQuick
import Axwright

// While Music reads The Block.
CenteredScreen {
    objectName: "readingView"
    title: "READING THE BLOCK\u2026"

    Caption {
        objectName: "readingTitle"
        text: "READING THE BLOCK\u2026"
        size: 18
        weight: Font.ExtraBold
        kerning: 1.5
        color: Theme.ash
    }
}
