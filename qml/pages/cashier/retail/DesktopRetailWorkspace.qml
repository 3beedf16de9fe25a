import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Product checkout on the desktop collect tab: the product field the scanner feeds, the lookup's
// candidates, the cart, member or rights card, the quoted amounts and the payment.
Rectangle {
    id: workspace

    required property CashierPage page
    readonly property bool locked: page.retailPaymentLocked()
    readonly property bool outcomeUnknown: page.retailPaymentOutcomeUnknown()
    readonly property bool cartEmpty: page.retailCartItems.length === 0
    readonly property int payableCents: page.retailPayableAmountCents()
    readonly property bool codeFieldEnabled: !cartEmpty && !locked && payableCents > 0
    readonly property alias productField: productField
    readonly property alias addButton: addButton
    readonly property alias quickProductButton: quickProductButton
    readonly property alias inventoryButton: inventoryButton
    readonly property alias customerLine: customerLine
    readonly property alias storeBar: storeBar
    readonly property alias removeMemberButton: removeMemberButton
    readonly property alias removeRightsButton: removeRightsButton
    readonly property alias rightsModeButton: rightsModeButton
    readonly property alias rightsField: rightsField
    readonly property alias rightsButton: rightsButton
    readonly property alias candidateList: candidateList
    readonly property alias cartList: cartList
    readonly property alias statusLine: statusLine
    readonly property alias amounts: amounts
    readonly property alias codeField: codeField
    readonly property alias confirmButton: confirmButton
    readonly property alias clearButton: clearButton
    readonly property alias unknownLine: unknownLine
    readonly property alias unknownDismissButton: unknownDismissButton
    readonly property alias productSubmitTimer: productSubmitTimer
    readonly property alias rightsSubmitTimer: rightsSubmitTimer
    readonly property alias paymentSubmitTimer: paymentSubmitTimer

    radius: 8
    color: page.surfaceColor
    border.width: 1
    border.color: page.softBorderColor
    Accessible.ignored: true

    // The code field goes as the answer is lost; the lookup takes the keyboard, so a Return the
    // cashier or a scanner sends next asks for the order instead of charging again.
    onOutcomeUnknownChanged: {
        if (outcomeUnknown && visible)
            Qt.callLater(function () { confirmButton.forceActiveFocus(Qt.OtherFocusReason) })
    }

    Timer {
        id: productSubmitTimer

        interval: workspace.page.retailProductSubmitDelayMs
        onTriggered: workspace.page.retailLookupProduct(productField.text, "auto")
    }

    Timer {
        id: rightsSubmitTimer

        interval: workspace.page.retailCodeSubmitDelayMs
        onTriggered: workspace.page.retailResolveRights(rightsField.text, true)
    }

    Timer {
        id: paymentSubmitTimer

        interval: workspace.page.retailCodeSubmitDelayMs
        onTriggered: workspace.page.retailHandleMemberOrPaymentCode(codeField.text)
    }

    // The first of the items that takes the keyboard now. A disabled control handed the keyboard
    // leaves it on the workspace itself, which a screen reader can neither name nor leave by Tab.
    function focusFirstOf(items, reason) {
        for (let i = 0; i < items.length; ++i) {
            if (items[i].visible && items[i].enabled) {
                items[i].forceActiveFocus(reason)
                return true
            }
        }
        return false
    }

    // Round to the workspace's first stop, above the product field, when nothing after the field
    // takes the keyboard (an empty cart after a sale, or a locked pay).
    function focusRoundToTop() {
        focusFirstOf([quickProductButton, inventoryButton, removeMemberButton, removeRightsButton, rightsModeButton,
                      confirmButton, unknownDismissButton], Qt.TabFocusReason)
    }

    function focusForwardFrom(items) {
        if (!focusFirstOf(items, Qt.TabFocusReason))
            focusRoundToTop()
    }

    // Back to the product field, or while a pay is locked to the lookup and its action.
    function focusBackToProductField() {
        focusFirstOf([productField, unknownDismissButton, confirmButton], Qt.BacktabFocusReason)
    }

    // Where the keyboard enters the checkout: the product field, or while a pay is locked the
    // lookup of its outcome, so that Return asks for the order instead of charging again.
    function focusStart() {
        focusFirstOf([productField, confirmButton, unknownDismissButton, rightsModeButton], Qt.OtherFocusReason)
    }

    // Where Tab goes from the product field and the candidates, and back.
    function focusAfterCandidates() {
        if (!cartEmpty)
            cartList.focusCartItem(0, false)
        else
            focusForwardFrom([codeField, confirmButton, unknownDismissButton, clearButton])
    }

    function focusAfterProductField() {
        if (page.retailProductCandidates.length > 0)
            candidateList.focusCandidate(0)
        else
            focusAfterCandidates()
    }

    function focusBeforeCart() {
        if (page.retailProductCandidates.length > 0)
            candidateList.focusCandidate(0)
        else
            focusBackToProductField()
    }

    function focusAfterCart() {
        focusForwardFrom([codeField, confirmButton, unknownDismissButton, clearButton])
    }

    function focusAfterConfirm() {
        focusForwardFrom([unknownDismissButton, clearButton, productField])
    }

    function focusBeforeConfirm() {
        if (codeFieldEnabled)
            codeField.forceActiveFocus(Qt.BacktabFocusReason)
        else if (!cartEmpty)
            cartList.focusCartItem(0, false)
        else
            focusBackToProductField()
    }

    function tabKey(event) {
        return event.key === Qt.Key_Tab && (event.modifiers & Qt.ShiftModifier) === 0
    }

    function backtabKey(event) {
        return event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && (event.modifiers & Qt.ShiftModifier) !== 0)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Text {
                text: qsTr("商品收银")
                font.pixelSize: 24
                font.bold: true
                color: workspace.page.primaryTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            ActionButton {
                id: quickProductButton

                page: workspace.page
                secondary: true
                font.pixelSize: 15
                topPadding: 8
                bottomPadding: 8
                text: qsTr("新增商品")
                visible: workspace.page.zelController().zelAuthenticated === true
                         && workspace.page.zelController().zelHasPermission("product.manage") === true
                enabled: !workspace.locked
                onClicked: workspace.page.openRetailQuickProduct()
            }

            ActionButton {
                id: inventoryButton

                page: workspace.page
                secondary: true
                font.pixelSize: 15
                topPadding: 8
                bottomPadding: 8
                text: qsTr("库存补货")
                visible: quickProductButton.visible
                enabled: !workspace.locked
                onClicked: workspace.page.openRetailInventoryPurchase()
            }

            Text {
                id: customerLine

                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: workspace.page.retailRightsIdentity.length > 0 ? workspace.page.retailRightsDisplayText()
                                                                     : workspace.page.retailMemberDisplayText()
                font.pixelSize: 16
                elide: Text.ElideRight
                color: workspace.page.mutedTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            ActionButton {
                id: removeMemberButton

                page: workspace.page
                secondary: true
                font.pixelSize: 15
                topPadding: 8
                bottomPadding: 8
                text: qsTr("移除会员")
                visible: workspace.page.retailMemberCode.length > 0
                enabled: !workspace.locked
                onClicked: workspace.page.retailRemoveMember()
            }

            ActionButton {
                id: removeRightsButton

                page: workspace.page
                secondary: true
                font.pixelSize: 15
                topPadding: 8
                bottomPadding: 8
                text: qsTr("移除权益卡")
                visible: workspace.page.retailRightsIdentity.length > 0
                enabled: !workspace.locked
                onClicked: workspace.page.retailRemoveRights()
            }
        }

        ZelStoreBar {
            id: storeBar

            Layout.fillWidth: true
            page: workspace.page
            purpose: "retail"
            title: qsTr("收银门店")
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            ActionButton {
                id: rightsModeButton

                page: workspace.page
                secondary: !workspace.page.retailRightsMode
                font.pixelSize: 16
                text: workspace.page.retailRightsMode ? qsTr("正在使用权益卡") : qsTr("使用权益卡")
                enabled: !workspace.locked
                onClicked: {
                    if (workspace.page.retailRightsMode) {
                        workspace.page.retailRemoveRights()
                        return
                    }
                    workspace.page.retailRightsMode = true
                    Qt.callLater(function () { rightsField.forceActiveFocus(Qt.OtherFocusReason) })
                }
            }

            RetailTextField {
                id: rightsField

                Layout.fillWidth: true
                Layout.preferredHeight: 48
                page: workspace.page
                scanPurpose: "retailRights"
                visible: workspace.page.retailRightsMode
                enabled: !workspace.locked
                font.pixelSize: 17
                text: workspace.page.retailRightsIdentity
                placeholderText: qsTr("输入11位手机号或扫描权益卡")
                accessibleLabel: qsTr("权益卡，输入手机号或扫描权益卡，二选一")
                onEdited: function (value) {
                    workspace.page.retailRightsIdentity = value
                    workspace.page.retailRightsScannedCode = !workspace.page.retailIsMobileNumber(value)
                    if (workspace.page.looksLikeScannerText(value, "rights"))
                        rightsSubmitTimer.restart()
                    else
                        rightsSubmitTimer.stop()
                }
                onSubmitted: function (value) {
                    rightsSubmitTimer.stop()
                    workspace.page.retailResolveRights(value, !workspace.page.retailIsMobileNumber(value))
                }
                onActiveFocusChanged: {
                    if (!activeFocus)
                        rightsSubmitTimer.stop()
                }
                Keys.onPressed: function (event) {
                    // Keys not taken here go on to the item itself.
                    event.accepted = false
                    if (workspace.tabKey(event))
                        productField.forceActiveFocus(Qt.TabFocusReason)
                    else if (workspace.backtabKey(event))
                        rightsModeButton.forceActiveFocus(Qt.BacktabFocusReason)
                    else
                        return
                    event.accepted = true
                }
            }

            ActionButton {
                id: rightsButton

                page: workspace.page
                font.pixelSize: 16
                text: qsTr("识别")
                visible: workspace.page.retailRightsMode
                enabled: !workspace.locked && workspace.page.retailRightsIdentity.trim().length > 0
                onClicked: {
                    const identity = workspace.page.retailRightsIdentity
                    workspace.page.retailResolveRights(identity, !workspace.page.retailIsMobileNumber(identity))
                }
            }

            Item {
                Layout.fillWidth: true
                visible: !workspace.page.retailRightsMode
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            RetailTextField {
                id: productField

                Layout.fillWidth: true
                Layout.preferredHeight: 52
                page: workspace.page
                scanPurpose: "retailProduct"
                enabled: !workspace.locked
                text: workspace.page.retailProductInputText
                placeholderText: qsTr("输入商品名称或扫条码")
                accessibleLabel: qsTr("商品搜索，输入商品名称或扫条码")
                Component.onCompleted: workspace.page.desktopRetailProductFocusItem = productField
                Component.onDestruction: {
                    if (workspace.page.desktopRetailProductFocusItem === productField)
                        workspace.page.desktopRetailProductFocusItem = null
                }
                onEdited: function (value) {
                    workspace.page.retailProductInputText = value
                    if (workspace.page.looksLikeScannerText(value, "retail"))
                        productSubmitTimer.restart()
                    else
                        productSubmitTimer.stop()
                }
                onSubmitted: function (value) {
                    productSubmitTimer.stop()
                    workspace.page.retailLookupProduct(value, "accepted")
                }
                onActiveFocusChanged: {
                    if (activeFocus)
                        workspace.page.desktopRetailProductFocusItem = productField
                    else
                        productSubmitTimer.stop()
                }
                Keys.onPressed: function (event) {
                    // Keys not taken here go on to the item itself.
                    event.accepted = false
                    if (!workspace.tabKey(event))
                        return
                    workspace.focusAfterProductField()
                    event.accepted = true
                }
            }

            ActionButton {
                id: addButton

                page: workspace.page
                font.pixelSize: 18
                text: qsTr("添加")
                enabled: !workspace.locked && workspace.page.retailProductInputText.trim().length > 0
                onClicked: workspace.page.retailLookupProduct(workspace.page.retailProductInputText, "button")
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(220, 54 * workspace.page.retailProductCandidates.length + 12)
            visible: workspace.page.retailProductCandidates.length > 0
            radius: 6
            color: workspace.page.darkMode ? "#111827" : "#ffffff"
            Accessible.ignored: true

            RetailCandidateList {
                id: candidateList

                anchors.fill: parent
                anchors.margins: 6
                page: workspace.page
                onTabForward: workspace.focusAfterCandidates()
                onTabBackward: productField.forceActiveFocus(Qt.BacktabFocusReason)
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A locked cart gives up room to the unknown outcome's line and action below it, which
            // a 1280×800 screen would otherwise push off the window.
            Layout.minimumHeight: workspace.outcomeUnknown ? 120 : 260
            radius: 6
            color: workspace.page.darkMode ? "#111827" : "#ffffff"
            border.width: 1
            border.color: workspace.page.softBorderColor
            Accessible.ignored: true

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 4
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 32
                    Layout.leftMargin: 12
                    Layout.rightMargin: 8
                    visible: !workspace.cartEmpty
                    spacing: 8

                    Repeater {
                        model: [{ text: qsTr("商品 / 规格"), width: -1, align: Text.AlignLeft, color: workspace.page.mutedTextColor },
                            { text: qsTr("小计"), width: 110, align: Text.AlignRight, color: workspace.page.mutedTextColor },
                            { text: qsTr("数量 / 操作"), width: 230, align: Text.AlignHCenter,
                              color: workspace.page.mutedTextColor }]

                        Text {
                            required property var modelData

                            Layout.fillWidth: modelData.width < 0
                            Layout.preferredWidth: modelData.width < 0 ? -1 : modelData.width
                            text: modelData.text
                            horizontalAlignment: modelData.align
                            font.pixelSize: 15
                            font.bold: true
                            color: modelData.color
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }

                Text {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: workspace.cartEmpty
                    text: qsTr("暂无商品，请扫码或输入商品名称")
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 20
                    color: workspace.page.mutedTextColor
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                RetailCartList {
                    id: cartList

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: !workspace.cartEmpty
                    page: workspace.page
                    onTabForward: workspace.focusAfterCart()
                    onTabBackward: workspace.focusBeforeCart()
                    onEmptied: workspace.page.focusRetailProductField()
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Text {
                id: statusLine

                Layout.fillWidth: true
                text: workspace.page.retailMessage
                opacity: text.length > 0 ? 1 : 0
                font.pixelSize: 16
                elide: Text.ElideRight
                color: workspace.page.retailError ? "#e53935" : workspace.page.mutedTextColor
                Accessible.role: workspace.page.retailError ? Accessible.AlertMessage : Accessible.StaticText
                Accessible.name: text
            }

            RetailAmounts {
                id: amounts

                page: workspace.page
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            RetailTextField {
                id: codeField

                Layout.fillWidth: true
                Layout.preferredHeight: 52
                page: workspace.page
                scanPurpose: "retailPayment"
                enabled: workspace.codeFieldEnabled
                text: workspace.page.retailPaymentInputText
                placeholderText: workspace.payableCents > 0 ? qsTr("请扫描会员码或付款码")
                                                            : !workspace.cartEmpty ? qsTr("会员余额可支付，无需付款码")
                                                                                   : qsTr("添加商品后扫描会员码或付款码")
                accessibleLabel: qsTr("会员码或付款码")
                Component.onCompleted: workspace.page.desktopRetailPaymentFocusItem = codeField
                Component.onDestruction: {
                    if (workspace.page.desktopRetailPaymentFocusItem === codeField)
                        workspace.page.desktopRetailPaymentFocusItem = null
                }
                onEdited: function (value) {
                    workspace.page.retailPaymentInputText = value
                    if (workspace.page.looksLikeScannerText(value, "payment")
                            || workspace.page.retailLooksLikeMemberCode(value))
                        paymentSubmitTimer.restart()
                    else
                        paymentSubmitTimer.stop()
                }
                onSubmitted: function (value) {
                    paymentSubmitTimer.stop()
                    workspace.page.retailHandleMemberOrPaymentCode(value)
                }
                onActiveFocusChanged: {
                    if (activeFocus)
                        workspace.page.desktopRetailPaymentFocusItem = codeField
                    else
                        paymentSubmitTimer.stop()
                }
                Keys.onPressed: function (event) {
                    // Keys not taken here go on to the item itself.
                    event.accepted = false
                    if (workspace.tabKey(event)) {
                        confirmButton.forceActiveFocus(Qt.TabFocusReason)
                    } else if (workspace.backtabKey(event)) {
                        if (!workspace.cartEmpty)
                            cartList.focusCartItem(0, false)
                        else if (workspace.page.retailRightsMode)
                            rightsField.forceActiveFocus(Qt.BacktabFocusReason)
                        else
                            productField.forceActiveFocus(Qt.BacktabFocusReason)
                    } else {
                        return
                    }
                    event.accepted = true
                }
            }

            ActionButton {
                id: confirmButton

                page: workspace.page
                font.pixelSize: 17
                text: workspace.outcomeUnknown ? qsTr("查询付款结果")
                                               : workspace.page.retailPaymentOrderId.length > 0
                                                 ? qsTr("查询支付结果")
                                                 : workspace.payableCents > 0 ? qsTr("确认付款") : qsTr("确认余额支付")
                // An unknown outcome is looked up also after the checkout was cleared from outside.
                enabled: (!workspace.cartEmpty || workspace.outcomeUnknown) && !workspace.page.retailPaymentBusy
                onClicked: workspace.page.retailConfirmPayment()
                Keys.onPressed: function (event) {
                    // Keys not taken here go on to the item itself.
                    event.accepted = false
                    if (workspace.tabKey(event)) {
                        workspace.focusAfterConfirm()
                    } else if (workspace.backtabKey(event)) {
                        workspace.focusBeforeConfirm()
                    } else {
                        return
                    }
                    event.accepted = true
                }
            }

            ActionButton {
                id: clearButton

                page: workspace.page
                secondary: true
                font.pixelSize: 16
                text: qsTr("清空本单")
                Accessible.name: qsTr("清空已选商品")
                enabled: !workspace.locked && (!workspace.cartEmpty || workspace.page.retailMemberCode.length > 0
                                               || workspace.page.retailRightsIdentity.length > 0)
                onClicked: workspace.page.retailClearCart()
                Keys.onPressed: function (event) {
                    // Keys not taken here go on to the item itself.
                    event.accepted = false
                    if (workspace.tabKey(event))
                        workspace.page.focusRetailProductField()
                    else if (workspace.backtabKey(event) && unknownDismissButton.visible)
                        unknownDismissButton.forceActiveFocus(Qt.BacktabFocusReason)
                    else if (workspace.backtabKey(event) && confirmButton.enabled)
                        confirmButton.forceActiveFocus(Qt.BacktabFocusReason)
                    else if (workspace.backtabKey(event))
                        workspace.focusBeforeConfirm()
                    else
                        return
                    event.accepted = true
                }
            }
        }

        // A pay whose answer was lost: what the cashier does about it. The confirm button looks
        // the order up; this button sets the outcome aside once the customer shows no charge.
        RowLayout {
            Layout.fillWidth: true
            visible: workspace.outcomeUnknown
            spacing: 10

            Text {
                id: unknownLine

                Layout.fillWidth: true
                text: workspace.page.retailUnknownLineText()
                wrapMode: Text.Wrap
                font.pixelSize: 16
                font.bold: true
                color: "#d97706"
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }

            ActionButton {
                id: unknownDismissButton

                page: workspace.page
                secondary: true
                font.pixelSize: 15
                topPadding: 8
                bottomPadding: 8
                text: qsTr("已核实未扣款，重新收款")
                Accessible.name: qsTr("已核实顾客未扣款，重新收款")
                enabled: !workspace.page.retailPaymentBusy
                // Asks first, with the amount, as every set-aside of an unknown outcome does.
                onClicked: workspace.page.askSetAsideCounterSale(null, function () {
                    Qt.callLater(workspace.focusAfterCart)
                })
                Keys.onPressed: function (event) {
                    // Keys not taken here go on to the item itself.
                    event.accepted = false
                    if (workspace.tabKey(event))
                        confirmButton.forceActiveFocus(Qt.TabFocusReason)
                    else if (workspace.backtabKey(event))
                        confirmButton.forceActiveFocus(Qt.BacktabFocusReason)
                    else
                        return
                    event.accepted = true
                }
            }
        }
    }
}
