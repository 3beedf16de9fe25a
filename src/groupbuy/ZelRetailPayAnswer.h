#pragma once

#include <QString>

struct ApiResult;

// What one answer to a counter-sale pay says of the payment under its idempotency key. Only the
// platform's word on that key's order, or a refusal that by its nature charged nothing, is known;
// a lost answer, a gateway page, or a busy, rate-limit or in-progress answer says nothing of it.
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

    bool isKnown() const { return outcome != Outcome::NotSent && outcome != Outcome::Unknown; }
};

ZelRetailPayAnswer readZelRetailPayAnswer(const ApiResult& result);
