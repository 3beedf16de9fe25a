// libFuzzer program over the receipt print script parser.
// Run: build-clang/bin/fuzz_print_script -max_total_time=60 [corpus folder]
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTargets::fuzzTextInput(data, size, FuzzTargets::readPrintScript);
    return 0;
}
