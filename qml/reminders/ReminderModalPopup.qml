import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The frame every reminder popup but the manager shares: it covers the whole center, dims
// it, and centres one card whose column holds the popup's content. After opening, the
// focus goes to `initialFocusItem` on the next turn of the event loop.
Popup {
    id: popup

    // The reminder center; it makes its parts from their files, so this type may name it.
    required property ReminderCenter center
    property int surfaceWidthCap: 600
    property int surfaceHeightCap: 400
    // A fixed card height; 0 lets the card follow the popup's height up to the cap.
    property int fixedSurfaceHeight: 0
    property int surfaceMargins: 20
    property alias columnSpacing: column.spacing
    property Item initialFocusItem: null
    property int initialFocusReason: Qt.TabFocusReason
    property string accessibleName
    default property alias content: column.data
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: popup.accessibleName
    }
    // The floating window over the page's header lies on the card's top corner in a narrow window
    // (the editor's order number under it): the card then starts below it. The center fills the page.
    readonly property rect floatArea: center.page.floatWindowArea
    readonly property real cardWidth: Math.min(width - 40, surfaceWidthCap)
    readonly property bool floatOverCard: floatArea.width > 0 && floatArea.height > 0 && floatArea.y < height / 2
                                          && floatArea.x < (width + cardWidth) / 2
                                          && floatArea.x + floatArea.width > (width - cardWidth) / 2
    readonly property real cardTop: floatOverCard ? Math.max(20, Math.ceil(floatArea.y + floatArea.height) + 8) : 20

    parent: center
    x: 0
    y: 0
    width: center.width
    height: center.height
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    onOpened: {
        const target = initialFocusItem
        const reason = initialFocusReason
        Qt.callLater(function () {
            if (popup.opened && target)
                target.forceActiveFocus(reason)
        })
    }

    background: Rectangle {
        color: "#99000000"
    }

    contentItem: Item {
        // The popup lives in the window's overlay, outside the page: Escape would stop here unheard.
        // It is the page's back step, which closes the center's top popup in the center's order.
        Keys.onPressed: event => popup.center.page.handleBackNavigation(event)

        ModalSurface {
            id: surface

            center: popup.center
            x: Math.round((popup.width - width) / 2)
            y: Math.max(popup.cardTop, Math.round((popup.height - height) / 2))
            width: popup.cardWidth
            height: popup.fixedSurfaceHeight > 0 ? popup.fixedSurfaceHeight
                                                 : Math.min(popup.height - 20 - popup.cardTop, popup.surfaceHeightCap)

            ColumnLayout {
                id: column

                anchors.fill: parent
                anchors.margins: popup.surfaceMargins
                spacing: 10
            }
        }
    }
}
