import QtQuick 2.15
import screens 1.0

BaseScreen {
    NoSuchType {}
}
