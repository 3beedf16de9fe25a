// Fuzz program over the payment notice parser, the payload readers and the JSON primitives.
// libFuzzer: build-fuzz/bin/fuzz_order_notify -max_total_time=60 fuzz/corpus/order_notify
#include "FuzzHarness.h"
#include "FuzzTargets.h"

QString fuzzCheck(const QString& text)
{
    return FuzzTargets::readNoticeText(text);
}

const FuzzInputs::Vocabulary& fuzzVocabulary()
{
    return FuzzTargets::noticeVocabulary();
}

CASHIER_FUZZ_ENTRY
