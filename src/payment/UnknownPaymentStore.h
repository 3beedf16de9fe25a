#pragma once

#include "settings/KeptRecordFile.h"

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
    QDateTime startedAt; // when its creation went out; a time the file can hold (years 1 to 9999 in UTC)

    bool isValid() const;
};

// The unknown payment of each account in one owner-only file of the station's data folder, so that
// neither a quit nor the end of a session loses it; read back into UnknownPayment values here.
// A file that is not wholly the store's (cut short, too large, an entry of the wrong shape, a folder
// or a link in its place) is never written over: it is set aside first, and the payments that could
// be read from it are written anew.
class UnknownPaymentStore {
public:
    // An empty path: "unknown-payments.json" in the application's data folder. The data files must
    // outlive the store; by default the system's. Its calls touch only the file, so any one thread may
    // make them.
    explicit UnknownPaymentStore(const QString& filePath = QString());
    UnknownPaymentStore(DataFiles& files, const QString& filePath = QString());

    // At start, before the first find: a damaged file goes aside at once, so that the cashier can be
    // told where it was kept. That path, empty when the file was sound or missing, or could not be moved.
    QString setAsideDamagedFile();
    // The account's kept payment (names compare as the login does: trimmed, in any case).
    std::optional<UnknownPayment> find(const QString& account) const;
    // Keeps the payment in place of its account's earlier one; false when it is unusable or the
    // file could not be written (a damaged file that cannot be set aside is not written either).
    bool save(const UnknownPayment& payment);
    // Forgets the account's payment; true when none is kept any more.
    bool remove(const QString& account);

private:
    struct Contents {
        QList<UnknownPayment> payments; // those that could be read
        bool damaged = false; // something else is there, or something more that could not be read
    };
    Contents read() const;
    bool writeAll(const QList<UnknownPayment>& payments);

    KeptRecordFile m_file;
};
