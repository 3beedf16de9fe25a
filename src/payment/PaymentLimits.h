#pragma once

// The amounts one payment may collect: the backend creates no payment order outside them.
namespace PaymentLimits {

inline constexpr int minAmountCents = 1;
inline constexpr int maxAmountCents = 100000000; // 1,000,000.00 yuan

} // namespace PaymentLimits
