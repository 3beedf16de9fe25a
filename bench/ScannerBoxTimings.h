#pragma once

#include "payment/SerialScannerService.h"

namespace bench {

// The station polls the port every 50 ms and, releasing the box when a code has arrived, waits
// 100 ms for it to settle before the page goes on; both belong to the box protocol of the scanner
// service, not to the page, and are shortened so the figures show the page.
inline SerialScannerService::Timings quickBoxTimings()
{
    SerialScannerService::Timings timings;
    timings.pollIntervalMs = 2;
    timings.retriggerIntervalMs = 600000;
    timings.verifyTimeoutMs = 400;
    timings.verifyStepMs = 2;
    timings.commandModeSettleMs = 5;
    timings.releaseSettleMs = 0;
    return timings;
}

} // namespace bench
