import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "../../components/UnknownOutcomes.js" as UnknownOutcomes

// Confirms quitting: a quit program announces no more payments. A payment whose outcome is unknown
// is named, so the cashier quits knowing of it.
Popup {
    id: dialog

    required property CashierPage page
    readonly property string title: qsTr("退出程序")
    // "有一笔 X 元的收款结果未知" and the counter sale's "有一笔 Y 元的商品收款结果未知" while they are
    // in doubt, else empty.
    readonly property string unknownPaymentText: UnknownOutcomes.text(page.paymentControllerObject(),
                                                                       page.groupBuyControllerObject())
    readonly property string message: unknownPaymentText.length > 0
                                      ? qsTr("%1，请先核实顾客是否已扣款；退出后收不到它的到账播报。您确定要退出程序吗？").arg(unknownPaymentText)
                                      : qsTr("您确定要退出程序吗？退出后无法收到语音提醒。")
    readonly property alias cancelButton: cancelButton
    readonly property alias backgroundButton: backgroundButton
    readonly property alias quitButton: quitButton
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: dialog.title
        description: dialog.message
    }

    // The window's own exit path when it offers one, so the tray icon and timers end too. Only the
    // program's window offers it; a window hosting the page elsewhere is a plain one.
    function quitApplication() {
        const window = page.Window.window
        // qmllint disable missing-property
        if (window && typeof window.quitApplication === "function")
            window.quitApplication("exit-dialog")
        // qmllint enable missing-property
        else
            Qt.quit()
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 18
    width: Math.min(page.width - 48, 440)
    height: column.implicitHeight + 36
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    background: Rectangle {
        radius: 16
        color: dialog.page.surfaceColor
        border.width: 1
        border.color: dialog.page.softBorderColor
    }

    contentItem: ColumnLayout {
        id: column

        spacing: 14

        Text {
            Layout.fillWidth: true
            text: dialog.title
            font.pixelSize: 20
            font.bold: true
            color: dialog.page.primaryTextColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            Layout.fillWidth: true
            text: dialog.message
            font.pixelSize: 16
            color: dialog.page.secondaryTextColor
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            ActionButton {
                id: cancelButton

                page: dialog.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                secondary: true
                text: qsTr("取消")
                Accessible.name: qsTr("取消退出，继续使用")
                onClicked: dialog.close()
            }

            ActionButton {
                id: backgroundButton

                page: dialog.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                secondary: true
                text: qsTr("后台运行")
                Accessible.name: qsTr("回到桌面，后台运行")
                onClicked: {
                    dialog.close()
                    if (dialog.page.permissions())
                        dialog.page.permissions().moveTaskToBack()
                }
            }

            ActionButton {
                id: quitButton

                page: dialog.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("确定退出")
                Accessible.name: qsTr("确定退出程序")
                onClicked: dialog.quitApplication()
            }
        }
    }
}
