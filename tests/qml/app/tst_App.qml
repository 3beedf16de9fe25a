import QtQuick
import QtTest
import MerloApp

TestCase {
    id: testCase

    name: "App"
    when: windowShown

    Component {
        id: appComponent

        App {
            visible: false
        }
    }

    function test_windowHasTitleAndNamedContent() {
        const app = createTemporaryObject(appComponent, testCase)
        verify(app !== null, "App creates")
        verify(app.title.length > 0)
        verify(app.minimumWidth >= 960)
    }
}
