// Fuzz program over the WeChat coupon rule list a settings file or the settings sheet hands over.
// libFuzzer: build-fuzz/bin/fuzz_coupon_rules -max_total_time=60 fuzz/corpus/coupon_rules
#include "FuzzHarness.h"
#include "settings/WechatCouponRules.h"

#include <QJsonDocument>

// Holds the validator to three promises: a refusal gives a reason, an accepted list has a stable
// canonical form, and the matcher returns nothing but rules of that list.
QString fuzzCheck(const QString& text)
{
    QJsonArray canonical;
    QString message;
    if (!validateWechatCoupons(text, &canonical, &message)) {
        if (message.trimmed().isEmpty())
            return QStringLiteral("a refused list without a reason");
        return {};
    }
    // The canonical form is a list the reader takes again, unchanged.
    const QString again = QString::fromUtf8(QJsonDocument(canonical).toJson(QJsonDocument::Compact));
    // A fresh array, so that the comparison below sees what the second reading wrote and nothing
    // left from the first.
    QJsonArray second;
    if (!validateWechatCoupons(again, &second, &message))
        return QStringLiteral("its own canonical form refused: %1").arg(message);
    // The arrays are compared whole, so a changed value, a lost rule or a different order of rules
    // each counts as a change.
    if (second != canonical)
        return QStringLiteral("the canonical form changes when read again");
    // A fixed moment keeps failures repeatable. Noon on this day lies inside the December activity
    // period and the 09:00 to 21:30 hours of the second vocabulary entry.
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0));
    // From nothing paid up to the largest 32-bit signed value, each tried with the manual flag off
    // and on: eight calls for one list.
    for (const qint64 cents : { qint64(0), qint64(1), qint64(1000), qint64(2147483647) }) {
        for (const bool manual : { false, true }) {
            for (const QJsonValue& rule : matchingWechatCoupons(canonical, cents, manual, now)) {
                // Membership is by value, so a rule returned with one member altered would be
                // reported.
                if (!canonical.contains(rule))
                    return QStringLiteral("a match that is no rule of the list");
            }
        }
    }
    return {};
}

// The loose values include a day that does not exist (30 February), an hour of 25 and numbers out
// of range. One whole list puts an empty object beside a filled rule, so one bad element can be
// tried among others.
const FuzzInputs::Vocabulary& fuzzVocabulary()
{
    static const FuzzInputs::Vocabulary vocabulary {
        { QStringLiteral(R"([{"name":"会员","tag":"VIP","thresholdCents":1000,"mode":"manual"}])"),
            QStringLiteral(R"([{"name":"满减","tag":"A","thresholdCents":500,"mode":"atLeast","scheduleType":"weekly",)"
                           R"("days":[1,7],"startTime":"09:00","endTime":"21:30","activityPeriodEnabled":true,)"
                           R"("activityStartAt":"2026-12-01 00:00","activityEndAt":"2026-12-31 23:59"}])"),
            QStringLiteral(R"([{"name":"x","tag":"B","thresholdCents":1,"mode":"exact","endTime":"24:00"},{}])") },
        { QStringLiteral("manual"), QStringLiteral("exact"), QStringLiteral("atLeast"), QStringLiteral("daily"),
            QStringLiteral("weekly"), QStringLiteral("2026-02-30 10:00"), QStringLiteral("23:59"),
            QStringLiteral("25:00"), QStringLiteral("-1"), QStringLiteral("1e30"), QStringLiteral("VIP") },
        { QStringLiteral("activityEndAt"), QStringLiteral("activityPeriodEnabled"), QStringLiteral("activityStartAt"),
            QStringLiteral("days"), QStringLiteral("endTime"), QStringLiteral("mode"), QStringLiteral("name"),
            QStringLiteral("scheduleType"), QStringLiteral("startTime"), QStringLiteral("tag"),
            QStringLiteral("thresholdCents") },
    };
    return vocabulary;
}

CASHIER_FUZZ_ENTRY
