/*
 * Runs the system's user verification for an account and turns its outcome into a stored
 * per-account flag, a stamp on the refund grant and an error text. The blocking calls do this in
 * the caller's thread. The start calls hand the prompt to a worker thread, and its finish is
 * handled back on this object's thread, where settings, grant and properties are touched. Both
 * ways share performSystemVerification(), and the busy flag admits one worker at a time.
 */
#include "SecurityController.h"

#include "BackendLogging.h"
#include "RefundGrant.h"
#include "core/Crypto.h"
#include "platform/PlatformFactory.h"
#include "platform/UserVerifier.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QThread>
#include <QWindow>

namespace {

// The general flag; each account's own flag lies under the key from biometricAccountKey().
const QString enabledKey = QStringLiteral("security/biometricEnabled");
// These two texts pass through startWorker() to finishBiometricRequest(), which branches on them,
// and go out in biometricRequestFinished(), so changing one changes what listeners receive.
const QString operationVerify = QStringLiteral("verify");
const QString operationEnable = QStringLiteral("enable");

QString busyText()
{
    return QStringLiteral("系统验证正在进行");
}
QString notEnabledText()
{
    return QStringLiteral("客户端未开启系统生物验证");
}
QString unknownAccountText()
{
    return QStringLiteral("无法识别当前账号，请重新登录");
}
QString enableFailedText()
{
    return QStringLiteral("系统生物验证失败");
}

} // namespace

SecurityController::SecurityController(QSettings* settings, QObject* parent)
    : SecurityController(settings, PlatformFactory::createUserVerifier(), parent)
{
}

// The verifier must not be null: it is dereferenced without a check at each availability query and
// prompt.
SecurityController::SecurityController(QSettings* settings, std::shared_ptr<UserVerifier> verifier, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_verifier(std::move(verifier))
{
    // Set directly rather than through the setter, as loading needs neither a write back nor a
    // signal.
    if (m_settings)
        m_biometricEnabled = m_settings->value(enabledKey, false).toBool();
}

SecurityController::~SecurityController() = default;

QString SecurityController::enableReason()
{
    return QStringLiteral("开启系统生物验证");
}

QString SecurityController::normaliseAccountName(const QString& accountName)
{
    return accountName.trimmed().toLower();
}

QString SecurityController::biometricAccountKey(const QString& accountName)
{
    const QString normalised = normaliseAccountName(accountName);
    if (normalised.isEmpty())
        return QString();
    // " Anna " and "anna" normalise alike and so share one key. The hex digest also keeps a slash
    // in an account name from opening a further group in QSettings.
    return QStringLiteral("security/biometricAccounts/")
        + QString::fromLatin1(sha256Digest(normalised.toUtf8()).toHex());
}

void SecurityController::setBiometricEnabled(bool enabled)
{
    // An unchanged value costs no disk write and no signal, which also ends a property binding
    // that writes back what it read.
    if (enabled == m_biometricEnabled)
        return;
    m_biometricEnabled = enabled;
    if (m_settings) {
        m_settings->setValue(enabledKey, enabled);
        // Writes the change out now instead of leaving it to the event loop.
        m_settings->sync();
    }
    emit biometricEnabledChanged();
}

bool SecurityController::biometricAvailable() const
{
    return WindowsHello::checkWindowsHelloAvailability(*m_verifier, m_limits).ok;
}

bool SecurityController::biometricEnabledForAccount(const QString& accountName) const
{
    const QString key = biometricAccountKey(accountName);
    // The default argument is an empty name; it gives an empty key and counts as not enabled.
    if (key.isEmpty() || !m_settings)
        return false;
    return m_settings->value(key, false).toBool();
}

WindowsHello::Result SecurityController::performSystemVerification(UserVerifier& verifier,
    const WindowsHello::Limits& limits, const QString& reason, const QString& accountName, quintptr windowHandle)
{
    // The account is shown as typed so that the cashier recognises it.
    const QString account = accountName.trimmed();
    const QString prompt = account.isEmpty() ? reason : reason + QStringLiteral("，当前账号：") + account;
    return WindowsHello::requestWindowsHelloVerification(verifier, windowHandle, prompt, limits);
}

quintptr SecurityController::focusWindowHandle()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Returns 0 on any thread but the application's own, and in a program without a GUI
    // application object, because windows belong to the GUI thread.
    if (!app || QThread::currentThread() != app->thread())
        return 0;
    QWindow* window = QGuiApplication::focusWindow();
    if (!window || !window->isVisible())
        return 0;
    return quintptr(window->winId());
}

bool SecurityController::verifyBiometric(const QString& reason, const QString& accountName)
{
    // The account's own flag decides here, not the general one; without it no prompt appears.
    if (!biometricEnabledForAccount(accountName)) {
        setErrorMessage(notEnabledText());
        return false;
    }
    const WindowsHello::Result result
        = performSystemVerification(*m_verifier, m_limits, reason, accountName, focusWindowHandle());
    // The grant checks for itself whether this is the logged-in account, so a verification of
    // another account leaves it as it was.
    if (result.ok && m_refundGrant)
        m_refundGrant->stamp(accountName);
    // Set on success as well, so the text of an earlier failure does not stay behind.
    setErrorMessage(result.message);
    return result.ok;
}

