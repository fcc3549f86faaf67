import QtQuick

// A blank gap of fixed height, as an item of its own in a screen's column.
Item {
    width: 1
    Accessible.ignored: true
}
