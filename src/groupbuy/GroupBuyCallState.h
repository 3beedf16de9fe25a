#pragma once

#include "GroupBuyRepository.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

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
    QPointer<QTimer> timeoutTimer;

    bool isSessionCheck() const { return request.path.isEmpty(); }
};
