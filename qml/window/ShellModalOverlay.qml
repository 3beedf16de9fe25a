import QtQuick
import MerloApp

// What a modal popup of the window lays over the rest: a dark veil on the
// desktop, the window's own colour on phones.
Rectangle {
    color: AppPlatform.mobile && Window.window ? Window.window.color : "#99000000"
}
