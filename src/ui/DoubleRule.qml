import QtQuick
import Axwright

// Two 2-point lines with 2 points between them: always 6 points tall, as wide as it is given.
Item {
    id: rule
    property color color: Theme.blood
    implicitWidth: 340
    height: 6
    implicitHeight: 6
    Accessible.ignored: true

    Rectangle { objectName: "ruleTop"; x: 0; y: 0; width: rule.width; height: 2; color: rule.color }
    Rectangle { objectName: "ruleBottom"; x: 0; y: 4; width: rule.width; height: 2; color: rule.color }
}
