import QtQuick

// Scripted stand-in for the keypad controller: keeps the typed text, no arithmetic.
QtObject {
    property string amountText: "0.00"
    property int amountCents: 0
    property int previewAmountCents: 0
    property string errorMessage: ""

    function pressKey(key) { amountText = amountText === "0.00" ? key : amountText + key }
    function replaceAmountText(text) { amountText = text }
    function backspace() { amountText = amountText.length > 1 ? amountText.slice(0, -1) : "0.00" }
    function clear() { amountText = "0.00" }
    function hasEntry() { return amountText !== "0.00" }
    function collect() { return false }
    function endEntry() {}
    function clearErrorMessage() { errorMessage = "" }
    function keyNameForLog(key) { return /^[0-9]+$/.test(key) ? "digit" : key }
}
