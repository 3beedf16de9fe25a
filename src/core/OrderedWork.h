#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <utility>

// Runs jobs one after another, in the order they were given, on a thread of their own: writes to
// one file that must keep their order and must not hold the GUI thread. Its end waits for every job
// given, so that none is lost at a quit. Given jobs from one thread only.
class OrderedWork {
public:
    OrderedWork() { m_pool.setMaxThreadCount(1); }
    ~OrderedWork() { m_pool.waitForDone(); }

    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    // `work` must touch nothing but what it holds, and what outlives this.
    template <typename T, typename Work> QFuture<T> run(Work work)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        m_last = QFuture<void>(future);
        m_pool.start([promise, work = std::move(work)]() mutable {
            promise->addResult(work());
            promise->finish();
        });
        return future;
    }

    // No job is waiting or running.
    bool idle() const { return m_last.isFinished(); }
    // Runs the callback on the context's thread once no job is left: at once when none is.
    void whenIdle(QObject* context, std::function<void()> callback)
    {
        if (idle()) {
            callback();
            return;
        }
        // A job given meanwhile is waited for too.
        m_last.then(context,
            [this, context, callback = std::move(callback)]() mutable { whenIdle(context, std::move(callback)); });
    }

private:
    QThreadPool m_pool;
    QFuture<void> m_last;
};
