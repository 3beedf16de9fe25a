#pragma once

#include "FuzzInputs.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// One fuzz program over one reader of outside text. Its file defines the three functions below;
// the same file is linked with libFuzzer (bin/fuzz_<name>, a clang build) and with SeededMain.cpp
// (fuzz_<name>_seeded, every build, run by CTest), so a harness that stops compiling fails the build.

// The reader's promises over one input: the first one broken, empty when all held.
QString fuzzCheck(const QString& text);
// What the seeded run builds its inputs from.
const FuzzInputs::Vocabulary& fuzzVocabulary();

namespace FuzzHarness {

// libFuzzer's entry: the raw input as UTF-8 text and as UTF-16 code units (which reach lone
// surrogates that decoding UTF-8 never gives); a broken promise aborts for the fuzzer.
void checkRawInput(const uint8_t* data, size_t size);

} // namespace FuzzHarness

// Defines the libFuzzer entry of a harness file.
#define CASHIER_FUZZ_ENTRY                                                                                             \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                                            \
    {                                                                                                                  \
        FuzzHarness::checkRawInput(data, size);                                                                        \
        return 0;                                                                                                      \
    }
