/*
 * Checks whether Windows Hello can be used, runs a verification tied to an owner window, and turns
 * numeric answers and failure codes into a Result. requestWindowsHelloVerification tests the
 * window first, then calls checkWindowsHelloAvailability, and starts the prompt only if that
 * succeeds. Both start an operation through the UserVerifier and wait for it in awaitResult on the
 * calling thread. One HResult runs through each sequence, and once it is negative the remaining
 * steps are skipped and windowsHelloFailureMessage makes the answer.
 */
#include "WindowsHello.h"

#include "BackendLogging.h"

#include <QSemaphore>

#include <memory>

namespace WindowsHello {

namespace {

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

// Balances a successful thread initialisation on every way out.
class ThreadInitialization {
public:
    explicit ThreadInitialization(UserVerifier& verifier)
        : m_verifier(verifier)
    {
    }
    ~ThreadInitialization()
    {
        // Only a successful initializeThread is undone; doing it after a changed-mode answer would
        // unbalance the apartment that someone else set up.
        if (m_initialized)
            m_verifier.uninitializeThread();
    }
    // A copy would uninitialise the thread a second time.
    ThreadInitialization(const ThreadInitialization&) = delete;
    ThreadInitialization& operator=(const ThreadInitialization&) = delete;

    // A thread that already runs another apartment is used as it is and left untouched.
    HResult initialize()
    {
        const HResult code = m_verifier.initializeThread();
        // Every non-negative code is a success and needs its own matching uninitialise, even when
        // it is not 0.
        if (code >= 0) {
            m_initialized = true;
            return 0;
        }
        return code == changedModeHResult ? 0 : code;
    }

private:
    UserVerifier& m_verifier;
    bool m_initialized = false;
};

} // namespace

QString ownerWindowRefusalMessage()
{
    return QStringLiteral("无法取得Tillmoro验证窗口，请回到Tillmoro窗口后重试");
}

QString hresultText(HResult code)
{
    // The unsigned cast shows a negative code as its 32-bit pattern, and short values are padded
    // with zeros to eight digits.
    return QStringLiteral("0x%1").arg(quint32(code), 8, 16, QLatin1Char('0')).toUpper();
}

Result windowsHelloAvailabilityMessage(int value)
{
    switch (value) {
    case 0:
        return { true, QString() };
    case 1:
        return { false, QStringLiteral("Windows Hello 未检测到可用的验证设备，请检查系统登录选项") };
    case 2:
        return { false,
            QStringLiteral("当前 Windows 用户未配置 Windows Hello，请在系统登录选项中设置指纹、人脸或 PIN") };
    case 3:
        return { false, QStringLiteral("系统策略禁止使用 Windows Hello，请联系电脑管理员") };
    case 4:
        return { false, QStringLiteral("系统验证设备正忙，请稍后再试") };
    // An unknown value counts as not available, and its number goes into the text.
    default:
        return { false, QStringLiteral("Windows Hello 可用性检查返回未知结果（%1）").arg(value) };
    }
}

Result windowsHelloVerificationMessage(int value)
{
    switch (value) {
    case 0:
        return { true, QString() };
    // These four share the texts of the availability check. 0 must stay out of this group, since
    // it is handled above as verified.
    case 1:
    case 2:
    case 3:
    case 4:
        return windowsHelloAvailabilityMessage(value);
    case 5:
        return { false, QStringLiteral("系统验证失败次数过多，请稍后重试或使用登录密码验证") };
    case 6:
        return { false, QStringLiteral("已取消系统验证") };
    default:
        return { false, QStringLiteral("Windows Hello 验证返回未知结果（%1），请使用登录密码验证").arg(value) };
    }
}

Result windowsHelloFailureMessage(const QString& operationName, HResult code)
{
    const QString hex = hresultText(code);
    qCWarning(lcBackend).noquote() << "Windows Hello failed: operation=" << operationName << "hresult=" << hex;
    if (code == noInterfaceHResult || code == classNotRegisteredHResult)
        return { false, QStringLiteral("当前系统不支持 Windows Hello 桌面验证，请使用登录密码验证（%1）").arg(hex) };
    if (code == timeoutHResult)
        return { false, QStringLiteral("Windows Hello 验证超时，请重试或使用登录密码验证") };
    return { false, QStringLiteral("Windows Hello 调用失败，请使用登录密码验证（%1）").arg(hex) };
}

// The value is written only through getResults, so after a timeout it keeps what the caller put
// there.
HResult awaitResult(UserVerifier::Operation& operation, int limitMs, int* value)
{
    // Shared with the handler, which the system may still run after a timeout.
    auto done = std::make_shared<QSemaphore>(0);
    operation.setCompletedHandler([done] { done->release(); });
    // The semaphore counts releases, so a handler that runs before this wait begins is not missed.
    if (!done->tryAcquire(1, limitMs)) {
        operation.cancel();
        return timeoutHResult;
    }
    return operation.getResults(value);
}

Result checkWindowsHelloAvailability(UserVerifier& verifier, const Limits& limits)
{
    // Declared before the operation so that it is destroyed after it: the operation pointer is
    // released while the thread is still initialised.
    ThreadInitialization initialization(verifier);
    HResult code = initialization.initialize();
    std::shared_ptr<UserVerifier::Operation> operation;
    if (code >= 0)
        code = verifier.checkAvailabilityAsync(&operation);
    int value = 0;
    // A success code without an operation is treated as a failure instead of dereferencing null.
    if (code >= 0)
        code = operation ? awaitResult(*operation, limits.availabilityMs, &value) : HResult(0x80004003); // E_POINTER
    if (code < 0)
        return windowsHelloFailureMessage(QStringLiteral("availability"), code);

    const Result result = windowsHelloAvailabilityMessage(value);
    qCInfo(lcBackend).noquote() << "Windows Hello availability: result=" << value << "available=" << boolText(result.ok)
                                << "message=" << result.message;
    return result;
}

Result requestWindowsHelloVerification(
    UserVerifier& verifier, quintptr windowHandle, const QString& prompt, const Limits& limits)
{
    // Checked before any system call, so no prompt is started for a missing window or one of
    // another process.
    if (windowHandle == 0 || !verifier.isWindowOfThisProcess(windowHandle)) {
        qCWarning(lcBackend).noquote() << "Windows Hello verification rejected: no valid application owner window";
        return { false, ownerWindowRefusalMessage() };
    }

    // This wait has its own limit, so with the defaults the two waits together can last 12000 +
    // 90000 = 102000 ms.
    const Result availability = checkWindowsHelloAvailability(verifier, limits);
    if (!availability.ok)
        return availability;

    // The availability check ended its own initialisation when it returned, so this part needs a
    // new one.
    ThreadInitialization initialization(verifier);
    HResult code = initialization.initialize();
    std::shared_ptr<UserVerifier::Operation> operation;
    if (code >= 0) {
        code = verifier.requestVerificationForWindowAsync(windowHandle, prompt, &operation);
        if (code >= 0)
            qCInfo(lcBackend).noquote() << "Windows Hello desktop verification started";
    }
    int value = 0;
    if (code >= 0)
        code = operation ? awaitResult(*operation, limits.verificationMs, &value) : HResult(0x80004003);
    if (code < 0)
        return windowsHelloFailureMessage(QStringLiteral("verification"), code);

    const Result result = windowsHelloVerificationMessage(value);
    qCInfo(lcBackend).noquote() << "Windows Hello verification: result=" << value << "verified=" << boolText(result.ok)
                                << "message=" << result.message;
    return result;
}

} // namespace WindowsHello
