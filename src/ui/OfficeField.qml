import QtQuick
import QtQuick.Templates as T
import Axwright

// A single-line field of the office: the caller gives its look. Its placeholder is drawn here,
// plain, whenever the field is empty, focused or not: the field that waits for an exact phrase
// shows that phrase while the user is about to type it.
T.TextField {
    id: field

    // A template control has no size of its own: it is its text, or its placeholder, and padding.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)
    leftInset: 0; rightInset: 0; topInset: 0; bottomInset: 0
    verticalAlignment: TextInput.AlignVCenter
    placeholderTextColor: Theme.ash

    Text {
        id: placeholder
        objectName: "placeholder"
        x: field.leftPadding
        y: field.topPadding
        width: field.width - field.leftPadding - field.rightPadding
        height: field.height - field.topPadding - field.bottomPadding
        visible: field.length === 0 && field.preeditText.length === 0
        text: field.placeholderText
        textFormat: Text.PlainText
        font: field.font
        color: field.placeholderTextColor
        horizontalAlignment: field.effectiveHorizontalAlignment
        verticalAlignment: field.verticalAlignment
        elide: Text.ElideRight
        renderType: field.renderType
        // The field itself tells assistive technology what it waits for.
        Accessible.ignored: true
    }

    Accessible.description: placeholderText
}
