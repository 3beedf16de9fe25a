import QtQuick

// One cashier page for the tests of a file that only call its readers: making and dropping a
// whole page costs a tenth of a second or more, far more than such a test itself. The page is
// made the first time a test takes it and kept; each take puts the properties the tests write
// back to the values the page was made with. A test that needs a page of its own releases the
// shared one first (and processes events, so it is gone), so that no second page answers the
// controllers' signals beside it.
QtObject {
    id: shared

    // The page's component and the item it is made in.
    property Component component: null
    property Item parent: null
    // The page properties the sharing tests write.
    property var resets: []

    property var page: null
    property var initialValues: ({})

    function take() {
        if (page === null) {
            page = component.createObject(parent)
            if (page === null) {
                console.warn("Shared page could not be made: " + component.errorString())
                return null
            }
            const values = {}
            for (const name of resets)
                values[name] = page[name]
            initialValues = values
        } else {
            for (const name of resets)
                page[name] = initialValues[name]
        }
        return page
    }

    function release() {
        if (page === null)
            return
        page.destroy()
        page = null
    }

    Component.onDestruction: release()
}
