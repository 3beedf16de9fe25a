/*
 * Redirects the per-user folders by pointing environment variables into a temporary directory. The
 * constructor saves the old values before replacing them, and makeHome() adds HOME to the same
 * saved set. The destructor body puts them back before m_dir is destroyed.
 */
#include "TestFolders.h"

#include <QDir>
#include <QFile>

namespace {
// Paired by index with folders[] in the constructor, so both must keep the same order and length.
const QByteArray variables[] = { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" };
}

TestFolders::TestFolders()
{
    const QString folders[] = { configHome(), dataHome(), cacheHome(), runtimeDir() };
    for (int i = 0; i < 4; ++i) {
        m_saved.insert(variables[i], qgetenv(variables[i].constData()));
        QDir().mkpath(folders[i]);
        qputenv(variables[i].constData(), QFile::encodeName(folders[i]));
    }
    // Qt insists on a private runtime folder.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TestFolders::~TestFolders()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        // A variable that was unset or empty before ends up unset.
        if (it.value().isEmpty())
            qunsetenv(it.key().constData());
        else
            qputenv(it.key().constData(), it.value());
    }
}

bool TestFolders::makeDownloadFolder() const
{
    QFile dirs(configHome() + QStringLiteral("/user-dirs.dirs"));
    // WriteOnly truncates the file, dropping a documents line that makeHome() had appended.
    if (!dirs.open(QIODevice::WriteOnly))
        return false;
    dirs.write(QStringLiteral("XDG_DOWNLOAD_DIR=\"%1\"\n").arg(downloads()).toUtf8());
    dirs.close();
    return QDir().mkpath(downloads());
}

bool TestFolders::makeHome()
{
    if (!QDir().mkpath(documents()))
        return false;
    QFile dirs(configHome() + QStringLiteral("/user-dirs.dirs"));
    if (!dirs.open(QIODevice::Append))
        return false;
    dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(documents()).toUtf8());
    dirs.close();
    // On a second call HOME already points into the temporary directory, so the first saved value
    // is kept.
    if (!m_saved.contains("HOME"))
        m_saved.insert("HOME", qgetenv("HOME"));
    qputenv("HOME", QFile::encodeName(home()));
    return true;
}
