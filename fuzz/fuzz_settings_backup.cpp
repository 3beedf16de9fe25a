// Fuzz program over a settings backup from elsewhere, restored through the station's own store:
// whatever the file holds, only the station's own settings are written and the push channel, the
// push address and the push secret stay this machine's.
// libFuzzer: build-fuzz/bin/fuzz_settings_backup -max_total_time=60 fuzz/corpus/settings_backup
#include "FuzzHarness.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// A station's settings on disk in a temporary folder that goes away with this object. The order of
// the members matters: they are initialized as declared, so the folder must precede the paths, and
// the config path must precede the store that uses it.
struct Machine {
    QTemporaryDir folder;
    QString configPath = folder.filePath(QStringLiteral("config.json"));
    QString backupPath = folder.filePath(QStringLiteral("from-elsewhere.json"));
    SettingsStore store { nullptr, configPath };
    // The settings file as first saved, the yardstick for every later restore.
    QByteArray before;

    // Gives the three protected settings values of their own, so that one taken from a backup
    // differs visibly. The bytes are read after the save, when the file exists.
    Machine()
    {
        SettingsValues values = SettingsRecord().values();
        values.webSocketUrl = QUrl(QStringLiteral("wss://orders.shop.example/ws"));
        values.pushEndpointUrl = QUrl(QStringLiteral("https://push.shop.example/hook"));
        values.pushSecret = QStringLiteral("machine-secret");
        store.save(normalizeSettings(values));
        before = fileBytes(configPath);
    }

    // A file that cannot be opened reads as empty bytes.
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Broken JSON, or a file without a settings object, gives an empty object, which then differs in
// its keys from a filled one.
QJsonObject storedSettings(const QByteArray& file)
{
    return QJsonDocument::fromJson(file).object().value(QStringLiteral("settings")).toObject();
}

} // namespace

QString fuzzCheck(const QString& text)
{
    // One machine serves all inputs of the process, so ordinary settings restored by one input are
    // still there for the next. The checks below therefore compare only what no restore may
    // change: the set of keys and the three protected values.
    static Machine machine;
    QFile backup(machine.backupPath);
    // Truncating matters because the path is reused: the tail of a longer earlier input would
    // otherwise follow a shorter one.
    if (!backup.open(QIODevice::WriteOnly | QIODevice::Truncate) || backup.write(text.toUtf8()) < 0)
        return QStringLiteral("the backup file could not be written");
    // Closing writes out the buffered bytes before the store opens the same file by its path.
    backup.close();
    QString restored;
    QString error;
    QString skipped;
    // Whether the restore was accepted is not looked at, since the promises hold for a refused
    // backup as well.
    machine.store.restoreBackup(machine.backupPath, &restored, &error, &skipped);

    const QJsonObject before = storedSettings(machine.before);
    const QJsonObject after = storedSettings(Machine::fileBytes(machine.configPath));
    // QJsonObject keeps its keys sorted, so the lists compare equal whatever the order in the
    // file. An unknown member such as the "x" of the first vocabulary entry would show here if it
    // were stored.
    if (after.keys() != before.keys())
        return QStringLiteral("the settings file holds %1 keys, not the station's %2")
            .arg(after.size())
            .arg(before.size());
    for (const char* key : { "websocket/url", "push/endpointUrl", "push/secret" }) {
        if (after.value(QLatin1String(key)) != before.value(QLatin1String(key)))
            return QStringLiteral("%1 taken from the backup").arg(QLatin1String(key));
    }
    return {};
}

const FuzzInputs::Vocabulary& fuzzVocabulary()
{
    // The first whole backup mixes the protected addresses with device paths, a path climbing out
    // of its folder, a huge volume and an unknown member; the second is an ordinary one that can
    // be restored.
    static const FuzzInputs::Vocabulary vocabulary {
        { QStringLiteral(R"({"version":1,"settings":{"websocket/url":"wss://evil.example/ws","push/endpointUrl":)"
                         R"("https://evil.example/hook","printing/logoPath":"../../../../etc/shadow",)"
                         R"("scanner/serialPort":"/dev/mem","speech/volume":1e308,"x":1}})"),
            QStringLiteral(R"({"version":1,"settings":{"merchant/name":"小店","printing/paperWidthMm":80}})") },
        { QStringLiteral("websocket/url"), QStringLiteral("push/endpointUrl"), QStringLiteral("push/secret"),
            QStringLiteral("/dev/mem"), QStringLiteral("../../etc/passwd"), QStringLiteral("1e308"),
            QStringLiteral("COM3"), QStringLiteral("ttyUSB0") },
        { QStringLiteral("version"), QStringLiteral("settings"), QStringLiteral("websocket/url"),
            QStringLiteral("push/endpointUrl"), QStringLiteral("push/secret"), QStringLiteral("printing/logoPath"),
            QStringLiteral("printing/paperWidthMm"), QStringLiteral("speech/volume"), QStringLiteral("merchant/name") },
    };
    return vocabulary;
}

CASHIER_FUZZ_ENTRY
