#pragma once

#include <QtGlobal>

// The payment the cashier screen is following, with guarded transitions so a
// payment is reported successful once however many notices and polls confirm it.
// `state` holds a PaymentController::PaymentState value.
struct PaymentAttempt {
    int state = 0;
    qint64 orderId = 0;

    bool beginWaiting(qint64 id);
    bool markSucceeded(qint64 id);
    bool markFailed();
    bool markCancelled();
    bool reset();
};
