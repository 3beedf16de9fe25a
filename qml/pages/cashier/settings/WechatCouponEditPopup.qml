import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The editor of one WeChat coupon rule. Its fields are the page's `wechatCouponEdit…` properties;
// the form is made when the popup opens and dropped when it closes, so every opening starts from
// them. "确定" checks and stores the rule in the pane's list; a failed check keeps everything typed.
Popup {
    id: popup

    required property CashierPage page
    readonly property string title: page.wechatCouponEditIndex >= 0
                                    && page.wechatCouponEditIndex < page.wechatCouponConfigs.length
                                    ? qsTr("编辑微信优惠券") : qsTr("新增微信优惠券")
    // The form while the popup is open, else null.
    readonly property Item form: formLoader.item
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: popup.title
    }
    // Escape closes on its release, in the page's back order: a notice above this popup closes first.
    property PopupBackKeys backKeys: PopupBackKeys {
        target: popup
        onReleased: popup.page.closeTopOverlayForBack()
    }

    modal: true
    focus: true
    // Escape is taken below, on its release.
    closePolicy: Popup.NoAutoClose
    padding: 0
    x: 0
    y: 0
    width: page.width
    height: page.height

    Overlay.modal: Item {}
    background: Rectangle {
        color: "#99000000"
    }

    onAboutToShow: formLoader.setSource(Qt.resolvedUrl("WechatCouponEditForm.qml"),
                                        { page: popup.page, title: Qt.binding(function () { return popup.title }) })
    onOpened: Qt.callLater(function () {
        if (!popup.form)
            return
        popup.form.titleText.forceActiveFocus(Qt.PopupFocusReason)
        popup.page.announce(popup.title)
    })
    onClosed: {
        formLoader.source = ""
        page.wechatCouponEditMessage = ""
    }

    contentItem: FocusScope {
        focus: true
        Accessible.ignored: true
        Keys.onPressed: event => popup.backKeys.press(event)
        Keys.onReleased: event => popup.backKeys.release(event)

        Loader {
            id: formLoader

            anchors.fill: parent
            focus: true
        }
    }
}
