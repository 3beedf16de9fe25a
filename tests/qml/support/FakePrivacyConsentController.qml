import QtQuick

// The consent flag, given by default so that tests not about consent see no popup.
QtObject {
    property bool licenseAccepted: true
    readonly property string defaultLicenseText: "NorvalyTillmoro使用许可协议\n\n第一条 测试文本。\n\n第二条 测试文本。"
    property string licenseText: defaultLicenseText
    property int acceptCalls: 0
    property int sdkStartCalls: 0

    function reset() {
        licenseAccepted = true
        licenseText = defaultLicenseText
        acceptCalls = 0
        sdkStartCalls = 0
    }

    function acceptLicense() {
        acceptCalls += 1
        licenseAccepted = true
    }

    function ensureCompliantAndroidSdksStarted() {
        sdkStartCalls += 1
    }
}
