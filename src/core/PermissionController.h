#pragma once

#include <QObject>
#include <QString>

// Answers the UI's permission questions. The UI is shared with mobile builds;
// on the desktop only the camera is real and counts as granted (Qt 6.4 has no
// permission API), every other operation answers that it is not available.
class PermissionController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool cameraPermissionGranted READ cameraPermissionGranted NOTIFY cameraPermissionChanged)
    Q_PROPERTY(
        bool notificationPermissionGranted READ notificationPermissionGranted NOTIFY notificationPermissionChanged)
    Q_PROPERTY(bool overlayPermissionGranted READ overlayPermissionGranted NOTIFY overlayPermissionChanged)
public:
    explicit PermissionController(QObject* parent = nullptr);

    bool cameraPermissionGranted() const { return true; }
    bool notificationPermissionGranted() const { return false; }
    bool overlayPermissionGranted() const { return false; }

    Q_INVOKABLE bool requestCameraPermission();
    Q_INVOKABLE bool openCameraPermissionSettings() { return false; }
    Q_INVOKABLE bool requestNotificationPermission() { return false; }
    Q_INVOKABLE bool openNotificationSettings() { return false; }
    Q_INVOKABLE bool openOverlayPermissionSettings() { return false; }
    Q_INVOKABLE bool openBatteryOptimizationSettings() { return false; }
    Q_INVOKABLE bool openAutostartSettings() { return false; }
    Q_INVOKABLE bool openAppDetailsSettings() { return false; }
    Q_INVOKABLE bool showTestNotification() { return false; }
    Q_INVOKABLE bool openTextToSpeechSettings() { return false; }
    Q_INVOKABLE bool moveTaskToBack() { return false; }
    Q_INVOKABLE bool shareFile(const QString&) { return false; }
    Q_INVOKABLE bool openFileLocation(const QString&) { return false; }
    Q_INVOKABLE bool setSystemTtsVoiceName(const QString&) { return false; }
    Q_INVOKABLE bool setAndroidKeepScreenOn(bool) { return false; }
    Q_INVOKABLE QString availableSystemTtsVoicesJson() const { return QStringLiteral("[]"); }
    Q_INVOKABLE QString takeAndroidLaunchAction() { return {}; }
    // A system notification of a payment; the desktop shows none.
    Q_INVOKABLE bool showPaymentNotification(const QString&, const QString&) { return false; }

signals:
    void cameraPermissionChanged();
    void cameraPermissionGrantedNow();
    void cameraPermissionDenied();
    void notificationPermissionChanged();
    void overlayPermissionChanged();
};
