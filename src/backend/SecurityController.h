#pragma once

#include "WindowsHello.h"

#include <QObject>
#include <QString>

#include <memory>

class QSettings;
class RefundGrant;
class UserVerifier;

// Lets a cashier confirm protected actions with the system's own user verification instead of the
// login password; switched on per login account on this computer and remembered under a hash of it.
class SecurityController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool biometricEnabled READ biometricEnabled WRITE setBiometricEnabled NOTIFY biometricEnabledChanged)
    Q_PROPERTY(bool biometricAvailable READ biometricAvailable NOTIFY availabilityChanged)
    Q_PROPERTY(bool biometricBusy READ biometricBusy NOTIFY biometricBusyChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    // The settings are not owned and may be null; the platform's verifier is used.
    explicit SecurityController(QSettings* settings, QObject* parent = nullptr);
    SecurityController(QSettings* settings, std::shared_ptr<UserVerifier> verifier, QObject* parent = nullptr);
    ~SecurityController() override;

    bool biometricEnabled() const { return m_biometricEnabled; }
    void setBiometricEnabled(bool enabled);
    // Asks the system at every read; may block for the availability time limit.
    bool biometricAvailable() const;
    bool biometricBusy() const { return m_biometricBusy; }
    QString errorMessage() const { return m_errorMessage; }

    Q_INVOKABLE bool biometricEnabledForAccount(const QString& accountName = QString()) const;
    Q_INVOKABLE bool verifyBiometric(const QString& reason, const QString& accountName = QString());
    Q_INVOKABLE bool enableBiometricWithVerification(const QString& accountName = QString());
    Q_INVOKABLE bool startBiometricVerification(const QString& reason, const QString& accountName = QString());
    Q_INVOKABLE bool startEnableBiometricWithVerification(const QString& accountName = QString());
    Q_INVOKABLE void disableBiometricForAccount(const QString& accountName = QString());
    Q_INVOKABLE void refreshAvailability();

    // Stamped by a successful verification; not owned, may be null.
    void setRefundGrant(RefundGrant* grant) { m_refundGrant = grant; }

    WindowsHello::Limits verificationLimits() const { return m_limits; }
    void setVerificationLimits(const WindowsHello::Limits& limits) { m_limits = limits; }

    static QString normaliseAccountName(const QString& accountName);
    // The settings key of an account's flag; empty for an account that normalises to empty.
    static QString biometricAccountKey(const QString& accountName);
    static QString enableReason();

signals:
    void biometricEnabledChanged();
    void availabilityChanged();
    void biometricBusyChanged();
    void errorMessageChanged();
    void biometricRequestFinished(const QString& operation, bool success, const QString& message);

private:
    static WindowsHello::Result performSystemVerification(UserVerifier& verifier, const WindowsHello::Limits& limits,
        const QString& reason, const QString& accountName, quintptr windowHandle);
    static quintptr focusWindowHandle();

    void setAccountBiometricEnabled(const QString& accountName, bool enabled);
    void startWorker(const QString& operation, const QString& reason, const QString& accountName);
    void finishBiometricRequest(
        const QString& operation, const QString& accountName, bool success, const QString& message);
    void setErrorMessage(const QString& message);
    void setBiometricBusy(bool busy);

    QSettings* m_settings = nullptr;
    RefundGrant* m_refundGrant = nullptr;
    // Shared with running workers, which may outlive the controller.
    std::shared_ptr<UserVerifier> m_verifier;
    WindowsHello::Limits m_limits;
    bool m_biometricEnabled = false;
    bool m_biometricBusy = false;
    QString m_errorMessage;
};
