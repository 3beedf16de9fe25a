#pragma once

#include "FakeBackend.h"
#include "FileFixtures.h"
#include "TestFolders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSettings>
#include <QString>

#include <memory>

// The peer of the download tests (updates, voice packages): a fake backend serving the manifest
// and the downloads, temporary folders, and the organisation settings pointing at the manifest.
class ManifestPeer {
public:
    static inline const QString manifestPath = QStringLiteral("/update-manifest.json");

    ManifestPeer()
    {
        m_started = backend.start();
        settings->setValue(QStringLiteral("updates/manifestUrl"), url(manifestPath));
    }
    ~ManifestPeer() { qunsetenv("NORVALY_UPDATE_MANIFEST_URL"); }

    bool isValid() const { return folders.isValid() && m_started; }
    QString url(const QString& path) const { return backend.baseUrl().toString() + path; }

    // The station's name and version, which the manifest entries are compared with; no address
    // from the environment.
    static void useStationIdentity()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Norvaly"));
        QCoreApplication::setApplicationName(QStringLiteral("NorvalyTillmoroPro"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.5.4"));
        qunsetenv("NORVALY_UPDATE_MANIFEST_URL");
    }

    TestFolders folders;
    FakeBackend backend;
    std::unique_ptr<QSettings> settings
        = std::make_unique<QSettings>(folders.root() + QStringLiteral("/organisation.ini"), QSettings::IniFormat);

private:
    bool m_started = false;
};

// An installer's bytes: the executable mark, then fill.
inline QByteArray installerBytes(int size, char fill = 'x')
{
    QByteArray bytes(size, fill);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    return bytes;
}

inline QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
