#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <utility>

// Runs `work` on a pool thread and hands its value to `then` on the context's thread, in one move,
// unless the context died first: a long read that would hold the GUI thread. `work` must touch
// nothing but what it holds.
template <typename T, typename Work, typename Then>
void runPooled(QThreadPool* pool, QObject* context, Work work, Then then)
{
    auto promise = std::make_shared<QPromise<T>>();
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then]() {
        watcher->deleteLater();
        then(watcher->future().takeResult());
    });
    watcher->setFuture(promise->future());
    promise->start();
    pool->start([promise, work]() mutable {
        promise->addResult(work());
        promise->finish();
    });
}