bool SecurityController::enableBiometricWithVerification(const QString& accountName)
{
    if (normaliseAccountName(accountName).isEmpty()) {
        setErrorMessage(unknownAccountText());
        return false;
    }
    // The account is not enabled yet, so only the prompt runs, not the enabled check.
    const WindowsHello::Result result
        = performSystemVerification(*m_verifier, m_limits, enableReason(), accountName, focusWindowHandle());
    if (result.ok) {
        setAccountBiometricEnabled(accountName, true);
        setErrorMessage(QString());
        return true;
    }
    // A failure without a message of its own still gets a text, so the caller has something to
    // show.
    setErrorMessage(result.message.isEmpty() ? enableFailedText() : result.message);
    return false;
}

bool SecurityController::startBiometricVerification(const QString& reason, const QString& accountName)
{
    // A refused start reports by its return value and the error text only;
    // biometricRequestFinished() is emitted only for requests that reached a worker.
    if (m_biometricBusy) {
        setErrorMessage(busyText());
        return false;
    }
    if (!biometricEnabledForAccount(accountName)) {
        setErrorMessage(notEnabledText());
        return false;
    }
    startWorker(operationVerify, reason, accountName);
    return true;
}

bool SecurityController::startEnableBiometricWithVerification(const QString& accountName)
{
    if (m_biometricBusy) {
        setErrorMessage(busyText());
        return false;
    }
    if (normaliseAccountName(accountName).isEmpty()) {
        setErrorMessage(unknownAccountText());
        return false;
    }
    startWorker(operationEnable, enableReason(), accountName);
    return true;
}

void SecurityController::startWorker(const QString& operation, const QString& reason, const QString& accountName)
{
    // The window is taken here: only the GUI thread may ask for it.
    const quintptr window = focusWindowHandle();
    // Set before the worker runs, so that a second start call is refused from here on;
    // finishBiometricRequest() clears it.
    setBiometricBusy(true);

    // The worker writes the outcome before its thread finishes and the handler reads it
    // afterwards, so it needs no lock. The worker's function captures copies and shared pointers
    // but not this object, and can therefore run on after the controller is gone.
    auto outcome = std::make_shared<WindowsHello::Result>();
    QThread* worker = QThread::create([verifier = m_verifier, limits = m_limits, reason, accountName, window, outcome] {
        *outcome = performSystemVerification(*verifier, limits, reason, accountName, window);
    });
    // Queued onto this thread; a controller destroyed meanwhile simply gets no call.
    connect(worker, &QThread::finished, this, [this, operation, accountName, outcome] {
        finishBiometricRequest(operation, accountName, outcome->ok, outcome->message);
    });
    // The thread object has no parent, so it deletes itself once finished, whether or not the
    // controller still exists.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void SecurityController::finishBiometricRequest(
    const QString& operation, const QString& accountName, bool success, const QString& message)
{
    qCInfo(lcBackend).noquote() << "System verification completed: operation=" << operation
                                << "success=" << (success ? "true" : "false") << "message=" << message;
    // The flag and the grant are updated before any signal below, so a slot that reacts by reading
    // them finds the new state. The operation decides which one: enabling does not stamp the
    // grant.
    if (operation == operationEnable && success)
        setAccountBiometricEnabled(accountName, true);
    if (operation == operationVerify && success && m_refundGrant)
        m_refundGrant->stamp(accountName);
    setErrorMessage(message);
    // Cleared before the finished signal, so a slot connected to it can start the next request at
    // once.
    setBiometricBusy(false);
    emit biometricRequestFinished(operation, success, message);
}

void SecurityController::disableBiometricForAccount(const QString& accountName)
{
    setAccountBiometricEnabled(accountName, false);
    setErrorMessage(QString());
}

void SecurityController::refreshAvailability()
{
    emit availabilityChanged();
}

void SecurityController::setAccountBiometricEnabled(const QString& accountName, bool enabled)
{
    // With an empty key nothing changes, neither the account's flag nor the general one.
    const QString key = biometricAccountKey(accountName);
    if (key.isEmpty())
        return;
    if (m_settings) {
        // A disabled account leaves no entry behind, since a missing key already reads as false.
        if (enabled)
            m_settings->setValue(key, true);
        else
            m_settings->remove(key);
        m_settings->setValue(enabledKey, enabled);
        m_settings->sync();
    }
    // The general flag follows the account changed last. It is also kept when there are no
    // settings, and then lasts as long as this object.
    if (enabled != m_biometricEnabled) {
        m_biometricEnabled = enabled;
        emit biometricEnabledChanged();
    }
}

void SecurityController::setErrorMessage(const QString& message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void SecurityController::setBiometricBusy(bool busy)
{
    if (busy == m_biometricBusy)
        return;
    m_biometricBusy = busy;
    emit biometricBusyChanged();
}
