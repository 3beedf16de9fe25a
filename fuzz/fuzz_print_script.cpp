// Fuzz program over the receipt print script parser.
// libFuzzer: build-fuzz/bin/fuzz_print_script -max_total_time=60 fuzz/corpus/print_script
#include "FuzzHarness.h"
#include "FuzzTargets.h"

// The shared script reader does the checking; its answer is passed on as it is, empty when every
// promise held.
QString fuzzCheck(const QString& text)
{
    return FuzzTargets::readPrintScript(text);
}

const FuzzInputs::Vocabulary& fuzzVocabulary()
{
    // Arguments carry their leading space, so joining "__paper" and " 58" gives a complete
    // directive. The line breaks are separate pieces to split scripts at odd places. The last list
    // is empty because a script has no JSON member names.
    static const FuzzInputs::Vocabulary vocabulary {
        { QStringLiteral("__paper 58\n__title 收款凭证\n金额：12.50\n__sleep 2\n__center 谢谢惠顾"),
            QStringLiteral("__paper 80\n__logo /tmp/logo.png\n__order_qr 123\n__barcode 6901234567892"),
            QStringLiteral("第一联\n__sleep 99\n\n__paper 57\n第二联") },
        { QStringLiteral("__paper"), QStringLiteral("__logo"), QStringLiteral("__title"), QStringLiteral("__center"),
            QStringLiteral("__photo"), QStringLiteral("__order_qr"), QStringLiteral("__barcode"),
            QStringLiteral("__sleep"), QStringLiteral(" 58"), QStringLiteral(" 80"), QStringLiteral(" -1"),
            QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\f") },
        {},
    };
    return vocabulary;
}

CASHIER_FUZZ_ENTRY
