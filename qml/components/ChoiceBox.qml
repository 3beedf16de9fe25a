import QtQuick
import QtQuick.Controls

// A choice among fixed entries. The style draws the chosen entry in a text field, which a screen
// reader takes for a box to type into and reads the whole choice as an "editable combo box": the
// box's own name says the chosen entry, so that field is kept out of what readers are shown.
ComboBox {
    id: choice

    function hideEntryFromReaders() {
        if (choice.contentItem)
            choice.contentItem.Accessible.ignored = true
    }

    editable: false
    Accessible.role: Accessible.ComboBox
    onContentItemChanged: hideEntryFromReaders()
    Component.onCompleted: hideEntryFromReaders()
}
