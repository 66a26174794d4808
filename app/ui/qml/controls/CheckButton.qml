import QtQuick 2.15
import controls 1.0

// A button that stays down while the state it shows is on. It never flips itself: `checked` is only
// what its binding says, and a tap (or Space) only emits clicked() for the screen to ask for the change.
// So a refused or late answer cannot leave it showing a state the system does not have. A button whose
// state is its own binds `checked` to a property and flips that property in onClicked.
Button {
    id: control

    // A Qt button becomes checkable as soon as checked turns true, and a checkable one flips checked on
    // a tap; keep it from ever becoming one.
    checkable: false
    onCheckableChanged: {
        if (checkable)
            checkable = false
        Accessible.checkable = true
    }
    // Checked may have turned true while the item was made, before the handler above was connected.
    Component.onCompleted: checkable = false

    // Still a toggle to assistive technology.
    Accessible.checkable: true
    Accessible.checked: control.checked
}
