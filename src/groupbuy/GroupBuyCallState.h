#pragma once

#include "GroupBuyRepository.h"

#include <QDeadlineTimer>
#include <QPointer>

#include <optional>

// One store-platform call across its asynchronous steps; every pending step holds a reference.
struct GroupBuyRepository::CallState {
    ApiRequest request;
    QString account;
    QString password;
    QPointer<QObject> context;
    bool hasContext = false;
    bool replayAllowed = false;
    Callback callback;
    ApiResult lastResult;
    int attempts = 0;
    bool authRetried = false;
    bool deviceRetried = false;
    qint64 sessionGeneration = 0;
    QDeadlineTimer deadline { QDeadlineTimer::Forever };
    ApiResult loginResult;
    // Its place among the running queries' deadlines, while it is there.
    std::optional<QueryDeadlines::iterator> deadlineEntry;

    bool isSessionCheck() const { return request.path.isEmpty(); }
};
