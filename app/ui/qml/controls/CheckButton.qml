import QtQuick 2.15
import controls 1.0

// A button that stays down while it is checked.
Button {
    checkable: true
}
