/*
 * Moves one payment attempt between its states; the result tells whether the call was accepted.
 * Once succeeded, an attempt can be left only through beginWaiting or reset.
 */
#include "PaymentAttempt.h"

namespace {

// The values of the payment controller's PaymentState that an attempt moves through.
constexpr int Idle = 0;
constexpr int WaitingForCustomer = 2;
constexpr int Succeeded = 4;
constexpr int Failed = 5;
constexpr int Cancelled = 6;

} // namespace

bool PaymentAttempt::beginWaiting(qint64 id)
{
    if (state == WaitingForCustomer && orderId == id)
        return false;
    state = WaitingForCustomer;
    orderId = id;
    return true;
}

bool PaymentAttempt::markSucceeded(qint64 id)
{
    // A second confirmation is refused even for another id, so the recorded order stays.
    if (state == Succeeded)
        return false;
    state = Succeeded;
    orderId = id;
    return true;
}

bool PaymentAttempt::markFailed()
{
    // A late failure must not undo a success, though a repeated failure is accepted again.
    if (state == Succeeded)
        return false;
    state = Failed;
    return true;
}

bool PaymentAttempt::markCancelled()
{
    if (state == Succeeded)
        return false;
    state = Cancelled;
    return true;
}

bool PaymentAttempt::reset()
{
    if (state == Idle && orderId == 0)
        return false;
    state = Idle;
    orderId = 0;
    return true;
}
