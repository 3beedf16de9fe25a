// libFuzzer program over the payment notice parser, the payload readers and the JSON primitives.
// Run: build-clang/bin/fuzz_order_notify -max_total_time=60 [corpus folder]
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTargets::fuzzTextInput(data, size, FuzzTargets::readNoticeText);
    return 0;
}
