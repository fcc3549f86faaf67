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
    // The screen's title as a reader hears it when the focus enters, and where the focus goes.
    readonly property string title: RosterTexts.title(Engine.phaseKind)
    readonly property Item firstFocus: list
    Accessible.role: Accessible.Pane
    Accessible.name: title

    // Each outcome of a run is told politely: a long run is heard as a summary every few seconds.
    readonly property string runSummary: executing
        ? RosterTexts.runSummary(Engine.currentSentence, Engine.markedTrackCount, Engine.struckCount, Engine.stayedCount)
        : ""
    onRunSummaryChanged: if (executing && Engine.currentSentence > 0) Herald.tell(runSummary)
    // The run's line as assistive technology reads it: renewed as often as it is told, not at
    // every row, so that a long run does not flood the reader with its changes.
    property string heardRunLine: ""
    Connections {
        target: Herald
        function onTold() {
            if (!view.executing)
                return
            view.heardRunLine = RosterTexts.runLine(Engine.currentSentence, Engine.markedTrackCount)
            runBar.percent = Math.round(progress.fraction * 100)
            Herald.valueChanged(runBar, runBar.percent)
        }
    }

    // The seal's completion gives the focus to HALT, once the writ has closed and handed it back.
    // A run's lines speak of the run alone: what waited of the marks goes, and the run's first line
    // goes at once; at its end, what waited of it goes.
    onExecutingChanged: {
        Herald.hush()
        if (executing)
            Qt.callLater(view.focusHalt) // qmllint disable type
    }
    // A summary still waiting speaks of a run this screen no longer shows.
    Component.onDestruction: Herald.hush()
    function focusHalt() {
        if (view.executing && haltButton.visible)
            haltButton.forceActiveFocus(Qt.OtherFocusReason)
    }

    // The row last toggled on its own, where a range marked with Shift starts; none once The Block
    // is read again.
    property int anchorRow: -1
    // Why DRAW UP THE WARRANT is out of reach.
    readonly property string drawUpRefusal: "Mark at least one subject."
    Connections {
        target: Engine
        function onRosterChanged() { view.anchorRow = -1 }
        // A mark given or taken off in the list: a reader hears the count the footer shows; the
        // last one taken off, why DRAW UP THE WARRANT, which it does not see dim, is out of reach.
        function onMarkedChanged() {
            if (list.activeFocus && !view.executing)
                Herald.tell(Engine.markedCount === 0 ? view.drawUpRefusal : RosterTexts.markedLine(Engine.markedCount))
        }
    }
    function toggleFrom(row, extend) {
        if (extend && anchorRow >= 0 && anchorRow < Engine.rosterCount) {
            Engine.markRange(anchorRow, row)
            return
        }
        Engine.toggleRow(row)
        anchorRow = row
    }

    RunProgress {
        id: progress
        model: Engine.rosterModel
        sentence: view.executing ? Engine.currentSentence : 0
        total: Engine.markedTrackCount
        onCurrentRowChanged: list.follow(currentRow)
    }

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
            // One Tab stop, as the desktop's lists are: Tab enters at the current row, the arrows,
            // PageUp, PageDown, Home and End move from row to row (absent ones too, and during a
            // run), Space marks, and Tab or Shift+Tab leaves for the control after or before.
            activeFocusOnTab: true
            keyNavigationEnabled: false
            currentIndex: 0
            Accessible.role: Accessible.List
            Accessible.name: "Roster of the condemned"

            // What a reader hears for a row, made or not (assistive technology counts every row).
            function spokenRow(row) {
                const model = Engine.rosterModel
                return RosterTexts.rowSpokenAt(model, row, view.executing)
            }

            // The row of the sentence last followed; the view follows the next one only while that
            // row is in sight, so a user who scrolls away during a run is left where they went.
            property int followedRow: -1

            function rowInView(row) {
                const entry = itemAtIndex(row)
                return entry !== null && entry.y + entry.height > contentY && entry.y < contentY + height
            }
            function follow(row) {
                if (row < 0) {
                    followedRow = -1
                    return
                }
                if (followedRow < 0 || rowInView(followedRow))
                    positionViewAtIndex(row, ListView.Contain)
                followedRow = row
            }
            function reveal(row) {
                currentIndex = row
                positionViewAtIndex(row, ListView.Contain)
            }
            // How many rows a page moves: those the view shows, less one kept for context.
            function pageRows() {
                const rowHeight = currentItem ? Math.max(1, currentItem.height) : 32
                return Math.max(1, Math.floor(height / rowHeight) - 1)
            }
            function moveTo(row) {
                if (count === 0)
                    return
                const target = Math.max(0, Math.min(count - 1, row))
                reveal(target)
                // The row may be asked for before the list has made it (the screen just came up).
                forceLayout()
                const entry = itemAtIndex(target) as RosterEntry
                if (!entry || !entry.takeFocus())
                    forceActiveFocus(Qt.OtherFocusReason)
            }
            // The focus that lands on the list itself goes on to its current row.
            function enterRow() {
                if (Window.window && Window.window.activeFocusItem === list && count > 0)
                    moveTo(Math.min(currentIndex, count - 1))
            }
            onActiveFocusChanged: if (activeFocus) enterRow()
            function within(item) {
                for (let up = item.parent; up; up = up.parent) {
                    if (up === list)
                        return true
                }
                return false
            }
            // Leaves the list for the next control in the window's Tab order, or the one before.
            function leave(forward) {
                let next = nextItemInFocusChain(forward)
                while (next && next !== list && within(next))
                    next = next.nextItemInFocusChain(forward)
                if (next && next !== list)
                    next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            }
            Keys.onTabPressed: (event) => { leave(true); event.accepted = true }
            Keys.onBacktabPressed: (event) => { leave(false); event.accepted = true }
            Keys.onPressed: (event) => {
                switch (event.key) {
                case Qt.Key_Down: moveTo(currentIndex + 1); break
                case Qt.Key_Up: moveTo(currentIndex - 1); break
                case Qt.Key_PageDown: moveTo(currentIndex + pageRows()); break
                case Qt.Key_PageUp: moveTo(currentIndex - pageRows()); break
                case Qt.Key_Home: moveTo(0); break
                case Qt.Key_End: moveTo(count - 1); break
                default: return
                }
                event.accepted = true
            }

            Basic.ScrollBar.vertical: Basic.ScrollBar {
                id: rosterBar
                objectName: "rosterScrollBar"
                // Shown only while the rows do not all fit; on a long roster the handle keeps a size
                // a pointer can take.
                policy: Basic.ScrollBar.AsNeeded
                minimumSize: Math.min(1, 32 / Math.max(1, height - topPadding - bottomPadding))
                contentItem: Rectangle {
                    objectName: "rosterScrollHandle"
                    implicitWidth: 6
                    implicitHeight: 32
                    radius: 3
                    color: Theme.ash
                    visible: rosterBar.size < 1
                }
            }

            delegate: RosterEntry {
                id: entry
                required property string name
                required property string artist
                required property string album
                required property bool absent
                required property int strikeState
                required property bool marked

                width: ListView.view.width
                row: entryRow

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
                            text: RosterTexts.dividerLine()
                        }
                    }
                }

                RosterRow {
                    id: entryRow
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
                    onToggled: (extend) => view.toggleFrom(entry.index, extend)
                    // Where the warrant's section ends, the first row below says so.
                    belowTheWarrant: entry.index === Engine.warrantNamedCount && Engine.warrantNamedCount > 0

                    // Where the keyboard stands while the list itself has the focus.
                    Rectangle {
                        objectName: "currentRowFrame"
                        x: -6
                        width: parent.width + 12
                        height: parent.height
                        visible: entry.ListView.isCurrentItem && entry.ListView.view.activeFocus
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.bone
                    }
                }
            }

            // Tab, a click or assistive technology may put the focus on a row out of sight: the
            // list brings that row into view.
            Connections {
                target: list.Window.window
                function onActiveFocusItemChanged() {
                    const focused = list.Window.window ? list.Window.window.activeFocusItem : null
                    for (let item = focused; item; item = item.parent) {
                        if (item.parent === list.contentItem) {
                            const entry = item as RosterEntry
                            if (entry)
                                list.reveal(entry.index)
                            return
                        }
                    }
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
            objectName: "footerFact"
            text: Engine.voice.rosterFooter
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

            // How far the run has got: a thin blood bar on iron across the footer, in the space
            // above its line, so the roster does not move when the run begins.
            Rectangle {
                id: runBar
                objectName: "runBar"
                // How far the run has got, in percent, as assistive technology reads it.
                property real percent: 0
                visible: view.executing
                y: -9
                width: parent.width
                height: 3
                color: Theme.iron
                Rectangle {
                    objectName: "runBarFill"
                    width: parent.width * progress.fraction
                    height: parent.height
                    color: Theme.blood
                }
                Accessible.role: Accessible.ProgressBar
                Accessible.name: view.heardRunLine
                Accessible.description: progress.timeLeft
                Accessible.ignored: !visible
            }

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
                        help: enabled ? "" : view.drawUpRefusal
                        onClicked: Engine.ceremonyShown = true
                    }
                }

                Caption {
                    objectName: "timeLeft"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: view.executing && text.length > 0
                    text: progress.timeLeft
                    size: 10
                    color: Theme.ash
                }
                Caption {
                    objectName: "runLine"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: view.executing
                    text: RosterTexts.runLine(Engine.currentSentence, Engine.markedTrackCount)
                    size: 12
                    color: Theme.blood
                    Accessible.name: view.heardRunLine
                }
                AxwrightButton {
                    id: haltButton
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
