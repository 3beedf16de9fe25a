import QtQuick
import QtTest

// A TestCase whose tryVerify and tryCompare look again every 5 ms instead of every 50: most
// waits end a turn or two after they start, and the 50 ms step made each of them cost a whole
// step. The bound is the same span of time, the check at its end the same, and a failure is
// reported at the line of the test that waited.
TestCase {
    // Where a failure is reported: the file and line that called the wait.
    TestUtil {
        id: promptUtil
    }

    TestResult {
        id: promptResults
    }

    readonly property int promptPollMs: 5
    // Counters' window sizes, widest first. The last is narrower than the desktop layout: a popup
    // laid out at the desktop's size and closed opens again at a width of its own.
    readonly property var counterSizes: [Qt.size(1366, 768), Qt.size(1024, 768), Qt.size(860, 700)]

    // The page and its window take the size and the window draws it. A closed sheet still follows
    // the window's size, so this lays out whatever the closed sheets hold.
    function resizePageAndWindow(page, size) {
        const window = page.Window.window
        window.width = size.width
        window.height = size.height
        page.width = size.width
        page.height = size.height
        // A window with nothing new to draw makes no frame before waitForRendering's bound.
        window.update()
        waitForRendering(page)
    }

    function tryVerify(expressionFunction, timeout, msg) {
        if (!expressionFunction || !(expressionFunction instanceof Function))
            return promptFail("First argument must be a function")
        if (timeout && typeof (timeout) !== "number")
            return promptFail("timeout argument must be a number")
        if (msg && typeof (msg) !== "string")
            return promptFail("message argument must be a string")
        if (!timeout)
            timeout = 5000
        if (msg === undefined)
            msg = "function returned false"
        if (!expressionFunction())
            wait(0)
        const deadline = Date.now() + timeout
        while (!expressionFunction() && Date.now() < deadline)
            wait(promptPollMs)
        if (!promptResults.verify(expressionFunction(), msg, promptUtil.callerFile(), promptUtil.callerLine()))
            throw new Error("QtQuickTest::fail")
    }

    function tryCompare(obj, prop, ...args) {
        if (typeof (prop) != "string" && typeof (prop) != "number")
            return promptFail("A property name as string or index is required for tryCompare")
        if (args.length == 0)
            return promptFail("A value is required for tryCompare")
        let [value, timeout, msg] = args
        if (timeout !== undefined && typeof (timeout) != "number")
            return promptFail("timeout should be a number")
        if (!timeout)
            timeout = 5000
        if (msg === undefined)
            msg = "property " + prop
        if (!qtest_compareInternal(obj[prop], value))
            wait(0)
        const deadline = Date.now() + timeout
        while (!qtest_compareInternal(obj[prop], value) && Date.now() < deadline)
            wait(promptPollMs)
        const actual = obj[prop]
        const success = qtest_compareInternal(actual, value)
        if (!promptResults.compare(success, msg, promptResults.stringify(actual), promptResults.stringify(value),
                                   promptUtil.callerFile(), promptUtil.callerLine()))
            throw new Error("QtQuickTest::fail")
    }

    function promptFail(message) {
        promptResults.fail(message, promptUtil.callerFile(1), promptUtil.callerLine(1))
        throw new Error("QtQuickTest::fail")
    }
}
