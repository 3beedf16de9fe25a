#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A counter-sale pay whose outcome is unknown, as the station keeps it: the body to send again
// under its key, without the customer's codes, and the amount quoted for it.
struct ZelRetailUnknownPay {
    QJsonObject body; // as kept: without "paymentCode", "memberCode", "rightsCode", "rightsPhone"
    qint64 amountCents = -1; // -1 when no quote was for its cart
    QDateTime startedAt;

    QString idempotencyKey() const;
    // A body the lookup can send: a key, a store and items.
    bool isValid() const;
};

// The one unknown counter-sale pay in an owner-only file of the station's data folder, so that a
// quit, a crash or a restart does not lose it.
class ZelRetailUnknownPayStore {
public:
    // An empty path: "zel-retail-unknown-pay.json" in the application's data folder.
    explicit ZelRetailUnknownPayStore(const QString& filePath = QString());

    QString filePath() const { return m_filePath; }
    std::optional<ZelRetailUnknownPay> load() const;
    // Keeps the pay in place of any earlier one; the customer's codes are left out whatever the body
    // holds, so a resend after a restart can charge nobody anew.
    bool save(const ZelRetailUnknownPay& pay);
    // True when nothing is kept any more.
    bool remove();

private:
    QString m_filePath;
};
