import QtQuick.Controls

// Place of a sheet or dialog of a page area that is not built yet; the page only
// reads whether it is open and closes it.
Popup {
    modal: true
}
