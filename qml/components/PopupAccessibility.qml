import QtQuick
import QtQuick.Templates as T

// Gives a popup its spoken name and description. Qt 6.4 shows every popup to
// screen readers as an unnamed dialog and takes no Accessible properties on the
// popup itself, so they are set on the item Qt shows for it.
QtObject {
    id: helper

    // Any popup, dialog or drawer, whatever its style.
    required property T.Popup target
    property string name
    property string description

    function apply() {
        const item = target && target.contentItem ? target.contentItem.parent : null
        if (!item)
            return
        item.Accessible.role = Accessible.Dialog
        item.Accessible.name = name
        item.Accessible.description = description
    }

    onTargetChanged: apply()
    onNameChanged: apply()
    onDescriptionChanged: apply()
    Component.onCompleted: apply()

    property Connections popupWatcher: Connections {
        target: helper.target

        function onContentItemChanged() {
            helper.apply()
        }

        function onAboutToShow() {
            helper.apply()
        }
    }
}
