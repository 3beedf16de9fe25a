import QtQuick
import QtQuick.Dialogs
import MerloApp

// The save dialog of a desktop order export.
FileDialog {
    id: desktopExportDialog

    required property CashierPage page
    property string proposedName: ""

    // The proposed name goes into the folder the dialog shows.
    function proposeFile(name) {
        proposedName = name
        const folder = String(currentFolder).replace(/\/$/, "")
        selectedFile = folder.length > 0 ? folder + "/" + encodeURIComponent(name) : name
    }

    title: qsTr("保存订单导出")
    fileMode: FileDialog.SaveFile
    defaultSuffix: "xlsx"
    nameFilters: [qsTr("Excel 文件 (*.xlsx)")]
    onAccepted: desktopExportDialog.page.exportLoadedOrdersToDesktopPath(String(selectedFile))
}
