#include "FakeDataFiles.h"
#include "FileFixtures.h"
#include "FileModes.h"
#include "MessageCapture.h"
#include "TestFolders.h"
#include "payment/UnknownPaymentStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

const QDateTime startedAt(QDate(2026, 3, 5), QTime(9, 30, 0, 250), Qt::UTC);

QJsonObject entry(const QString& account, const QJsonValue& amountCents, const QString& startedAtText)
{
    return { { u"account"_s, account }, { u"terminalId"_s, u"5"_s }, { u"amountCents"_s, amountCents },
        { u"method"_s, u"微信"_s }, { u"startedAt"_s, startedAtText } };
}

QByteArray storeFile(const QJsonArray& payments, const QJsonObject& extra = {})
{
    QJsonObject root = extra;
    root.insert(u"version"_s, 1);
    root.insert(u"payments"_s, payments);
    return QJsonDocument(root).toJson();
}

UnknownPayment payment(const QString& account, int amountCents)
{
    return { account, 5, amountCents, u"微信"_s, startedAt };
}

// The copies set aside beside the store's file.
QStringList setAsideCopies(const QString& path)
{
    const QFileInfo info(path);
    return QDir(info.absolutePath())
        .entryList({ info.fileName() + u".damaged-*"_s }, QDir::AllEntries | QDir::System | QDir::Hidden);
}

} // namespace

// The store of unknown payments over files planted in its place: what it cannot read whole is never
// written over nor through; it goes aside under a name of its own, and what could be read stays kept.
class tst_UnknownPaymentStore : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolders> m_folders;
    QString m_path;

    QString bobEntryTime() const { return startedAt.toString(Qt::ISODateWithMs); }

