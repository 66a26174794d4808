import QtQuick 2.15
import controls 1.0

// A caption and a value stepped through a list of choices with a minus and a plus button.
Item {
    id: stepper

    property string caption
    property var choices: []
    property int value: 0
    property string unit

    // Asked for a new value; the owner decides what it changes.
    signal chosen(int value)

    function nextValue(direction) {
        if (direction > 0) {
            for (var i = 0; i < choices.length; ++i)
                if (choices[i] > value)
                    return choices[i]
            return value
        }
        for (var j = choices.length - 1; j >= 0; --j)
            if (choices[j] < value)
                return choices[j]
        return value
    }

    implicitHeight: Design.px(Design.touchMinimum)

    Label {
        anchors.left: parent.left
        anchors.right: minus.left
        anchors.rightMargin: Design.px(12)
        height: parent.height
        text: stepper.caption
        color: stepper.enabled ? Design.secondaryTextColor : Design.disabledTextColor
        pixelSizeReference: Design.fontSizeSmall
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        fontSizeMode: Text.Fit
        minimumPixelSize: Math.round(font.pixelSize * 0.75)
    }
    Button {
        id: minus
        objectName: "minusButton"
        anchors.right: valueLabel.left
        width: Design.px(Design.touchMinimum)
        height: parent.height
        text: "\u2212"
        enabled: stepper.nextValue(-1) !== stepper.value
        onClicked: stepper.chosen(stepper.nextValue(-1))
    }
    Label {
        id: valueLabel
        objectName: "valueLabel"
        anchors.right: plus.left
        width: Design.px(130)
        height: parent.height
        horizontalAlignment: Text.AlignHCenter
        text: stepper.value + stepper.unit
        font.bold: true
    }
    Button {
        id: plus
        objectName: "plusButton"
        anchors.right: parent.right
        width: Design.px(Design.touchMinimum)
        height: parent.height
        text: "+"
        enabled: stepper.nextValue(1) !== stepper.value
        onClicked: stepper.chosen(stepper.nextValue(1))
    }
}
