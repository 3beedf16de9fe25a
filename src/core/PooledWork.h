#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <utility>

// The one thread that reads long answers (a month of orders) and frees them when they are replaced.
// glibc gives each thread a heap of its own and a freed block goes back to the heap it came from:
// read on whichever pool thread was free, each new list landed in another thread's heap than the
// one its predecessor had just freed, and was read into ~100 MB of fresh pages at about twice the
// time, the process growing with each load. The thread is kept for the same reason.
QThreadPool* longReadPool();

// A pool of one thread under the application, made on first use and again under a new application;
// its thread ends after `expiryMs` idle (-1: kept). Each caller keeps its own `pool`.
QThreadPool* singleThreadPool(QPointer<QThreadPool>& pool, const QString& name, int expiryMs);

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