private slots:
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        QVERIFY(m_folders->isValid());
        m_path = m_folders->root() + u"/data/unknown-payments.json"_s;
        QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    }

    void cleanup() { m_folders.reset(); }

    // Another account's payment is in the file when it is damaged; the next save keeps the file as it
    // was under another name, and bob's payment where it could still be read.
    void damagedFileIsSetAsideBeforeASave_data()
    {
        QTest::addColumn<QByteArray>("planted");
        QTest::addColumn<bool>("bobReadable");
        const QJsonObject bob = entry(u"bob"_s, 1234, bobEntryTime());
        const QByteArray sound = storeFile({ bob });
        QTest::newRow("cut short") << sound.left(sound.size() / 2) << false;
        QTest::newRow("too large") << storeFile({ bob }, { { u"note"_s, QString(1100 * 1024, u'x') } }) << false;
        QTest::newRow("payments not a list")
            << QJsonDocument(QJsonObject { { u"version"_s, 1 }, { u"payments"_s, bob } }).toJson() << false;
        QTest::newRow("an entry of the wrong type") << storeFile({ bob, u"carol"_s }) << true;
        QTest::newRow("amount as text") << storeFile({ bob, entry(u"carol"_s, u"12.34"_s, bobEntryTime()) }) << true;
        QTest::newRow("amount out of range") << storeFile({ bob, entry(u"carol"_s, -500, bobEntryTime()) }) << true;
        QTest::newRow("amount with a fraction") << storeFile({ bob, entry(u"carol"_s, 12.5, bobEntryTime()) }) << true;
        // No 64-bit integer holds it: read as one, it would be undefined.
        QTest::newRow("amount beyond 64 bits") << storeFile({ bob, entry(u"carol"_s, 1e19, bobEntryTime()) }) << true;
        // Year 1 here is year 0 in UTC, which no time text of the file can spell.
        QTest::newRow("time before year 1 in UTC")
            << storeFile({ bob, entry(u"carol"_s, 700, u"0001-01-01T03:00:00.000+08:00"_s) }) << true;
        QTest::newRow("a later layout")
            << QJsonDocument(QJsonObject { { u"version"_s, 2 }, { u"payments"_s, QJsonArray { bob } } }).toJson()
            << false;
    }

    void damagedFileIsSetAsideBeforeASave()
    {
        QFETCH(QByteArray, planted);
        QFETCH(bool, bobReadable);
        QVERIFY(writeFile(m_path, planted));

        MessageCapture log("cashier.payment");
        UnknownPaymentStore store(m_path);
        QCOMPARE(store.find(u"bob"_s).has_value(), bobReadable);
        QVERIFY(store.save(payment(u"alice"_s, 4200)));

        const QStringList copies = setAsideCopies(m_path);
        QCOMPARE(copies.size(), 1);
        const QString copy = QFileInfo(m_path).absolutePath() + u'/' + copies.constFirst();
        QCOMPARE(readFileBytes(copy), planted);
        QCOMPARE(fileMode(copy), 0600);
        QVERIFY(!log.starting(u"Unknown payment store damaged: "_s).isEmpty());
        QVERIFY(!log.starting(u"Unknown payment store set aside: "_s).isEmpty());

        // The new file holds alice's payment, bob's where it could be read, and reads back whole.
        const std::optional<UnknownPayment> alice = store.find(u"Alice "_s);
        QVERIFY(alice);
        QCOMPARE(alice->amountCents, 4200);
        QCOMPARE(alice->startedAt, startedAt);
        QCOMPARE(store.find(u"bob"_s).has_value(), bobReadable);
        QCOMPARE(fileMode(m_path), 0600);
        // Nothing more to set aside: a second save leaves the one copy.
        QVERIFY(store.save(payment(u"alice"_s, 4300)));
        QCOMPARE(setAsideCopies(m_path).size(), 1);
    }

    // At start the damaged file goes aside before anything reads it, so the cashier can be told
    // where; bob's readable payment stays kept. A sound or missing file is left alone.
    void startSetsADamagedFileAsideOnce()
    {
        UnknownPaymentStore store(m_path);
        QCOMPARE(store.setAsideDamagedFile(), QString());
        QVERIFY(store.save(payment(u"bob"_s, 1234)));
        QCOMPARE(store.setAsideDamagedFile(), QString());

        const QByteArray planted
            = storeFile({ entry(u"bob"_s, 1234, bobEntryTime()), entry(u"carol"_s, 99.5, bobEntryTime()) });
        QVERIFY(writeFile(m_path, planted));
        const QString kept = store.setAsideDamagedFile();
        QVERIFY(QFileInfo(kept).fileName().startsWith(u"unknown-payments.json.damaged-"_s));
        QCOMPARE(readFileBytes(kept), planted);
        QCOMPARE(store.setAsideDamagedFile(), QString());
        QCOMPARE(store.find(u"bob"_s)->amountCents, 1234);
        QCOMPARE(setAsideCopies(m_path).size(), 1);
    }

    // Whatever stands in the file's place that no save of the store made: the save moves it aside
    // (the link as a link) and writes a file of its own. What a link points to stays as it was.
    void neverWrittenThroughALinkOrOverAFolder_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a file") << u"link"_s;
        QTest::newRow("dangling link") << u"dangling"_s;
        QTest::newRow("folder") << u"folder"_s;
    }

    void neverWrittenThroughALinkOrOverAFolder()
    {
        QFETCH(QString, planted);
        const QString elsewhere = m_folders->root() + u"/elsewhere"_s;
        QVERIFY(QDir().mkpath(elsewhere));
        const QString target = elsewhere + u"/target.json"_s;
        const QByteArray targetBytes = storeFile({ entry(u"bob"_s, 1234, bobEntryTime()) });
        if (planted == u"link"_s) {
            QVERIFY(writeFile(target, targetBytes));
            QVERIFY(QFile::link(target, m_path));
        } else if (planted == u"dangling"_s) {
            QVERIFY(QFile::link(target, m_path));
        } else {
            QVERIFY(QDir().mkpath(m_path));
            QVERIFY(writeFile(m_path + u"/inside.txt"_s, "kept"));
        }

        UnknownPaymentStore store(m_path);
        // Nothing is read through the link either.
        QVERIFY(!store.find(u"bob"_s));
        QVERIFY(store.save(payment(u"alice"_s, 4200)));

        if (planted == u"link"_s)
            QCOMPARE(readFileBytes(target), targetBytes);
        else
            QVERIFY(!QFileInfo::exists(target) && !QFileInfo(target).isSymLink());
        const QStringList copies = setAsideCopies(m_path);
        QCOMPARE(copies.size(), 1);
        const QFileInfo copy(QFileInfo(m_path).absolutePath() + u'/' + copies.constFirst());
        if (planted == u"folder"_s) {
            QVERIFY(copy.isDir());
            QCOMPARE(readFileBytes(copy.filePath() + u"/inside.txt"_s), QByteArray("kept"));
        } else {
            QVERIFY(copy.isSymLink());
            QCOMPARE(copy.symLinkTarget(), target);
        }
        const QFileInfo written(m_path);
        QVERIFY(written.isFile() && !written.isSymLink());
        QCOMPARE(store.find(u"alice"_s)->amountCents, 4200);
    }

    // A link that appears in the file's place after the store has read it (another program, racing
    // the save): the write itself refuses it, and what it points to stays as it was.
    void linkPlantedAfterTheReadIsNotWrittenThrough_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("link to a file") << false;
        QTest::newRow("dangling link") << true;
    }

    void linkPlantedAfterTheReadIsNotWrittenThrough()
    {
        QFETCH(bool, dangling);
        const QString target = m_folders->root() + u"/elsewhere.json"_s;
        const QByteArray targetBytes = storeFile({ entry(u"bob"_s, 1234, bobEntryTime()) });
        if (!dangling)
            QVERIFY(writeFile(target, targetBytes));
        FakeDataFiles files;
        UnknownPaymentStore store(files, m_path);
        QVERIFY(store.save(payment(u"alice"_s, 4200)));
        files.beforeWrite = [&target](const QString& path) {
            if (QFile::remove(path))
                QFile::link(target, path);
        };

        QVERIFY(!store.save(payment(u"alice"_s, 4300)));

        QCOMPARE(files.writesStarted.load(), 2);
        QCOMPARE(readFileBytes(target), dangling ? QByteArray() : targetBytes);
        QCOMPARE(QFileInfo::exists(target), !dangling);
        QVERIFY(QFileInfo(m_path).isSymLink());
    }

    // A payment whose time the file cannot spell is refused, not written with an empty time.
    void timeTheFileCannotHoldIsRefused()
    {
        UnknownPaymentStore store(m_path);
        UnknownPayment early = payment(u"alice"_s, 4200);
        early.startedAt = QDateTime(QDate(1, 1, 1), QTime(3, 0), QTimeZone(8 * 3600));
        QVERIFY(early.startedAt.isValid());
        QVERIFY(!early.isValid());
        QVERIFY(!store.save(early));
        QVERIFY(!QFileInfo::exists(m_path));
    }
};

QTEST_GUILESS_MAIN(tst_UnknownPaymentStore)
#include "tst_UnknownPaymentStore.moc"
