import QtQuick

// One entry of the roster's list: the section divider where the warrant's section ends, then the
// row. The list asks it to take the keyboard's focus when the keyboard moves onto it; it is a focus
// scope, so that the list making it current hands the focus on to its row.
FocusScope {
    id: entry
    required property int index
    // The entry's row, set by the list's delegate.
    property RosterRow row: null
    default property alias content: column.data

    implicitHeight: column.implicitHeight
    height: column.implicitHeight

    Column {
        id: column
        width: entry.width
    }

    // Gives its row the keyboard's focus; false while the row is not made yet.
    function takeFocus(): bool {
        return row !== null && row.takeFocus()
    }
}
