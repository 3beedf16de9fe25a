import QtQuick

// The order detail screens and row actions that the desktop order
// table calls while those screens are not built: each call is recorded in the page's
// stand-in calls.
QtObject {
    id: actions

    property Item page: null

    function record(name, args) {
        page.standInCalls = page.standInCalls.concat([{ name: name, args: args }])
    }

    // The complaint type of a list row: 1 is a reply.
    function complaintTypeFromRow(row) { return Number(page.firstValue(row, ["type", "Type"], 0)) || 0 }
}
