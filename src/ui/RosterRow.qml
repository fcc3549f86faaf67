import QtQuick
import QtQuick.Controls.Basic as Basic
import Axwright

// One line of the roster: number, subject, artist, album and the mark or the strike's outcome.
// Its cells line up with the roster's column header (34 / rest / 150 / 150 / 70, 12 between).
Item {
    id: row
    property int index
    property string trackName
    property string artist
    property string album
    property bool absent
    property int strikeState: StrikeState.Pending
    property bool marked
    property bool executing
    // The first row below the warrant's section: a reader hears the divider with it.
    property bool belowTheWarrant: false
    // extend: Shift was held, for the range from the row last toggled.
    signal toggled(bool extend)

    readonly property bool struckThrough: strikeState === StrikeState.Struck || strikeState === StrikeState.AlreadyGone
    readonly property real cellHeight: Math.max(numberCell.height, nameCell.height, artistCell.height,
                                                albumCell.height, markCell.height)
    // The row can be marked or reprieved now, as its box could be with the pointer.
    readonly property bool markable: markBox.usable

    objectName: "rosterRow"
    // The row is what its entry hands the focus to.
    focus: true
    implicitHeight: cellHeight + 12
    height: implicitHeight

    // The row is where the keyboard stands in the list (the list is one Tab stop); a screen reader
    // hears the whole row at once: number, subject, artist and where it stands, and the divider
    // or why an absent row holds nothing.
    Accessible.role: Accessible.ListItem
    Accessible.name: spokenName
    // The name is renewed once its parts have all changed: a row the list recycles for another
    // subject gets its properties one by one, and each would otherwise be a change of its own.
    readonly property string spoken: RosterTexts.rowSpoken(index, trackName, artist, absent, strikeState, executing, marked)
    property string spokenName
    onSpokenChanged: renaming.restart()
    Component.onCompleted: spokenName = spoken
    // A timer of the row's own, so that nothing is renewed on a row that has gone.
    Timer {
        id: renaming
        interval: 0
        onTriggered: row.spokenName = row.spoken
    }
    Accessible.description: belowTheWarrant ? RosterTexts.dividerLine() + (absent ? " · " + absentLabel.help : "")
                                            : (absent ? absentLabel.help : "")
    Accessible.focusable: true
    Accessible.checkable: markable
    Accessible.checked: markable && marked
    Accessible.onToggleAction: if (row.markable) markBox.toggleMark(false)

    // Space marks or reprieves the row the keyboard stands on, when its box could be clicked;
    // Shift+Space the range from the row last toggled, as Shift with a click does.
    Keys.onSpacePressed: (event) => {
        if (row.markable && !event.isAutoRepeat)
            markBox.toggleMark((event.modifiers & Qt.ShiftModifier) !== 0)
        event.accepted = true
    }

    // Gives the row the keyboard's focus.
    function takeFocus(): bool {
        row.forceActiveFocus(Qt.OtherFocusReason)
        return true
    }

    readonly property real nameWidth: Math.max(0, width - 34 - 150 - 150 - 70 - 4 * 12)


    // The cells are read as the row's name and description, not one by one: a run that changes
    // them row after row would otherwise flood the reader with their changes.
    Text {
        id: numberCell
        objectName: "rowNumber"
        textFormat: Text.PlainText
        x: 0
        y: 6 + (row.cellHeight - height) / 2
        width: 34
        text: RosterTexts.rowNumber(row.index)
        font.family: "monospace"
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: Theme.ash
        elide: Text.ElideRight
    }

    Text {
        id: nameCell
        objectName: "rowName"
        x: 34 + 12
        y: 6 + (row.cellHeight - height) / 2
        width: row.nameWidth
        text: row.trackName
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: Font.Bold
        color: row.absent || row.struckThrough ? Theme.ash : Theme.bone
        elide: Text.ElideRight
        maximumLineCount: 1

        // The strike line is drawn in blood over the greyed name, so it is a line of its own.
        Rectangle {
            objectName: "strikeLine"
            visible: row.struckThrough
            x: 0
            // Whole points, so the line stays crisp rather than smeared over two rows of pixels.
            y: Math.round(nameCell.baselineOffset - metrics.strikeOutPosition - height / 2)
            width: Math.min(nameCell.contentWidth, nameCell.width)
            height: Math.max(1, Math.round(metrics.lineWidth))
            color: Theme.blood
        }
        FontMetrics {
            id: metrics
            font: nameCell.font
        }
    }

    Text {
        id: artistCell
        objectName: "rowArtist"
        x: row.width - 70 - 12 - 150 - 12 - 150
        y: 6 + (row.cellHeight - height) / 2
        width: 150
        text: row.artist
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: Theme.ash
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Text {
        id: albumCell
        objectName: "rowAlbum"
        x: row.width - 70 - 12 - 150
        y: 6 + (row.cellHeight - height) / 2
        width: 150
        text: row.absent ? "NOT IN THIS LIBRARY" : row.album
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: Theme.ash
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    // markCell: "ABSENT" for a subject this library lacks, the strike's outcome during and after
    // a run, the mark box otherwise.
    Item {
        id: markCell
        objectName: "markCell"
        x: row.width - 70
        y: 6 + (row.cellHeight - height) / 2
        width: 70
        height: row.absent ? absentLabel.height : (markBox.visible ? markBox.height : strikeLabel.height)

        Text {
            id: absentLabel
            objectName: "absentLabel"
            textFormat: Text.PlainText
            visible: row.absent
            anchors.right: parent.right
            text: "ABSENT"
            font.family: Theme.fontFamily
            font.pixelSize: 10
            font.weight: Font.DemiBold
            font.letterSpacing: 1.2
            color: Theme.ash
            readonly property string help: "Named by the warrant, absent from this library. There is nothing here for the axe."
            HoverHandler { id: absentHover; enabled: row.absent }
            Basic.ToolTip.visible: absentHover.hovered
            Basic.ToolTip.text: help
            Basic.ToolTip.delay: 500
        }

        // strikeCell
        Text {
            id: strikeLabel
            objectName: "strikeLabel"
            textFormat: Text.PlainText
            visible: !row.absent && text.length > 0
            anchors.right: parent.right
            text: RosterTexts.strikeLabel(row.strikeState, row.executing, row.marked)
            font.family: Theme.fontFamily
            font.pixelSize: 10
            font.weight: Font.DemiBold
            font.letterSpacing: 1.2
            color: row.struckThrough ? Theme.blood : Theme.ash
        }

        MarkBox {
            id: markBox
            objectName: "markBox"
            visible: !row.absent && !strikeLabel.visible
            anchors.right: parent.right
            marked: row.marked
            subject: row.trackName
            artist: row.artist
            onMarkToggled: (extend) => row.toggled(extend)
        }
    }

    Rectangle {
        objectName: "rowRule"
        x: 0
        y: row.height - 1
        width: row.width
        height: 1
        color: Theme.iron
    }
}
