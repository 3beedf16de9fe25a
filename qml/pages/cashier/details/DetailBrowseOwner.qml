import QtQuick

// The scrolling body of a desktop detail sheet whose DetailRows the arrow keys browse. Its
// rows register here in the order they stand; the current row is the sheet's one Tab stop.
// The page's detail-row functions replace the row array, never change it in place.
Flickable {
    property var desktopDetailRows: []
    property Item desktopDetailCurrentRow: null
}
