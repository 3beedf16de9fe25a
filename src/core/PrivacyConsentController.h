#pragma once

#include <QObject>
#include <QString>

class QSettings;

// Whether the user accepted the usage and privacy agreement, kept in the
// organisation-scope settings so the consent dialog shows only until then.
class PrivacyConsentController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool licenseAccepted READ licenseAccepted WRITE setLicenseAccepted NOTIFY licenseAcceptedChanged)
    Q_PROPERTY(QString licenseText READ licenseText CONSTANT)
public:
    // The settings are not owned and may be null: consent then lives in memory only.
    explicit PrivacyConsentController(QSettings* settings, QObject* parent = nullptr);

    bool licenseAccepted() const { return m_licenseAccepted; }
    QString licenseText() const;

    Q_INVOKABLE void acceptLicense() { setLicenseAccepted(true); }
    Q_INVOKABLE void setLicenseAccepted(bool accepted);
    // The desktop build starts no outside SDKs.
    Q_INVOKABLE void ensureCompliantAndroidSdksStarted() { }

signals:
    void licenseAcceptedChanged();

private:
    QSettings* m_settings = nullptr;
    bool m_licenseAccepted = false;
};
