#include "core/PooledWork.h"

#include <QCoreApplication>
#include <QMutex>

QThreadPool* singleThreadPool(QPointer<QThreadPool>& pool, const QString& name, int expiryMs)
{
    static QMutex mutex;
    const QMutexLocker locker(&mutex);
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setObjectName(name);
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(expiryMs);
    }
    return pool;
}

QThreadPool* longReadPool()
{
    static QPointer<QThreadPool> pool;
    return singleThreadPool(pool, QStringLiteral("longRead"), -1);
}
