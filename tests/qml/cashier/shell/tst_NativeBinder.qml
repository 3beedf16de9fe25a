import QtQuick
import QtQuick.Controls
import QtTest
import MerloApp
import "../support"

// The native text input binder against a scripted Android bridge, and the
// page-wide desktop block counter.
PromptTestCase {
    id: testCase

    name: "NativeBinder"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800

            property alias section: section
            property alias field: field
            property alias binder: binder

            Item {
                id: section

                x: 20
                y: 30
                width: 300
                height: 60

                TextField {
                    id: field

                    width: 240
                    height: 40
                    placeholderText: "手机号"
                    inputMethodHints: Qt.ImhDigitsOnly

                    AndroidNativeTextInputBinder {
                        id: binder

                        page: field.parent.parent
                        target: field
                    }
                }
            }
        }
    }

    SignalSpy {
        id: acceptedSpy
        signalName: "nativeAccepted"
    }

    SignalSpy {
        id: editedSpy
        signalName: "nativeTextEdited"
    }

    SignalSpy {
        id: finishedSpy
        signalName: "nativeEditingFinished"
    }

    function init() {
        AppPlatform.profile = "android"
        androidAccessibilityInput.reset()
    }

    function cleanup() {
        AppPlatform.profile = "windows"
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null)
        acceptedSpy.target = page.binder
        editedSpy.target = page.binder
        finishedSpy.target = page.binder
        acceptedSpy.clear()
        editedSpy.clear()
        finishedSpy.clear()
        tryVerify(function () { return page.binder.nativeInputCreated }, 2000, "the overlay is created")
        return page
    }

    function test_firstUpdateSendsTheField() {
        const page = makePage()
        const updates = androidAccessibilityInput.callsNamed("update")
        compare(updates.length, 1)
        const args = updates[0].args
        verify(String(args[0]).indexOf("cashierNativeTextField_") === 0, args[0])
        compare(args.slice(1, 5), [20, 30, 240, 40])
        compare(args[5], "手机号")
        compare(args[8], 1, "digits keyboard from the hints")
        compare(args[9], true)
    }

    function test_twoSubmitsBetweenSyncsAcceptOnce() {
        const page = makePage()
        const key = page.binder.nativeInputKey
        androidAccessibilityInput.submit(key)
        androidAccessibilityInput.submit(key)
        page.binder.syncNativeInput()
        compare(acceptedSpy.count, 1)
        page.binder.syncNativeInput()
        compare(acceptedSpy.count, 1, "no new submit, no signal")
    }

    function test_typedTextComesBackOnce() {
        const page = makePage()
        const key = page.binder.nativeInputKey
        androidAccessibilityInput.setValue(key, "138")
        page.binder.syncNativeInput()
        compare(page.field.text, "138")
        compare(editedSpy.count, 1)
        page.binder.syncNativeInput()
        compare(editedSpy.count, 1)
    }

    function test_leavingTheOverlayFinishesOnce() {
        const page = makePage()
        const key = page.binder.nativeInputKey
        androidAccessibilityInput.activeKeys = ({ [key]: true })
        page.binder.syncNativeInput()
        androidAccessibilityInput.activeKeys = ({})
        page.binder.syncNativeInput()
        page.binder.syncNativeInput()
        compare(finishedSpy.count, 1)
    }

    function test_hiddenTargetHidesOnceThenStaysQuiet() {
        const page = makePage()
        page.section.visible = false
        page.binder.updateNativeInput()
        compare(androidAccessibilityInput.callsNamed("hide").length, 1)
        const callsAfterHide = androidAccessibilityInput.calls.length
        // Further ticks and updates call the bridge no more.
        for (let tick = 0; tick < 3; ++tick) {
            page.binder.syncNativeInput()
            page.binder.updateNativeInput()
        }
        compare(androidAccessibilityInput.calls.length - callsAfterHide, 0)
        compare(androidAccessibilityInput.callsNamed("hide").length, 1)
        // Shown again, the next tick places the overlay anew.
        page.section.x = 50
        page.section.visible = true
        tryVerify(function () { return androidAccessibilityInput.callsNamed("update").length === 2 }, 2000)
        compare(androidAccessibilityInput.callsNamed("update")[1].args[1], 50)
    }

    function test_modalBlockHidesTheOverlay() {
        const page = makePage()
        page.modalNativeTextInputBlocked = true
        tryVerify(function () { return androidAccessibilityInput.callsNamed("hide").length === 1 }, 2000)
        verify(!page.binder.nativeInputCreated)
    }

    function test_keyboardKind_data() {
        return [
            { tag: "explicit Latin on a digits field", kind: 3, hints: Qt.ImhDigitsOnly, sent: 3 },
            { tag: "digits and Latin hints", kind: -1, hints: Qt.ImhDigitsOnly | Qt.ImhPreferLatin, sent: 1 },
            { tag: "formatted number", kind: -1, hints: Qt.ImhFormattedNumbersOnly, sent: 2 },
            { tag: "Latin", kind: -1, hints: Qt.ImhPreferLatin, sent: 3 },
            { tag: "plain", kind: -1, hints: Qt.ImhNone, sent: 0 }
        ]
    }

    function test_keyboardKind(data) {
        const page = makePage()
        page.field.inputMethodHints = data.hints
        page.binder.inputKind = data.kind
        page.binder.updateNativeInput()
        const updates = androidAccessibilityInput.callsNamed("update")
        compare(updates[updates.length - 1].args[8], data.sent)
    }

    function test_passwordEchoFollowsTheField() {
        const page = makePage()
        page.field.echoMode = TextInput.Password
        page.binder.updateNativeInput()
        let updates = androidAccessibilityInput.callsNamed("update")
        compare(updates[updates.length - 1].args[7], true)
        page.field.echoMode = TextInput.Normal
        page.binder.updateNativeInput()
        updates = androidAccessibilityInput.callsNamed("update")
        compare(updates[updates.length - 1].args[7], false)
    }

    function test_desktopBlockCounter() {
        AppPlatform.profile = "windows"
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page.desktopMode)
        page.pushDesktopNativeTextInputBlock()
        page.pushDesktopNativeTextInputBlock()
        page.popDesktopNativeTextInputBlock()
        verify(page.desktopNativeTextInputBlocked)
        page.popDesktopNativeTextInputBlock()
        verify(!page.desktopNativeTextInputBlocked)
        page.popDesktopNativeTextInputBlock()
        compare(page.desktopNativeTextInputBlockCount, 0, "a pop without a push stays at 0")
        page.width = 899
        page.pushDesktopNativeTextInputBlock()
        compare(page.desktopNativeTextInputBlockCount, 0, "a push in the mobile layout changes nothing")
        verify(!page.binder.nativeInputCreated, "no bridge off Android")
        compare(androidAccessibilityInput.calls.length, 0)
    }
}
