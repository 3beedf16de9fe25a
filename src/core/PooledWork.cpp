#include "core/PooledWork.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>

QThreadPool* longReadPool()
{
    static QMutex mutex;
    static QPointer<QThreadPool> pool;
    const QMutexLocker locker(&mutex);
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setObjectName(QStringLiteral("longRead"));
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
    }
    return pool;
}
