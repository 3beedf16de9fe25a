import QtQuick

// What the page's shell uses of the order, payment, group-buy and settings areas
// while those areas are not built: the least that keeps the callers' promises.
// Calls that would start work elsewhere are recorded in `calls`.
QtObject {
    id: areas

    property var calls: []

    function record(name, args) {
        calls = calls.concat([{ name: name, args: args }])
    }
}
