import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "PageValues.js" as Values

// Binds a code plate to a name, a store and a collecting terminal. The plate's link comes from
// the desktop scanner or the keyboard; the code-plate controller does all backend work and the
// dialog only drives it and shows its state.
Popup {
    id: dialog

    property var controller: null
    property color surfaceColor: "#ffffff"
    property color textColor: "#202124"
    property color borderColor: "#d6d9dc"
    property var shopOptions: []
    property var terminalOptions: []
    property alias linkText: linkField.text
    property alias cardName: nameField.text
    readonly property bool latinInputFocused: opened && linkField.activeFocus
    readonly property bool submitting: !!controller && controller.submitting === true
    readonly property bool busy: !!controller && controller.busy === true
    readonly property bool ready: !!controller && controller.ready === true
    readonly property bool shopChosen: shopBox.currentIndex >= 0 && shopBox.currentIndex < shopOptions.length
    readonly property alias linkField: linkField
    readonly property alias queryButton: queryButton
    readonly property alias nameField: nameField
    readonly property alias shopBox: shopBox
    readonly property alias terminalBox: terminalBox
    readonly property alias noTerminalNote: noTerminalNote
    readonly property alias busyNote: busyNote
    readonly property alias messageText: messageText
    readonly property alias bindButton: bindButton
    readonly property alias cancelButton: cancelButton
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: qsTr("绑定码牌")
    }
    // Escape closes on its release, unless a binding is being sent; the settings sheet below keeps its edits.
    property PopupBackKeys backKeys: PopupBackKeys {
        target: dialog
        onReleased: {
            if (!dialog.submitting)
                dialog.close()
        }
    }

    signal scannerRequested
    signal scannerReleased
    signal bindingSucceeded

    function queryCard() {
        if (!opened || !controller || busy)
            return
        scannerReleased()
        controller.lookup(linkField.text)
    }

    // A plate already queried is not replaced by a scan, nor is one being queried.
    function acceptScan(code) {
        if (!opened || !controller || busy || ready)
            return
        linkField.text = Values.textOf(code).trim()
        queryCard()
    }

    function initialOptionIndex(options, selectedId) {
        const wanted = Values.textOf(selectedId)
        if (wanted.length > 0) {
            for (let i = 0; i < options.length; ++i) {
                if (Values.textOf(options[i].id) === wanted)
                    return i
            }
            return -1
        }
        return options.length === 1 ? 0 : -1
    }

    function refreshTerminals(selectedId) {
        const shop = shopChosen ? shopOptions[shopBox.currentIndex] : null
        terminalOptions = shop && controller ? controller.terminalsForShop(Values.textOf(shop.id)) : []
        terminalBox.currentIndex = initialOptionIndex(terminalOptions, selectedId)
    }

    function submitBinding() {
        if (!controller || busy)
            return
        const shop = shopChosen ? shopOptions[shopBox.currentIndex] : null
        const terminal = terminalBox.currentIndex >= 0 && terminalBox.currentIndex < terminalOptions.length
                ? terminalOptions[terminalBox.currentIndex] : null
        controller.bind(nameField.text, shop ? Values.textOf(shop.id) : "", terminal ? Values.textOf(terminal.id) : "")
    }

    // The no-terminal note and the message are Tab stops while they show: the chain passes through them.
    function lastFormStop() {
        return terminalBox.enabled ? terminalBox : noTerminalNote.visible ? noTerminalNote : shopBox
    }

    function stopBeforeButtons() {
        return messageText.visible ? messageText : ready ? bindButton : cancelButton
    }

    function focusLater(item, reason) {
        Qt.callLater(function () {
            if (dialog.opened && item.visible)
                item.forceActiveFocus(reason)
        })
    }

    width: parent ? Math.min(parent.width - 32, 680) : 680
    height: parent ? Math.min(parent.height - 32, column.implicitHeight + topPadding + bottomPadding) : 400
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 20
    font.pixelSize: 16
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    onAboutToShow: {
        if (controller)
            controller.reset()
        linkField.text = ""
        nameField.text = ""
        shopOptions = []
        terminalOptions = []
        focusLater(linkField, Qt.PopupFocusReason)
    }
    onClosed: {
        scannerReleased()
        if (controller)
            controller.reset()
    }

    background: Rectangle {
        color: dialog.surfaceColor
        border.width: 1
        border.color: dialog.borderColor
        radius: 8
    }

    contentItem: Flickable {
        clip: true
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        Keys.onPressed: event => dialog.backKeys.press(event)
        Keys.onReleased: event => dialog.backKeys.release(event)

        ColumnLayout {
            id: column

            width: parent.width
            spacing: 12

            Text {
                text: qsTr("绑定码牌")
                font.pixelSize: 22
                font.bold: true
                color: dialog.textColor
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Text {
                text: qsTr("码牌链接")
                color: dialog.textColor
                Accessible.ignored: true
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                TextField {
                    id: linkField

                    objectName: "fixedQrLinkField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 42
                    placeholderText: qsTr("扫码或输入码牌链接")
                    readOnly: dialog.busy
                    validator: RegularExpressionValidator {
                        regularExpression: /[\x21-\x7e]*/
                    }
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhLatinOnly | Qt.ImhNoPredictiveText
                                      | Qt.ImhNoAutoUppercase
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("码牌链接")
                    KeyNavigation.tab: queryButton
                    KeyNavigation.backtab: cancelButton
                    onAccepted: dialog.queryCard()
                    onTextEdited: {
                        if (dialog.ready)
                            dialog.controller.reset()
                    }
                    onActiveFocusChanged: {
                        if (activeFocus && dialog.opened && !dialog.busy)
                            dialog.scannerRequested()
                    }

                    FocusRing {
                        backdrop: dialog.surfaceColor
                    }
                }

                FixedQrDialogButton {
                    id: queryButton

                    objectName: "fixedQrQueryButton"
                    text: qsTr("查询")
                    enabled: !dialog.busy
                    backdrop: dialog.surfaceColor
                    KeyNavigation.tab: dialog.ready ? nameField : dialog.stopBeforeButtons()
                    KeyNavigation.backtab: linkField
                    onClicked: dialog.queryCard()
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: dialog.ready
                enabled: !dialog.busy
                spacing: 10

                Text {
                    text: qsTr("码牌名称")
                    color: dialog.textColor
                    Accessible.ignored: true
                }

                TextField {
                    id: nameField

                    objectName: "fixedQrNameField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 42
                    placeholderText: qsTr("请输入码牌名称")
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("码牌名称")
                    KeyNavigation.tab: shopBox
                    KeyNavigation.backtab: queryButton

                    FocusRing {
                        backdrop: dialog.surfaceColor
                    }
                }

                Text {
                    text: qsTr("门店")
                    color: dialog.textColor
                    Accessible.ignored: true
                }

                ChoiceBox {
                    id: shopBox

                    objectName: "fixedQrShopBox"
                    Layout.fillWidth: true
                    model: dialog.shopOptions
                    textRole: "name"
                    currentIndex: -1
                    displayText: currentIndex < 0 ? qsTr("请选择门店") : currentText
                    Accessible.role: Accessible.ComboBox
                    Accessible.name: qsTr("门店")
                    KeyNavigation.tab: terminalBox.enabled ? terminalBox
                                                           : noTerminalNote.visible ? noTerminalNote : dialog.stopBeforeButtons()
                    KeyNavigation.backtab: nameField
                    onActivated: dialog.refreshTerminals("")

                    FocusRing {
                        backdrop: dialog.surfaceColor
                    }
                }

                Text {
                    text: qsTr("收款终端")
                    color: dialog.textColor
                    Accessible.ignored: true
                }

                ChoiceBox {
                    id: terminalBox

                    objectName: "fixedQrTerminalBox"
                    Layout.fillWidth: true
                    model: dialog.terminalOptions
                    textRole: "name"
                    currentIndex: -1
                    enabled: dialog.shopChosen && dialog.terminalOptions.length > 0
                    displayText: currentIndex < 0 ? qsTr("请选择收款终端") : currentText
                    Accessible.role: Accessible.ComboBox
                    Accessible.name: qsTr("收款终端")
                    KeyNavigation.tab: dialog.stopBeforeButtons()
                    KeyNavigation.backtab: shopBox

                    FocusRing {
                        backdrop: dialog.surfaceColor
                    }
                }

                Text {
                    id: noTerminalNote

                    Layout.fillWidth: true
                    visible: dialog.shopChosen && dialog.terminalOptions.length === 0
                    text: qsTr("该门店没有可绑定的收款终端")
                    wrapMode: Text.Wrap
                    color: dialog.textColor
                    activeFocusOnTab: activeFocus || visible
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    KeyNavigation.tab: dialog.stopBeforeButtons()
                    KeyNavigation.backtab: shopBox

                    FocusRing {
                        backdrop: dialog.surfaceColor
                    }
                }
            }

            Text {
                id: busyNote

                Layout.fillWidth: true
                visible: dialog.busy
                text: dialog.submitting ? qsTr("正在绑定…") : qsTr("正在查询…")
                color: dialog.textColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                id: messageText

                objectName: "fixedQrMessage"
                Layout.fillWidth: true
                visible: text.length > 0
                text: dialog.controller ? Values.textOf(dialog.controller.errorMessage) : ""
                color: "#c62828"
                font.pixelSize: 16
                wrapMode: Text.Wrap
                activeFocusOnTab: activeFocus || visible
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                KeyNavigation.tab: dialog.ready ? bindButton : cancelButton
                KeyNavigation.backtab: dialog.ready ? dialog.lastFormStop() : queryButton

                FocusRing {
                    backdrop: dialog.surfaceColor
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                Item {
                    Layout.fillWidth: true
                }

                FixedQrDialogButton {
                    id: bindButton

                    objectName: "fixedQrBindButton"
                    text: qsTr("确认绑定")
                    visible: dialog.ready
                    enabled: !dialog.busy
                    primary: true
                    backdrop: dialog.surfaceColor
                    KeyNavigation.tab: cancelButton
                    KeyNavigation.backtab: messageText.visible ? messageText : dialog.lastFormStop()
                    onClicked: dialog.submitBinding()
                }

                FixedQrDialogButton {
                    id: cancelButton

                    objectName: "fixedQrCancelButton"
                    text: qsTr("取消")
                    enabled: !dialog.submitting
                    backdrop: dialog.surfaceColor
                    KeyNavigation.tab: linkField
                    KeyNavigation.backtab: dialog.ready ? bindButton : messageText.visible ? messageText : queryButton
                    onClicked: dialog.close()
                }
            }
        }
    }

    Connections {
        target: dialog.controller
        ignoreUnknownSignals: true

        function onLookupSucceeded() {
            if (!dialog.opened)
                return
            dialog.cardName = Values.textOf(dialog.controller.initialName)
            dialog.shopOptions = dialog.controller.shops
            dialog.shopBox.currentIndex = dialog.initialOptionIndex(dialog.shopOptions,
                                                                    dialog.controller.initialShopId)
            dialog.refreshTerminals(dialog.controller.initialTerminalId)
            dialog.focusLater(dialog.nameField, Qt.OtherFocusReason)
        }

        function onFailed() {
            dialog.focusLater(dialog.messageText, Qt.OtherFocusReason)
        }

        function onBound() {
            if (!dialog.opened)
                return
            dialog.close()
            dialog.bindingSucceeded()
        }
    }
}
