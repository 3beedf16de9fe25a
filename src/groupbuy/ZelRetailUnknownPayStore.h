#pragma once

#include "settings/KeptRecordFile.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A counter-sale pay whose outcome is unknown, as the station keeps it: the body to send again
// under its key, without the customer's codes, and the amount quoted for it.
struct ZelRetailUnknownPay {
    QJsonObject body; // as kept: without "paymentCode", "memberCode", "rightsCode", "rightsPhone"
    qint64 amountCents = -1; // -1 when no quote was for its cart
    QDateTime startedAt; // a time the file can hold (years 1 to 9999 in UTC)

    QString idempotencyKey() const;
    // A body the lookup can send (a key, a store and items), started at a time the file can hold.
    bool isValid() const;
};

// The one unknown counter-sale pay in an owner-only file of the station's data folder, so that a
// quit, a crash or a restart does not lose it. A file that is not wholly the store's (unreadable, cut
// short, too large, a pay that cannot be looked up, a link or a folder in its place) is never written
// over: it is set aside first, and a pay that could still be read from it is written anew.
class ZelRetailUnknownPayStore {
public:
    // An empty path: "zel-retail-unknown-pay.json" in the application's data folder. The data files
    // must outlive the store; by default the system's.
    explicit ZelRetailUnknownPayStore(const QString& filePath = QString());
    ZelRetailUnknownPayStore(DataFiles& files, const QString& filePath = QString());

    QString filePath() const { return m_file.filePath(); }
    // At start, before the first load: a damaged file goes aside at once, so that the cashier can be
    // told where it was kept. That path, empty when the file was sound or missing, or could not be moved.
    QString setAsideDamagedFile();
    std::optional<ZelRetailUnknownPay> load() const;
    // Keeps the pay in place of any earlier one; the customer's codes are left out whatever the body
    // holds, so a resend after a restart can charge nobody anew. False when the pay is unusable or
    // the file could not be written (a damaged file that cannot be set aside is not written either).
    bool save(const ZelRetailUnknownPay& pay);
    // True when nothing is kept any more.
    bool remove();

private:
    struct Contents {
        std::optional<ZelRetailUnknownPay> pay; // a pay the lookup can send
        bool damaged = false; // something else is there, or something more that could not be read
    };
    Contents read() const;
    bool write(const std::optional<ZelRetailUnknownPay>& pay);

    KeptRecordFile m_file;
};
