#pragma once

#include <QString>

struct ApiResult;

// What one answer to a counter-sale pay says of the payment under its idempotency key: the
// platform's word on that key's order, its plain refusal (ApiResult::writeOutcome), or nothing.
struct ZelRetailPayAnswer {
    enum class Outcome {
        NotSent, // the request never went out: nothing was charged by it
        Unknown, // the customer may or may not have been charged
        Paid,
        Awaiting, // the key's order exists and is not settled yet
        Closed, // the key's order failed or was closed
        Refused, // the platform refused the request before acting on it
    };
    Outcome outcome = Outcome::Unknown;
    QString orderId; // the order the answer names, when it names one

    // The platform's word on the key's order itself, as only an answer that read the key gives.
    bool namesOrder() const
    {
        return outcome == Outcome::Paid || outcome == Outcome::Awaiting || outcome == Outcome::Closed;
    }
};

ZelRetailPayAnswer readZelRetailPayAnswer(const ApiResult& result);
