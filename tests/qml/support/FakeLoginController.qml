import QtQuick

// Scripted stand-in for the login controller: the same properties, methods and
// signals, with the controller's own empty-input check and remember coupling.
QtObject {
    property string account: ""
    property string password: ""
    property bool authenticated: false
    property string errorMessage: ""
    property bool busy: false
    property bool rememberAccount: false
    property bool rememberPassword: false
    property string storeName: ""
    property string accountActionMessage: ""

    // What the next login() answers: "" succeeds, any other text fails with it.
    property string nextLoginFailure: ""
    property int loginCalls: 0
    property var loginArguments: []
    property int loadUserInfoCalls: 0

    signal loginFailed(string message)
    signal sessionRestored
    signal sessionIdentityChanged

    function reset() {
        account = ""
        password = ""
        authenticated = false
        errorMessage = ""
        busy = false
        rememberAccount = false
        rememberPassword = false
        nextLoginFailure = ""
        loginCalls = 0
        loginArguments = []
        loadUserInfoCalls = 0
    }

    function fail(message) {
        authenticated = false
        errorMessage = message
        accountActionMessage = message
        loginFailed(message)
        return false
    }

    function login() {
        loginCalls += 1
        loginArguments = loginArguments.concat([{ account: account, password: password }])
        if (busy)
            return false
        if (account.trim().length === 0 || password.length === 0)
            return fail("请输入账号和密码")
        if (nextLoginFailure.length > 0)
            return fail(nextLoginFailure)
        errorMessage = ""
        accountActionMessage = "登录成功"
        authenticated = true
        return true
    }

    // No permission is granted: the shell's screens are walked without the order actions.
    function hasPermission(permission) {
        return false
    }

    function loadUserInfo() {
        loadUserInfoCalls += 1
        return authenticated
    }

    function logout() {
        password = ""
        errorMessage = ""
        authenticated = false
    }

    onRememberAccountChanged: {
        if (!rememberAccount && rememberPassword)
            rememberPassword = false
    }
    onRememberPasswordChanged: {
        if (rememberPassword && !rememberAccount)
            rememberAccount = true
    }
}
