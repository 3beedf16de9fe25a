/*
 * Turns one raw fuzzer input into two strings, hands each to the linked harness's fuzzCheck, and
 * prints the first non-empty answer to stderr before aborting.
 */
#include "FuzzHarness.h"

#include <cstdio>
#include <cstdlib>

namespace FuzzHarness {

void checkRawInput(const uint8_t* data, size_t size)
{
    const auto check = [](const QString& text) {
        const QString problem = fuzzCheck(text);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "broken promise: %s\n", qPrintable(problem));
            std::abort();
        }
    };
    check(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    // An odd last byte is dropped: 5 bytes give 2 code units.
    check(QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2)));
}

} // namespace FuzzHarness
