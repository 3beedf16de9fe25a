#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

#include <optional>

class DataFiles;

// The file of one of the station's kept-record stores: one JSON object with its layout's version,
// owner-only in the data folder, so that what it keeps outlives a quit, a crash and a restart. A file
// that is not wholly the store's is never written over: it is set aside first, and the store writes
// anew what it could still read.
class KeptRecordFile {
public:
    // An empty path: fileName in the application's data folder. The store's name ("Unknown payment
    // store") and category say its log lines. The data files must outlive this.
    KeptRecordFile(DataFiles& files, const QString& filePath, const QString& fileName, const QLoggingCategory& category,
        const QString& storeName);

    QString filePath() const { return m_filePath; }
    DataFiles& files() const { return m_files; }

    struct Read {
        std::optional<QJsonObject> root; // the file's object, of the store's version; none when missing
        bool damaged = false; // something else is there: not the store's JSON, or another layout
    };
    // A damaged file is said in the log as it is found.
    Read read() const;
    // Says that the file is damaged for the store's own reason, and what of it could still be read.
    void noteDamage(const char* reason, const QString& readable) const;
    // True when nothing at all is in the file's place.
    bool missing() const;
    // Moves a damaged file out of the way (keptPath: where to); false while it stays in the way.
    bool setAside(QString* keptPath = nullptr);
    // Replaces the file whole with the object and the store's version.
    bool write(QJsonObject root);
    // The start's step: a damaged file goes aside at once, and what could still be read of it
    // (rewritten, when given) is written anew. Where the file was kept; empty when it was sound,
    // missing or could not be moved.
    QString setAsideDamaged(bool damaged, const std::optional<QJsonObject>& rewritten);

    // A moment as every store keeps it: UTC with milliseconds.
    static QString timeText(const QDateTime& time);
    // A kept moment read back; nothing for what no store writes, or a time outside the years the
    // text can spell (1 to 9999 in UTC), which would be written back empty.
    static std::optional<QDateTime> readTime(const QJsonValue& value);
    static bool isKeepableTime(const QDateTime& time);
    // An amount of one payment, as a JSON number of whole cents; nothing for any other value.
    static std::optional<qint64> readPaymentCents(const QJsonValue& value);

private:
    DataFiles& m_files;
    QString m_filePath;
    const QLoggingCategory& m_category;
    QString m_storeName;
};
