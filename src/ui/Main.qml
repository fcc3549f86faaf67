import QtQuick
import QtQuick.Window
import Axwright

// The office's one window.
Window {
    id: window
    objectName: "office"
    title: "The Axwright"
    minimumWidth: 760
    minimumHeight: 660
    width: 1000
    height: 760
    visible: true
    color: Theme.ink
}
