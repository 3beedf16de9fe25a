import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// A looked-up coupon on the narrow layouts and after a scan-sheet scan: its detail, mobile and
// count, verified or cancelled here. It is left only through cancel or success.
Popup {
    id: sheet

    required property CashierPage page
    readonly property bool loaded: page.couponLoaded()
    readonly property bool verified: page.couponVerified()
    readonly property bool detailShown: loaded && !page.couponVerifyLoading
    readonly property int available: page.couponDetailAvailableCount()
    readonly property bool countEditable: !verified && available > 1
    readonly property string loadingText: page.isZelTicketCode(page.couponVerifyScannedCode)
                                          ? qsTr("正在查询Zelmart卡券信息") : qsTr("正在查询团购券信息")
    readonly property string confirmText: verified ? qsTr("已核销")
                                                   : qsTr("确认核销 ") + page.clampCouponVerifyCount(
                                                         page.couponVerifyCountText) + " " + page.couponVerifyUnit()
    readonly property alias content: content
    readonly property alias scrollArea: scrollArea
    readonly property alias statusLine: statusLine
    readonly property alias infoList: infoList
    readonly property alias mobileField: mobileField
    readonly property alias countField: countField
    readonly property alias minusButton: minusButton
    readonly property alias plusButton: plusButton
    readonly property alias resultLine: resultLine
    readonly property alias cancelButton: cancelButton
    readonly property alias confirmButton: confirmButton
    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: qsTr("卡券核销")
        description: sheet.page.couponDetailAccessibleText()
    }

    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    width: Math.min(Math.max(page.width - 48, 280), 560)
    height: Math.min(page.height - 80, 620)
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    // The dimmed page under the sheet; its press does nothing. The veil's see-through is in its
    // colour: the popup sets the overlay's opacity itself when it opens, which left a black one.
    Overlay.modal: Rectangle {
        // qmllint disable unqualified
        // The attached overlay's component is made outside the sheet's scope, where its id is unknown to qmllint.
        color: Qt.rgba(0, 0, 0, sheet.page.darkMode ? 0.62 : 0.38)
        // qmllint enable unqualified
    }

    onOpened: {
        scrollArea.contentY = 0
        content.forceActiveFocus(Qt.OtherFocusReason)
    }

    background: Rectangle {
        radius: 18
        color: sheet.page.surfaceColor
        border.width: 1
        border.color: sheet.page.softBorderColor
    }

    contentItem: FocusScope {
        id: content

        // The press that reached this sheet: the release of an Escape that closed a popup above it
        // (the cancel question) is not a second back step.
        property bool escapePressed: false

        clip: true
        Keys.onPressed: function (event) {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
                escapePressed = true
                event.accepted = true
                return
            }
            // A Return no control of the sheet used (a lookup leaves the keyboard on the coupon's
            // detail, a scanner ends its code with one) confirms the looked-up coupon when it can
            // be confirmed, as the desktop's coupon panel does.
            if ((event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                    || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)))
                return
            event.accepted = true
            if (sheet.detailShown && !sheet.verified && sheet.confirmButton.enabled)
                sheet.page.submitCouponVerify()
        }
        Keys.onReleased: function (event) {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
                event.accepted = true
                if (escapePressed)
                    sheet.page.cancelCouponVerify()
                escapePressed = false
            }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Text {
                Layout.fillWidth: true
                Layout.topMargin: 18
                Layout.bottomMargin: 10
                text: qsTr("卡券核销")
                font.pixelSize: 22
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: sheet.page.primaryTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Flickable {
                id: scrollArea

                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: width
                contentHeight: column.implicitHeight + 24
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                activeFocusOnTab: true
                Accessible.role: Accessible.PageTab
                Accessible.name: qsTr("卡券核销，") + sheet.page.couponDetailAccessibleText()

                ScrollBar.vertical: ScrollBar {}

                // On the area itself, not its moving content.
                FocusRing {
                    parent: scrollArea
                    inside: true
                    backdrop: sheet.page.surfaceColor
                }

                ColumnLayout {
                    id: column

                    x: 28
                    width: scrollArea.width - 56
                    spacing: 14

                    Text {
                        id: statusLine

                        Layout.fillWidth: true
                        visible: sheet.page.couponVerifyLoading
                                 || (!sheet.loaded && sheet.page.couponVerifyMessage.length > 0)
                        text: sheet.page.couponVerifyLoading ? sheet.loadingText : sheet.page.couponVerifyMessage
                        color: sheet.page.couponVerifyError && !sheet.page.couponVerifyLoading
                               ? "#e53935" : sheet.page.secondaryTextColor
                        font.pixelSize: 16
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    CouponVerifyInfoList {
                        id: infoList

                        Layout.fillWidth: true
                        page: sheet.page
                        rows: sheet.detailShown ? sheet.page.couponDetailRows() : []
                        focusTarget: "sheet"
                        nextTabTarget: mobileField
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        visible: sheet.detailShown
                        spacing: 8

                        Text {
                            Layout.preferredWidth: 86
                            text: qsTr("手机号")
                            font.pixelSize: 16
                            color: sheet.page.mutedTextColor
                            Accessible.ignored: true
                        }

                        StandardTextField {
                            id: mobileField

                            Layout.fillWidth: true
                            Layout.preferredHeight: 46
                            font.pixelSize: 16
                            text: sheet.page.couponVerifyMobile
                            enabled: !sheet.verified
                            placeholderText: sheet.page.requireCouponVerifyMobile(
                                                 sheet.page.groupBuyTypeForCode(sheet.page.couponDetailCode()), false)
                                             ? qsTr("必填，至少11位数字") : qsTr("可选手机号")
                            accessibleLabel: qsTr("手机号")
                            accessibleNameIncludesText: false
                            inputMethodHints: Qt.ImhDigitsOnly
                            nativeInputKind: 2
                            textColor: sheet.page.primaryTextColor
                            fieldBackgroundColor: sheet.page.surfaceAltColor
                            fieldBorderColor: sheet.page.borderColor
                            focusBackdrop: sheet.page.surfaceColor
                            KeyNavigation.tab: minusButton.enabled ? minusButton : confirmButton
                            onTextEdited: sheet.page.couponVerifyMobile = text
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        visible: sheet.detailShown
                        spacing: 4

                        Text {
                            Layout.preferredWidth: 86
                            text: qsTr("核销数量")
                            font.pixelSize: 16
                            color: sheet.page.mutedTextColor
                            Accessible.ignored: true
                        }

                        ActionButton {
                            id: minusButton

                            Layout.preferredWidth: 54
                            Layout.preferredHeight: 42
                            page: sheet.page
                            secondary: true
                            text: "-"
                            enabled: sheet.countEditable
                            Accessible.name: qsTr("减少核销数量，当前 ") + sheet.page.couponVerifyCountText
                            KeyNavigation.backtab: mobileField
                            KeyNavigation.tab: countField
                            onClicked: sheet.page.adjustCouponVerifyCount(-1)
                        }

                        StandardTextField {
                            id: countField

                            Layout.preferredWidth: 72
                            Layout.preferredHeight: 42
                            horizontalAlignment: TextInput.AlignHCenter
                            text: sheet.page.couponVerifyCountText
                            enabled: sheet.countEditable
                            accessibleLabel: qsTr("核销数量")
                            accessibleNameIncludesText: false
                            inputMethodHints: Qt.ImhDigitsOnly
                            nativeInputKind: 2
                            textColor: sheet.page.primaryTextColor
                            fieldBackgroundColor: sheet.page.surfaceAltColor
                            fieldBorderColor: sheet.page.borderColor
                            fieldRadius: 6
                            focusBackdrop: sheet.page.surfaceColor
                            KeyNavigation.tab: plusButton
                            onTextEdited: sheet.page.couponVerifyCountText = text
                            onEditingFinished: sheet.page.setCouponVerifyCount(text)
                        }

                        ActionButton {
                            id: plusButton

                            Layout.preferredWidth: 54
                            Layout.preferredHeight: 42
                            page: sheet.page
                            secondary: true
                            text: "+"
                            enabled: sheet.countEditable
                            Accessible.name: qsTr("增加核销数量，当前 ") + sheet.page.couponVerifyCountText
                            KeyNavigation.tab: confirmButton
                            onClicked: sheet.page.adjustCouponVerifyCount(1)
                        }
                    }

                    Text {
                        id: resultLine

                        Layout.fillWidth: true
                        visible: sheet.page.couponVerifyMessage.length > 0 && sheet.detailShown
                        text: sheet.page.couponVerifyMessage
                        color: sheet.page.couponVerifyError ? "#e53935" : "#16a34a"
                        font.pixelSize: 16
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 72
                color: sheet.page.surfaceColor
                border.width: 1
                border.color: sheet.page.softBorderColor
                radius: 18
                Accessible.ignored: true

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 18
                    anchors.rightMargin: 18
                    anchors.topMargin: 12
                    anchors.bottomMargin: 12
                    spacing: 8

                    ActionButton {
                        id: cancelButton

                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        page: sheet.page
                        secondary: true
                        text: qsTr("取消")
                        Accessible.name: qsTr("取消核销")
                        KeyNavigation.tab: confirmButton.visible && confirmButton.enabled ? confirmButton : null
                        onClicked: sheet.page.cancelCouponVerify()
                    }

                    Rectangle {
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        visible: confirmButton.visible
                        color: sheet.page.softBorderColor
                        Accessible.ignored: true
                    }

                    ActionButton {
                        id: confirmButton

                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        page: sheet.page
                        visible: sheet.loaded
                        enabled: !sheet.verified && !sheet.page.couponVerifyLoading
                        text: sheet.confirmText
                        Accessible.name: sheet.verified ? qsTr("卡券已核销") : sheet.confirmText
                        KeyNavigation.tab: cancelButton
                        KeyNavigation.backtab: plusButton.enabled ? plusButton : mobileField
                        onClicked: sheet.page.submitCouponVerify()
                    }
                }
            }
        }
    }
}
