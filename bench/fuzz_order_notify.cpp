// libFuzzer program over the payment notice parser, the payload readers and the JSON primitives.
// Run: build-clang/bin/fuzz_order_notify -max_total_time=60 [corpus folder]
#include "FuzzTargets.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(const QString& text)
{
    const QString problem = FuzzTargets::readNoticeText(text);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "broken promise: %s\n", qPrintable(problem));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    check(QString::fromUtf8(bytes, qsizetype(size)));
    // The same bytes as UTF-16 code units reach lone surrogates that decoding UTF-8 never gives.
    check(QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2)));
    return 0;
}
