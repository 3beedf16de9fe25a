import QtQuick
import QtQuick.Layouts
import MerloApp

// One saved account of the account sheet; the current one can be neither switched to nor deleted.
Rectangle {
    id: row

    required property CashierPage page
    property var record: ({ id: "", account: "", remark: "", current: false })
    readonly property bool busy: page.loginControllerObject() !== null && page.loginControllerObject().busy === true
    readonly property bool current: record.current === true
    readonly property alias switchButton: switchButton
    readonly property alias removeButton: removeButton
    readonly property alias detailText: detailText

    implicitHeight: savedAccountRow.implicitHeight + 22
    radius: 12
    color: current ? page.orangeSoftColor : page.surfaceAltColor
    border.width: 1
    border.color: current ? page.accentBorderColor : page.softBorderColor

    RowLayout {
        id: savedAccountRow

        anchors.fill: parent
        anchors.margins: 11
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3

            Text {
                Layout.fillWidth: true
                text: row.record.account
                font.pixelSize: 18
                font.bold: true
                color: row.page.primaryTextColor
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                id: detailText

                Layout.fillWidth: true
                text: row.current ? qsTr("当前使用，需先切换其他账号后再删除")
                                  : row.record.remark.length > 0 ? row.record.remark : qsTr("点击切换到此账号")
                font.pixelSize: 13
                color: row.page.mutedTextColor
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        ActionButton {
            id: switchButton

            page: row.page
            enabled: !row.current && !row.busy
            text: row.current ? qsTr("当前") : qsTr("切换")
            Accessible.name: qsTr("切换账号，") + row.record.account
            onClicked: row.page.switchManagedAccount(String(row.record.id))
        }

        ActionButton {
            id: removeButton

            page: row.page
            secondary: true
            enabled: !row.current && !row.busy
            text: row.current ? qsTr("不可删除") : qsTr("删除")
            Accessible.name: row.current ? qsTr("当前登录账号不能删除，请先切换到其他账号后再删除")
                                         : qsTr("删除账号，") + row.record.account
            onClicked: row.page.removeManagedAccount(String(row.record.id))
        }
    }
}
