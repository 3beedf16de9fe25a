import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The desktop collect tab's coupon panel: the code field the scanner box feeds, the manual
// Meituan and Douyin lookups, the detail of the loaded coupon and its verification, and the
// unattended mode's switch.
Rectangle {
    id: panel

    required property CashierPage page
    readonly property bool loaded: page.couponLoaded()
    readonly property bool verified: page.couponVerified()
    readonly property bool detailShown: loaded && !page.couponVerifyLoading
    readonly property int available: page.couponDetailAvailableCount()
    readonly property bool countEditable: !verified && available > 1
    readonly property bool hasShop: page.hasPayment && Number(page.paymentControllerObject().shopId) > 0
    readonly property string confirmText: verified ? qsTr("已核销")
                                                   : qsTr("核销 ") + page.clampCouponVerifyCount(
                                                         page.couponVerifyCountText) + " " + page.couponVerifyUnit()
    readonly property string statusText: page.couponVerifyLoading
                                         ? (page.isZelTicketCode(page.couponVerifyScannedCode)
                                            ? qsTr("正在查询Zelmart卡券信息") : qsTr("正在查询团购券信息"))
                                         : page.couponVerifyMessage
    readonly property string amountLabel: page.unattendedPendingAmountCents > 0
                                          ? qsTr("待收款 ") + page.formatCents(page.unattendedPendingAmountCents) + qsTr(" 元")
                                          : qsTr("默认 ") + page.unattendedDefaultAmountLabel()
    readonly property alias codeField: codeField
    readonly property alias clearButton: clearButton
    readonly property alias meituanButton: meituanButton
    readonly property alias douyinButton: douyinButton
    readonly property alias unattendedButton: unattendedButton
    readonly property alias statusLine: statusLine
    readonly property alias infoList: infoList
    readonly property alias mobileField: mobileField
    readonly property alias countField: countField
    readonly property alias minusButton: minusButton
    readonly property alias plusButton: plusButton
    readonly property alias cancelButton: cancelButton
    readonly property alias confirmButton: confirmButton
    readonly property alias autoSubmitTimer: autoSubmitTimer

    radius: 12
    color: page.surfaceColor
    border.width: 1
    border.color: page.softBorderColor
    Accessible.ignored: true

    // A Return that no control of the panel used (a lookup leaves the keyboard on the coupon's
    // detail) confirms the looked-up coupon when it can be confirmed, and otherwise does nothing:
    // it never goes on to the amount's Return behind the panel. The code field's Return is its own.
    Keys.onPressed: function (event) {
        if ((event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter) || codeField.activeFocus
                || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)))
            return
        event.accepted = true
        if (panel.detailShown && confirmButton.enabled)
            panel.page.submitCouponVerify()
    }

    Timer {
        id: autoSubmitTimer

        interval: panel.page.desktopCouponAutoSubmitDelayMs
        onTriggered: panel.page.autoSubmitDesktopCouponInput()
    }

    function codeEdited(value) {
        page.desktopCouponCodeText = value
        page.lastDesktopCouponSubmittedText = ""
        if (page.looksLikeScannerText(value, "coupon"))
            autoSubmitTimer.restart()
        else
            autoSubmitTimer.stop()
    }

    function armScanner() {
        if (page.unattendedVerifyActive)
            page.ensureUnattendedVerifyReady(false, false)
        else
            page.requestDesktopCouponSmartScan(true)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: qsTr("卡券核销")
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
                color: panel.page.primaryTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                Layout.maximumWidth: 180
                visible: panel.page.unattendedVerifyActive
                text: panel.amountLabel
                font.pixelSize: 13
                elide: Text.ElideRight
                color: panel.page.mutedTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            ActionButton {
                id: unattendedButton

                page: panel.page
                secondary: panel.page.unattendedVerifyActive
                font.pixelSize: 15
                leftPadding: 18
                rightPadding: 18
                topPadding: 8
                bottomPadding: 8
                text: panel.page.unattendedVerifyActive ? qsTr("关闭无人值守核销") : qsTr("开启无人值守核销")
                onClicked: panel.page.setUnattendedVerifyActive(!panel.page.unattendedVerifyActive, "button")
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            StandardTextField {
                id: codeField

                Layout.fillWidth: true
                Layout.preferredHeight: 38
                text: panel.page.desktopCouponCodeText
                // Beside the two lookups of a narrow panel the whole hint does not fit: its shorter
                // form rather than a cut one (the field's spoken name is its label either way).
                placeholderText: hintMetrics.advanceWidth(qsTr("扫码或输入券码")) <= width - leftPadding - rightPadding
                                 ? qsTr("扫码或输入券码") : qsTr("输入券码")
                accessibleLabel: qsTr("卡券核销")
                accessibleNameIncludesText: false
                nativeInputBlocked: panel.page.desktopNativeTextInputBlocked
                inputMethodHints: Qt.ImhLatinOnly | Qt.ImhPreferLatin | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                // Printable ASCII only: no blanks, no full-width characters.
                validator: RegularExpressionValidator {
                    regularExpression: /[\x21-\x7e]*/
                }
                textColor: "#111111"
                fieldBackgroundColor: "#ffffff"
                fieldBorderColor: panel.page.softBorderColor
                focusBackdrop: panel.page.surfaceColor
                Component.onCompleted: panel.page.desktopCouponCodeFocusItem = codeField
                Component.onDestruction: {
                    if (panel.page.desktopCouponCodeFocusItem === codeField)
                        panel.page.desktopCouponCodeFocusItem = null
                }
                onTextEdited: panel.codeEdited(text)
                onNativeTextEdited: function (value) { panel.codeEdited(value) }
                onAccepted: {
                    autoSubmitTimer.stop()
                    panel.page.submitDesktopCouponInput(panel.page.groupBuyTypeForCode(text), true)
                }
                onNativeAccepted: {
                    autoSubmitTimer.stop()
                    panel.page.submitDesktopCouponInput(panel.page.groupBuyTypeForCode(text), true)
                }
                onPressed: {
                    const hotkeys = panel.page.hotkeyService()
                    if (panel.page.windowsPlatform && hotkeys)
                        hotkeys.setLatinInputMode(true)
                    panel.armScanner()
                }
                onActiveFocusChanged: {
                    const hotkeys = panel.page.hotkeyService()
                    if (activeFocus) {
                        panel.page.latinInputFieldFocused = true
                        if (panel.page.windowsPlatform && hotkeys)
                            Qt.callLater(function () {
                                if (codeField && codeField.activeFocus)
                                    hotkeys.setLatinInputMode(true)
                            })
                        panel.armScanner()
                        return
                    }
                    panel.page.latinInputFieldFocused = false
                    if (panel.page.windowsPlatform && hotkeys)
                        hotkeys.setLatinInputMode(false)
                    panel.page.deactivateDesktopSmartScan("desktopCoupon")
                    panel.page.resetDesktopSmartScanBlock("desktopCoupon")
                }
            }

            FontMetrics {
                id: hintMetrics

                font: codeField.font
            }

            CouponCodeClearButton {
                id: clearButton

                Layout.preferredWidth: 42
                Layout.preferredHeight: 38
                page: panel.page
                iconSize: 18
            }

            ActionButton {
                id: meituanButton

                page: panel.page
                secondary: true
                font.pixelSize: 15
                leftPadding: 20
                rightPadding: 20
                topPadding: 7
                bottomPadding: 7
                enabled: panel.hasShop && !panel.page.couponVerifyLoading
                text: qsTr("查询美团")
                onClicked: panel.page.queryDesktopCouponVerify(1)
            }

            ActionButton {
                id: douyinButton

                page: panel.page
                secondary: true
                font.pixelSize: 15
                leftPadding: 20
                rightPadding: 20
                topPadding: 7
                bottomPadding: 7
                enabled: panel.hasShop && !panel.page.couponVerifyLoading
                text: qsTr("查询抖音")
                onClicked: panel.page.queryDesktopCouponVerify(2)
            }
        }

        Text {
            Layout.fillWidth: true
            visible: !panel.hasShop
            text: qsTr("美团/抖音核销需先选择收款终端。")
            font.pixelSize: 13
            color: "#e53935"
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            id: statusLine

            Layout.fillWidth: true
            visible: text.length > 0
            text: panel.statusText
            font.pixelSize: 13
            wrapMode: Text.Wrap
            color: panel.page.couponVerifyError && !panel.page.couponVerifyLoading
                   ? "#e53935"
                   : (text === qsTr("团购券核销成功") || text === qsTr("Zelmart卡券核销成功")
                      ? "#16a34a" : panel.page.mutedTextColor)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ScrollView {
            id: detailScroll

            // The view clips, and a row's focus ring reaches this far outside the row: the rows keep
            // clear of the view's edges so that the ring of an edge row shows whole.
            readonly property real ringReach: AppTheme.focusRingWidth + 1

            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            contentHeight: infoList.implicitHeight + 2 * ringReach
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            CouponVerifyInfoList {
                id: infoList

                x: detailScroll.ringReach
                y: detailScroll.ringReach
                width: detailScroll.availableWidth - 2 * detailScroll.ringReach
                page: panel.page
                rows: panel.detailShown ? panel.page.couponDetailRows() : []
                compact: true
                labelWidth: 88
                focusTarget: "desktop"
                nextTabTarget: mobileField
            }
        }

        // A row's fixed widths add up to its least width: in a 1024 px window the panel is about
        // 400 px wide, so its buttons there are narrower than the 1366 px window's.
        RowLayout {
            id: actionRow

            readonly property bool narrow: panel.width < 520

            Layout.fillWidth: true
            visible: panel.loaded
            spacing: 6

            StandardTextField {
                id: mobileField

                Layout.minimumWidth: actionRow.narrow ? 90 : 180
                Layout.preferredWidth: 260
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                font.pixelSize: 14
                text: panel.page.couponVerifyMobile
                enabled: !panel.verified
                placeholderText: panel.page.requireCouponVerifyMobile(
                                     panel.page.groupBuyTypeForCode(panel.page.couponDetailCode()), false)
                                 ? qsTr("必填，至少11位数字") : qsTr("可选手机号")
                accessibleLabel: qsTr("手机号")
                accessibleNameIncludesText: false
                inputMethodHints: Qt.ImhDigitsOnly
                nativeInputKind: 2
                textColor: panel.page.primaryTextColor
                fieldBackgroundColor: panel.page.surfaceAltColor
                fieldBorderColor: panel.page.borderColor
                focusBackdrop: panel.page.surfaceColor
                Component.onCompleted: panel.page.desktopCouponMobileInputItem = mobileField
                Component.onDestruction: {
                    if (panel.page.desktopCouponMobileInputItem === mobileField)
                        panel.page.desktopCouponMobileInputItem = null
                }
                onTextEdited: panel.page.couponVerifyMobile = text
            }

            ActionButton {
                id: minusButton

                Layout.preferredWidth: 32
                Layout.preferredHeight: 36
                page: panel.page
                secondary: true
                leftPadding: 0
                rightPadding: 0
                text: "-"
                enabled: panel.countEditable
                Accessible.name: qsTr("减少核销数量，当前 ") + panel.page.couponVerifyCountText
                onClicked: panel.page.adjustCouponVerifyCount(-1)
            }

            StandardTextField {
                id: countField

                Layout.preferredWidth: actionRow.narrow ? 40 : 46
                Layout.preferredHeight: 36
                horizontalAlignment: TextInput.AlignHCenter
                text: panel.page.couponVerifyCountText
                enabled: panel.countEditable
                accessibleLabel: qsTr("核销数量")
                accessibleNameIncludesText: false
                inputMethodHints: Qt.ImhDigitsOnly
                nativeInputKind: 2
                textColor: panel.page.primaryTextColor
                fieldBackgroundColor: panel.page.surfaceAltColor
                fieldBorderColor: panel.page.borderColor
                fieldRadius: 6
                focusBackdrop: panel.page.surfaceColor
                Component.onCompleted: panel.page.desktopCouponCountInputItem = countField
                Component.onDestruction: {
                    if (panel.page.desktopCouponCountInputItem === countField)
                        panel.page.desktopCouponCountInputItem = null
                }
                onTextEdited: panel.page.couponVerifyCountText = text
                onEditingFinished: panel.page.setCouponVerifyCount(text)
                onNativeAccepted: panel.page.setCouponVerifyCount(text)
                onNativeEditingFinished: function (value) { panel.page.setCouponVerifyCount(value) }
            }

            ActionButton {
                id: plusButton

                Layout.preferredWidth: 32
                Layout.preferredHeight: 36
                page: panel.page
                secondary: true
                leftPadding: 0
                rightPadding: 0
                text: "+"
                enabled: panel.countEditable
                Accessible.name: qsTr("增加核销数量，当前 ") + panel.page.couponVerifyCountText
                onClicked: panel.page.adjustCouponVerifyCount(1)
            }

            ActionButton {
                id: cancelButton

                Layout.preferredWidth: actionRow.narrow ? 64 : 90
                Layout.preferredHeight: 36
                page: panel.page
                secondary: true
                font.pixelSize: 15
                topPadding: 4
                bottomPadding: 4
                text: qsTr("取消")
                Accessible.name: qsTr("取消核销")
                onClicked: panel.page.cancelCouponVerify()
            }

            ActionButton {
                id: confirmButton

                Layout.preferredWidth: actionRow.narrow ? 100 : 132
                Layout.preferredHeight: 36
                page: panel.page
                font.pixelSize: 15
                topPadding: 4
                bottomPadding: 4
                enabled: !panel.verified && !panel.page.couponVerifyLoading
                text: panel.confirmText
                Accessible.name: panel.verified ? qsTr("卡券已核销")
                                                : qsTr("确认核销 ") + panel.page.clampCouponVerifyCount(
                                                      panel.page.couponVerifyCountText) + " "
                                                  + panel.page.couponVerifyUnit()
                onClicked: panel.page.submitCouponVerify()
            }
        }
    }
}
