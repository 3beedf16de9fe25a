import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "Terminals.js" as Terminals

// The payment terminal chooser: a searchable list on the desktop, a tap list otherwise.
Popup {
    id: sheet

    required property CashierPage page
    // Worked out only while the chooser shows.
    readonly property var filtered: visible ? page.filteredTerminals() : []
    // The rows carry the page: a delegate cannot reach the sheet's ids.
    readonly property var rows: filtered.map(function (terminal) { return { terminal: terminal, page: page } })
    readonly property alias searchField: terminalSearchField
    readonly property alias listView: terminalListView
    readonly property alias cancelButton: cancelButton
    readonly property alias emptyText: emptyText
    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: qsTr("选择收款终端")
    }

    function syncCurrentIndex() {
        terminalListView.currentIndex = Math.max(0, page.selectedFilteredTerminalIndex())
    }

    function confirmCurrent() {
        const index = terminalListView.currentIndex
        if (index < 0 || index >= filtered.length)
            return
        page.confirmTerminal(filtered[index])
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: page.desktopMode ? Math.min(page.width - 120, 560) : page.width
    height: page.desktopMode ? Math.min(page.height - 120, Math.max(260, column.implicitHeight + 44))
                             : Math.min(page.height - 40, column.implicitHeight + 44)
    x: page.desktopMode ? Math.round((page.width - width) / 2) : 0
    y: page.desktopMode ? Math.round((page.height - height) / 2) : page.height - height

    Overlay.modal: Rectangle {
        color: "#99000000"
    }

    onAboutToShow: page.terminalSearchText = ""
    onOpened: {
        if (!page.desktopMode)
            return
        syncCurrentIndex()
        terminalListView.forceActiveFocus(Qt.TabFocusReason)
    }

    background: Rectangle {
        radius: 22
        color: sheet.page.surfaceColor
        Accessible.role: Accessible.Pane
        Accessible.name: qsTr("选择收款终端")
    }

    contentItem: ColumnLayout {
        id: column

        anchors.margins: 22
        spacing: 14

        Text {
            Layout.fillWidth: true
            Layout.topMargin: 22
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            text: qsTr("选择收款终端")
            font.pixelSize: sheet.page.desktopMode ? 20 : 24
            font.bold: true
            color: sheet.page.primaryTextColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        StandardTextField {
            id: terminalSearchField

            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.preferredHeight: 42
            visible: sheet.page.terminals.length > 10
            enabled: visible
            placeholderText: qsTr("搜索终端")
            accessibleLabel: qsTr("搜索终端")
            text: sheet.page.terminalSearchText
            textColor: sheet.page.primaryTextColor
            fieldPlaceholderColor: sheet.page.mutedTextColor
            fieldBackgroundColor: sheet.page.surfaceAltColor
            fieldBorderColor: sheet.page.softBorderColor
            focusBorderColor: sheet.page.accentBorderColor
            onTextEdited: {
                sheet.page.terminalSearchText = text
                sheet.syncCurrentIndex()
            }
        }

        ListView {
            id: terminalListView

            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.preferredHeight: Math.max(80, Math.min(300, contentHeight))
            visible: sheet.page.desktopMode
            clip: true
            spacing: 8
            activeFocusOnTab: true
            keyNavigationEnabled: true
            keyNavigationWraps: false
            model: sheet.rows
            Accessible.role: Accessible.List
            Accessible.name: qsTr("收款终端列表")
            onModelChanged: sheet.syncCurrentIndex()
            onVisibleChanged: {
                if (visible) {
                    sheet.syncCurrentIndex()
                    forceActiveFocus(Qt.TabFocusReason)
                }
            }
            Keys.onPressed: function (event) {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                    sheet.confirmCurrent()
                    event.accepted = true
                }
            }

            FocusRing {
                parent: terminalListView
                inside: true
                backdrop: sheet.page.surfaceColor
                ownerRadius: 12
            }

            delegate: TerminalOption {
                required property var modelData
                required property int index

                width: ListView.view.width
                page: modelData.page
                terminal: modelData.terminal
                selected: Terminals.isCurrentTerminal(page, terminal)
                current: ListView.isCurrentItem
                onClicked: ListView.view.currentIndex = index
                onDoubleActivated: page.confirmTerminal(terminal)
                Keys.onPressed: function (event) {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                        page.confirmTerminal(terminal)
                        event.accepted = true
                    } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                        const view = ListView.view
                        const next = Math.max(0, Math.min(view.count - 1, view.currentIndex + (event.key === Qt.Key_Up ? -1 : 1)))
                        view.currentIndex = next
                        if (view.currentItem)
                            view.currentItem.forceActiveFocus(Qt.TabFocusReason)
                        event.accepted = true
                    }
                }
            }
        }

        Text {
            id: emptyText

            Layout.fillWidth: true
            visible: sheet.filtered.length === 0
            text: qsTr("没有匹配的收款终端")
            font.pixelSize: 15
            color: sheet.page.mutedTextColor
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Repeater {
            model: sheet.page.desktopMode ? [] : sheet.rows

            delegate: TerminalOption {
                required property var modelData

                Layout.fillWidth: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                page: modelData.page
                terminal: modelData.terminal
                selected: Terminals.isCurrentTerminal(page, terminal)
                onClicked: page.confirmTerminal(terminal)
            }
        }

        ActionButton {
            id: cancelButton

            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.bottomMargin: 22
            page: sheet.page
            secondary: true
            text: qsTr("取消")
            onClicked: sheet.close()
        }
    }
}
