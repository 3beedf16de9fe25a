#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A code or POS payment whose creation answer was lost: the customer may have been charged. What the
// station keeps of it until a notice, the order list or the cashier settles it.
struct UnknownPayment {
    QString account; // the merchant account it was taken under
    qint64 terminalId = 0;
    int amountCents = 0;
    QString method; // the wallet its code shows ("微信" ...) or "拉卡拉POS"; empty when the code shows none
    QDateTime startedAt; // when its creation went out

    bool isValid() const;
};

// The unknown payment of each account in one owner-only file of the station's data folder, so that
// neither a quit nor the end of a session loses it; read back into UnknownPayment values here.
class UnknownPaymentStore {
public:
    // An empty path: "unknown-payments.json" in the application's data folder.
    explicit UnknownPaymentStore(const QString& filePath = QString());

    QString filePath() const { return m_filePath; }
    // The account's kept payment (names compare as the login does: trimmed, in any case).
    std::optional<UnknownPayment> find(const QString& account) const;
    // Keeps the payment in place of its account's earlier one; false when it is unusable or the
    // file could not be written.
    bool save(const UnknownPayment& payment);
    // Forgets the account's payment; true when none is kept any more.
    bool remove(const QString& account);

private:
    QList<UnknownPayment> readAll() const;
    bool writeAll(const QList<UnknownPayment>& payments);

    QString m_filePath;
};
