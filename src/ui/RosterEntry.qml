import QtQuick

// One entry of the roster's list: the section divider where the warrant's section ends, then the
// row. The list asks it to take the keyboard's focus when the keyboard moves onto it.
Column {
    id: entry
    required property int index
    // The entry's row, set by the list's delegate.
    property RosterRow row: null

    // Gives its mark box the focus; false when the row has none (absent, or during a run).
    function takeFocus(): bool {
        return row !== null && row.focusMark()
    }
}
