import QtQuick
import QtQuick.Dialogs
import MerloApp

// The save dialog of a desktop order export: the desktop's own file dialog where it offers one,
// else Qt's, mended by `fallback`.
FileDialog {
    id: desktopExportDialog

    required property CashierPage page
    property string proposedName: ""
    readonly property alias fallback: fallback

    // Opens on the proposed file: the name in `folderPath`, or in the folder shown last without one.
    function proposeFile(folderPath, name) {
        proposedName = name
        fallback.fileName = name
        if (folderPath.length > 0)
            currentFolder = page.localPathToFileUrl(folderPath)
        const folder = String(currentFolder).replace(/\/$/, "")
        selectedFile = folder.length > 0 ? folder + "/" + encodeURIComponent(name) : name
    }

    title: qsTr("保存订单导出")
    fileMode: FileDialog.SaveFile
    defaultSuffix: "xlsx"
    nameFilters: [qsTr("Excel 文件 (*.xlsx)")]
    onAccepted: desktopExportDialog.page.exportLoadedOrdersToDesktopPath(String(selectedFile))

    FallbackSaveDialog {
        id: fallback

        dialog: desktopExportDialog
        acceptText: qsTr("保存")
        fileNameLabel: qsTr("文件名")
        filterLabel: qsTr("文件类型")
        upButtonLabel: qsTr("上一级文件夹")
    }

    FileDialogTexts {
        id: texts

        dialog: desktopExportDialog
    }
}
