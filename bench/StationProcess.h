#pragma once

#include "settings/SettingsDefaults.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"
#include "settings/TokenStore.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <functional>

// The real station program as a bench runs it: a private home, what the station has saved there
// before it starts, and the CPU its process spends.
namespace bench {

// A home, XDG folders and a temporary folder of its own under root, so runs never meet the
// single-instance guard of another run (or of a station the user has open), offscreen.
inline QProcessEnvironment privateEnvironment(const QString& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList folders { QStringLiteral("home"), QStringLiteral("config"), QStringLiteral("data"),
        QStringLiteral("cache"), QStringLiteral("runtime"), QStringLiteral("tmp") };
    for (const QString& folder : folders)
        QDir(root).mkpath(folder);
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The station's own settings file under root (its QSettings file), the bench's process pointed at
// root's folders first: the session's protection key and the settings file lie where the station
// will look for them. Needs the station's organisation and application names set.
class StationHome {
public:
    explicit StationHome(const QString& root)
        : m_root(root)
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        QDir().mkpath(root + QStringLiteral("/config/Norvaly"));
    }

    QString settingsPath() const { return m_root + QStringLiteral("/config/Norvaly/NorvalyTillmoroPro.conf"); }

    // A station that has started before: the consent was given.
    void giveConsent() const
    {
        QSettings settings(settingsPath(), QSettings::NativeFormat);
        settings.setValue(QStringLiteral("privacy/licenseAccepted"), true);
    }

    // The login kept: a session saved where and as the station keeps it.
    bool keepLogin(const QString& accessToken, const QString& refreshToken, const QString& account) const
    {
        QSettings settings(settingsPath(), QSettings::NativeFormat);
        {
            TokenStore tokens(&settings);
            tokens.setTokens(accessToken, refreshToken, account);
        }
        settings.sync();
        return settings.status() == QSettings::NoError;
    }

    // The settings file as the settings sheet saves it, from the defaults changed by edit. The
    // defaults take the addresses from the bench's environment, as the station's do from its own:
    // a saved address wins over the environment.
    bool saveSettings(const std::function<void(SettingsValues&)>& edit) const
    {
        QSettings settings(settingsPath(), QSettings::NativeFormat);
        const SettingsStore store(&settings, QString());
        SettingsValues values = defaultSettings().values();
        edit(values);
        return store.save(normalizeSettings(values));
    }

private:
    QString m_root;
};

// CPU seconds (user and system) of every live thread of a process, from the scheduler's
// nanosecond counts: the tick counts of /proc/<pid>/stat are too coarse for a quiet second.
inline double processCpuSeconds(qint64 pid)
{
    double seconds = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            seconds += schedstat.readAll().split(' ').constFirst().toDouble() / 1e9;
    }
    return seconds;
}

} // namespace bench
