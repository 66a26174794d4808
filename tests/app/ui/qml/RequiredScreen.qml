import QtQuick 2.15
import screens 1.0

// Cannot be created without its required property.
BaseScreen {
    required property string mustBeGiven
}
