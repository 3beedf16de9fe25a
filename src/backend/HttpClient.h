#pragma once

#include "ApiRequest.h"
#include "ApiResult.h"

#include <QObject>
#include <QtGlobal>
#include <functional>

// The one way every backend call is made, plain or with the session's credentials.
class HttpClient {
public:
    using Callback = std::function<void(ApiResult)>;

    virtual ~HttpClient() = default;

    // Grows with every new login or logout; callers drop answers that belong to an older session.
    virtual quint64 sessionGeneration() const = 0;

    // Blocks the caller in a nested event loop until the answer, the timeout or a refusal.
    virtual ApiResult send(const ApiRequest& request) = 0;

    // Returns at once; the callback runs once on the GUI thread unless the context died meanwhile
    // or the client was destroyed. A request refused before sending calls back before returning.
    virtual void sendAsync(const ApiRequest& request, QObject* context, Callback callback) = 0;

    // True while a blocking send waits for its answer: another blocking send would be refused now.
    virtual bool isBlockingSendInFlight() const { return false; }
    // Runs the callback on the GUI thread once no blocking send is in flight (at the next turn of
    // the event loop when none is), unless the context died meanwhile.
    virtual void whenBlockingSendEnds(QObject* context, std::function<void()> callback)
    {
        QMetaObject::invokeMethod(context, std::move(callback), Qt::QueuedConnection);
    }
};
