/*
 * Lets one process per user hold a named lock file, and builds endpoint names in the same per-user
 * folder. create() first drops what this object held, then tries the lock once without waiting. It
 * returns true both when the lock is taken and when another process has it, so callers must ask
 * alreadyExists() to tell the two apart.
 */
#include "LinuxSingleInstanceLock.h"

#include "PlatformLogging.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString userRuntimeDirectory()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir;
}

// Keeps what follows the last backslash and replaces slashes, so that the result is one file name
// and not a path: "Local\a/b" becomes "a_b.lock".
QString lockFileName(QString name)
{
    const int slash = name.lastIndexOf(QLatin1Char('\\'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name + QStringLiteral(".lock");
}

} // namespace

QString userLocalEndpointName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return name;
    // A bare name would land in /tmp, shared by every user; the runtime folder is the user's own (0700).
    return QDir(userRuntimeDirectory()).filePath(name);
}

LinuxSingleInstanceLock::LinuxSingleInstanceLock(const QString& mutexName, const QString& directory)
    : m_path(QDir(directory.isEmpty() ? userRuntimeDirectory() : directory).filePath(lockFileName(mutexName)))
{
}

LinuxSingleInstanceLock::~LinuxSingleInstanceLock()
{
    release();
}

bool LinuxSingleInstanceLock::create(QString* error)
{
    release();
    auto lock = std::make_unique<QLockFile>(m_path);
    // Never steal a lock for its age: only a dead owner makes it stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        m_alreadyExists = false;
        return true;
    }
    // Another owner is an answer, not a failure: m_lock stays empty, and release() later only
    // resets the flag.
    if (lock->error() == QLockFile::LockFailedError) {
        m_alreadyExists = true;
        return true;
    }
    if (error)
        *error = QStringLiteral("CreateMutex failed: %1").arg(int(lock->error()));
    qCWarning(lcPlatform) << "single-instance lock failed path=" << m_path << "error=" << int(lock->error());
    return false;
}

void LinuxSingleInstanceLock::release()
{
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
    m_alreadyExists = false;
}
