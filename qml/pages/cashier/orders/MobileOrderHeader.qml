pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "OrdersTabTexts.js" as Texts

// The head of the mobile order list: the kind's summary panel, the search row, the loading
// strip and the status line. Phones pin it above the list (`pinned`), where its controls hide
// from the screen reader while the user browses the rows; elsewhere it scrolls with them.
ColumnLayout {
    id: header

    required property CashierPage page
    property bool pinned: false
    readonly property int kind: page.orderTab
    readonly property bool browseHidden: pinned && page.ignoreOrderHeaderControlsForListBrowse()
    readonly property alias summaryPanel: summaryPanel
    readonly property alias complaintTitle: complaintTitle
    readonly property alias searchField: searchField
    readonly property alias searchButton: searchButton
    readonly property alias filterButton: filterButton
    readonly property alias exportButton: exportButton
    readonly property alias loadingStrip: loadingStrip
    readonly property alias statusLine: statusLine
    readonly property alias nativeSearchInput: nativeSearchInput

    spacing: pinned ? 6 : 12
    Accessible.ignored: true

    Rectangle {
        id: summaryPanel

        readonly property var metrics: visible ? Texts.summaryMetrics(header.page, header.kind) : []

        Layout.fillWidth: true
        Layout.preferredHeight: grid.implicitHeight + (header.pinned ? 18 : 24)
        visible: header.kind !== 2
        radius: header.pinned ? 12 : 14
        gradient: Gradient {
            GradientStop { position: 0; color: header.page.summaryPanelColor }
            GradientStop { position: 1; color: header.page.summaryPanelEndColor }
        }
        activeFocusOnTab: visible && !header.browseHidden
        Accessible.role: Accessible.StaticText
        Accessible.name: visible ? Texts.summaryAccessibleText(header.page, header.kind) : ""
        Accessible.focusable: true
        Accessible.ignored: header.browseHidden

        GridLayout {
            id: grid

            anchors.fill: parent
            anchors.margins: header.pinned ? 9 : 12
            columns: 3
            rowSpacing: header.pinned ? 4 : 6
            columnSpacing: header.pinned ? 8 : 10
            Accessible.ignored: true

            Repeater {
                model: summaryPanel.metrics

                SummaryMetric {
                    required property var modelData

                    Layout.preferredWidth: 1
                    title: modelData.title
                    value: modelData.value
                    wide: header.page.width >= 720
                }
            }
        }

        FocusRing {
            backdrop: header.page.surfaceColor
            ownerRadius: summaryPanel.radius
        }
    }

    Text {
        id: complaintTitle

        Layout.fillWidth: true
        visible: header.pinned && header.kind === 2
        text: qsTr("客诉订单")
        font.pixelSize: 15
        font.bold: true
        color: header.page.primaryTextColor
        wrapMode: Text.Wrap
        activeFocusOnTab: visible && !header.browseHidden
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.focusable: true
        Accessible.ignored: header.browseHidden

        FocusRing { backdrop: header.page.surfaceColor }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        StandardTextField {
            id: searchField

            // In touch exploration the field stays read-only until the user really edits:
            // focus that arrives by swiping must not raise the keyboard.
            property bool editingActivated: false
            readonly property bool touchEditing: header.page.androidNativePlatform
                                                 && header.page.liveScreenReaderTouchMode

            Layout.fillWidth: true
            Layout.minimumWidth: 150
            Layout.preferredHeight: 38
            implicitHeight: 38
            visible: header.kind !== 2
            nativeInputEnabled: false
            readOnly: touchEditing && !editingActivated
            text: header.page.orderSearchText
            placeholderText: qsTr("输入订单号搜索")
            accessibleLabel: qsTr("搜索订单")
            font.pixelSize: 15
            fieldRadius: 22
            textColor: header.page.primaryTextColor
            fieldPlaceholderColor: header.page.mutedTextColor
            fieldBackgroundColor: header.page.surfaceColor
            fieldBorderColor: header.page.softBorderColor
            focusBackdrop: header.page.surfaceColor
            opacity: nativeSearchInput.nativeInputCreated ? 0 : 1
            Accessible.name: header.page.editableAccessibleName(accessibleLabel, text)
            Accessible.ignored: nativeSearchInput.nativeInputCreated || header.browseHidden
            Accessible.onPressAction: header.page.showKeyboardForField(searchField)
            onTextEdited: header.page.orderSearchText = text
            onPressed: editingActivated = true
            onActiveFocusChanged: {
                if (!activeFocus)
                    editingActivated = false
                else if (touchEditing)
                    header.page.hideKeyboardForFocusOnly(searchField)
            }

            Timer {
                interval: 120
                repeat: true
                running: searchField.touchEditing && searchField.activeFocus && !searchField.editingActivated
                onTriggered: {
                    // Qt 6.4 describes Qt.inputMethod as a plain QObject; at run time it has `visible`.
                    if (Qt.inputMethod.visible) // qmllint disable type
                        searchField.editingActivated = true
                }
            }
        }

        OrderToolbarButton {
            id: searchButton

            Layout.preferredWidth: 52
            page: header.page
            visible: header.kind !== 2
            text: qsTr("搜索")
            Accessible.name: qsTr("搜索订单")
            Accessible.ignored: header.browseHidden
            onClicked: header.page.refreshActiveOrdersWithLoading()
        }

        Item {
            Layout.fillWidth: true
            visible: header.kind === 2
            Accessible.ignored: true
        }

        OrderToolbarButton {
            id: filterButton

            Layout.preferredWidth: header.kind === 2 ? 74 : 52
            page: header.page
            text: header.kind === 2 ? qsTr("状态筛选") : qsTr("筛选")
            Accessible.name: qsTr("筛选，") + header.page.filterSummaryText()
            Accessible.ignored: header.browseHidden
            onClicked: header.page.openOrderFilterSheet()
        }

        OrderToolbarButton {
            id: exportButton

            Layout.preferredWidth: 52
            page: header.page
            visible: header.kind !== 2
            text: qsTr("导出")
            Accessible.name: Texts.exportAccessibleName(header.kind)
            Accessible.ignored: header.browseHidden
            onClicked: Texts.exportOrders(header.page, header.kind)
        }
    }

    OrderQueryLoadingStrip {
        id: loadingStrip

        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        page: header.page
        Accessible.ignored: header.browseHidden
    }

    Text {
        id: statusLine

        Layout.fillWidth: true
        text: Texts.statusText(header.page, header.kind)
        visible: text.length > 0
        font.pixelSize: 14
        wrapMode: Text.Wrap
        color: Texts.statusIsError(header.page, header.kind) ? "#e53935" : "#16a34a"
        activeFocusOnTab: visible && !header.browseHidden
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.focusable: true
        Accessible.ignored: header.browseHidden

        FocusRing { backdrop: header.page.surfaceColor }
    }

    AndroidNativeTextInputBinder {
        id: nativeSearchInput

        page: header.page
        target: searchField
        label: qsTr("搜索订单")
        backgroundColor: header.page.surfaceColor
        borderColor: header.page.softBorderColor
        active: !header.page.orderSearchNativeInputBlocked()
        onNativeTextEdited: function (value) { header.page.orderSearchText = value }
        onNativeAccepted: header.page.refreshActiveOrdersWithLoading()
    }
}
