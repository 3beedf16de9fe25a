import QtQuick
import QtQuick.Dialogs
import MerloApp

// The save dialog of a settings backup: it proposes a dated file in the default backup folder.
FileDialog {
    id: dialog

    required property CashierPage page
    property string proposedName: ""
    readonly property alias fallback: fallback
    readonly property alias texts: texts

    function proposeFile(folderPath, name) {
        proposedName = name
        fallback.fileName = name
        if (folderPath.length > 0)
            currentFolder = page.localPathToFileUrl(folderPath)
        const folder = String(currentFolder).replace(/\/$/, "")
        selectedFile = folder.length > 0 ? folder + "/" + encodeURIComponent(name) : name
    }

    title: qsTr("保存设置备份")
    fileMode: FileDialog.SaveFile
    defaultSuffix: "json"
    nameFilters: [qsTr("设置备份 (*.json)"), qsTr("所有文件 (*)")]
    onAccepted: dialog.page.exportSettingsBackupToPath(String(selectedFile))

    FallbackSaveDialog {
        id: fallback

        dialog: dialog
        acceptText: qsTr("保存")
        fileNameLabel: qsTr("文件名")
        filterLabel: qsTr("文件类型")
        upButtonLabel: qsTr("上一级文件夹")
    }

    FileDialogTexts {
        id: texts

        dialog: dialog
    }
}
