import QtQuick

// One entry of the roster's list: the section divider where the warrant's section ends, then the
// row. The list asks it to take the keyboard's focus when the keyboard moves onto it.
Column {
    id: entry
    required property int index
    // The entry's row, set by the list's delegate.
    property RosterRow row: null

    // Gives its row the keyboard's focus; false while the row is not made yet.
    function takeFocus(): bool {
        return row !== null && row.takeFocus()
    }
}
