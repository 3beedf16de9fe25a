#pragma once

#include <QHash>
#include <QString>
#include <QTemporaryDir>

// Points every per-user folder the station uses (config, data, cache, runtime)
// into one temporary directory for the lifetime of the object, so tests never
// touch the real user's files and can run in parallel.
class TestFolders {
public:
    TestFolders();
    ~TestFolders();
    TestFolders(const TestFolders&) = delete;
    TestFolders& operator=(const TestFolders&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString configHome() const { return root() + QStringLiteral("/config"); }
    QString dataHome() const { return root() + QStringLiteral("/data"); }
    QString cacheHome() const { return root() + QStringLiteral("/cache"); }
    QString runtimeDir() const { return root() + QStringLiteral("/runtime"); }
    QString downloads() const { return root() + QStringLiteral("/Downloads"); }
    QString home() const { return root() + QStringLiteral("/home"); }
    QString documents() const { return home() + QStringLiteral("/Documents"); }

    // Declares downloads() as the user's download folder, the way the desktop does.
    bool makeDownloadFolder() const;
    // Points HOME into the temporary directory too and declares documents() as the user's
    // documents folder, for code that looks at the home or documents folders (settings backups).
    // Call after makeDownloadFolder(), whose declaration it keeps.
    bool makeHome();

private:
    QTemporaryDir m_dir;
    QHash<QByteArray, QByteArray> m_saved;
};
