import QtQuick

// A window that cannot be created: the station's load-failure path is tested with it.
Window {
    visible: true
    property int count: "not a number"
    NoSuchType {}
}
