/*
 * Exercises LinuxDataProtection on real key files: what protect() and unprotect() give back, and
 * what becomes of a key file that is missing, damaged or endless. The tests share one temporary
 * folder but each keeps its keys in subfolders of its own, so a key broken in one test never
 * reaches another. Most tests plant a state, call the protection, then look at the key file and at
 * what lies beside it. Warnings are announced just before the call that logs them. The last test
 * goes through the platform factory and the config folder instead.
 */
#include "TestFolders.h"
#include "platform/LinuxDataProtection.h"
#include "platform/PlatformFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The per-user data protection of this build: AES-256-GCM under a key file.
class tst_DataProtection : public QObject {
    Q_OBJECT

private:
    // A file that cannot be opened and an empty one both give an empty array; where the difference
    // matters, the tests look at the file itself.
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;

    // Only names the path. The folder is not made here: protect() makes it along with the key, and
    // a test that plants something first has to make it itself.
    QString keyPath(const QString& name) const { return m_dir.filePath(name + QStringLiteral("/data-protection.key")); }

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("ascii") << QByteArray("access-token.abc");
        QTest::newRow("chinese") << QStringLiteral("收银员密码 123").toUtf8();
        // An empty secret must still give a blob and come back as a present, empty value, not as
        // nothing.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("long") << QByteArray(5000, 'z');
    }

    void roundTrip()
    {
        QFETCH(QByteArray, plain);
        // All rows use the same key file: the first to run makes it and the later ones read it.
        LinuxDataProtection protection(keyPath(QStringLiteral("round")));
        const std::optional<QByteArray> blob = protection.protect(plain, "label", QStringLiteral("desc"));
        QVERIFY(blob);
        // Every byte array contains the empty one, so this check would fail for the empty row.
        if (!plain.isEmpty())
            QVERIFY(!blob->contains(plain));
        // Only the label is needed again; the description given to protect() is not asked for.
        const std::optional<QByteArray> back = protection.unprotect(*blob, "label");
        QVERIFY(back);
        QCOMPARE(*back, plain);
    }

    void keyFileIsPrivateAndCreatedOnce()
    {
        const QString path = keyPath(QStringLiteral("private"));
        LinuxDataProtection first(path);
        QVERIFY(first.protect("x", {}, {}));
        const QFileInfo info(path);
        QVERIFY(info.exists());
        QCOMPARE(info.size(), qint64(LinuxDataProtection::keySize));
        // Qt may report the current user's rights beside the owner's. Those two flags are masked
        // out, so what is compared is the owner's read and write with nothing for group or others.
        QCOMPARE(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray key = readFile(path);

        // A second user of the same file keeps that key.
        LinuxDataProtection second(path);
        const std::optional<QByteArray> blob = second.protect("y", {}, {});
        QVERIFY(blob);
        QCOMPARE(readFile(path), key);
        // The blob was made by the second object and is opened by the first, so both work with the
        // one key in the file.
        QCOMPARE(*first.unprotect(*blob, {}), QByteArray("y"));
        // No stray temporary files stay beside it.
        QCOMPARE(QDir(info.absolutePath()).entryList(QDir::Files), QStringList { info.fileName() });
    }

    // Every refusal is an empty optional, whether the key, the label or the blob is wrong. One
    // sound blob is tried in each wrong way, and at the end in the right way.
    void foreignOrDamagedBlobsReadAsNothing()
    {
        LinuxDataProtection mine(keyPath(QStringLiteral("mine")));
        LinuxDataProtection theirs(keyPath(QStringLiteral("theirs")));
        const QByteArray blob = *mine.protect("secret", "PlomeTallyHubs.CredPods.w7", {});
        // Makes the other key file first, so that the refusal below comes from a different key and
        // not from a missing one.
        QVERIFY(!theirs.protect("other", {}, {})->isEmpty());

        QVERIFY(!theirs.unprotect(blob, "PlomeTallyHubs.CredPods.w7"));
        // Right key, wrong label: a blob opens only under the label it was protected with, so one
        // kind of secret cannot be read as another.
        QVERIFY(!mine.unprotect(blob, "PlomeTallyHubs.KeptSignins.w7"));
        QVERIFY(!mine.unprotect(blob, {}));
        QByteArray tampered = blob;
        // Flips the lowest bit of the middle byte. GCM authenticates what it decrypts, so a single
        // changed bit is enough for a refusal. The original blob is untouched, as the array was
        // copied.
        tampered[tampered.size() / 2] = char(tampered.at(tampered.size() / 2) ^ 1);
        QVERIFY(!mine.unprotect(tampered, "PlomeTallyHubs.CredPods.w7"));
        QVERIFY(!mine.unprotect(blob.left(blob.size() - 1), "PlomeTallyHubs.CredPods.w7"));
        QVERIFY(!mine.unprotect(QByteArray(), {}));
        QVERIFY(!mine.unprotect(QByteArray("garbage"), {}));
        // The refusals above changed neither the key nor the blob: the right pair still opens.
        QCOMPARE(*mine.unprotect(blob, "PlomeTallyHubs.CredPods.w7"), QByteArray("secret"));
    }

    // GCM must not use a nonce twice under one key. Equal blobs would mean that it had, and would
    // also show that two stored secrets are the same.
    void sameSecretTwiceGivesDifferentBlobs()
    {
        LinuxDataProtection protection(keyPath(QStringLiteral("nonce")));
        QVERIFY(*protection.protect("same", {}, {}) != *protection.protect("same", {}, {}));
    }

    // A key made while reading could open nothing, since no blob was ever protected with it; so
    // only protecting or preparing may create the file.
    void readingNeverCreatesAKey()
    {
        const QString path = keyPath(QStringLiteral("absent"));
        LinuxDataProtection protection(path);
        QVERIFY(!protection.unprotect(QByteArray(40, 'a'), {}));
        QVERIFY(!QFileInfo::exists(path));
    }

    void damagedKeyIsKeptAsideAndReplaced_data()
    {
        QTest::addColumn<QByteArray>("damage"); // the key file's new content
        QTest::addColumn<bool>("folder"); // a folder takes the file's place instead
        QTest::newRow("cut short") << QByteArray("short") << false;
        // One byte over the key size: a longer file is damaged too and is not cut down to a usable
        // key.
        QTest::newRow("too long") << QByteArray(LinuxDataProtection::keySize + 1, 'k') << false;
        QTest::newRow("emptied") << QByteArray() << false;
        QTest::newRow("folder in its place") << QByteArray() << true;
    }

    void damagedKeyIsKeptAsideAndReplaced()
    {
        QFETCH(QByteArray, damage);
        QFETCH(bool, folder);
        const QString path = keyPath(QStringLiteral("damaged-") + QString::fromLatin1(QTest::currentDataTag()));
        LinuxDataProtection protection(path);
        // Makes the folder and a sound key, and leaves a blob that must become unreadable once
        // that key is lost.
        const QByteArray oldBlob = *protection.protect("old secret", "label", {});
        // The sound key has to go first, as a folder cannot be made where a file stands.
        QVERIFY(QFile::remove(path));
        if (folder) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(damage);
        }
        // ignoreMessage() takes one matching message per call and fails the test if it never
        // comes, so each announcement is also a check. This line is announced twice because
        // reading and protecting each report the damage. Either word is accepted, so the rows do
        // not pin down which one a given damage gets.
        const QRegularExpression damagedLine(QStringLiteral("data protection key (unusable|unreadable) path="));

        // Reading changes nothing.
        QTest::ignoreMessage(QtWarningMsg, damagedLine);
        QVERIFY(!protection.unprotect(oldBlob, "label"));
        QCOMPARE(QFileInfo(path).isDir(), folder);

        // Protecting keeps the damaged key aside and starts a new one.
        QTest::ignoreMessage(QtWarningMsg, damagedLine);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("data protection key replaced path=")));
        const std::optional<QByteArray> blob = protection.protect("new secret", "label", {});
        QVERIFY(blob);
        QCOMPARE(*protection.unprotect(*blob, "label"), QByteArray("new secret"));
        QVERIFY(!protection.unprotect(oldBlob, "label")); // sign in again, never garbage
        const QFileInfo key(path);
        QVERIFY(key.isFile());
        QCOMPARE(key.size(), qint64(LinuxDataProtection::keySize));
        QCOMPARE(key.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);

        // Folders are listed as well, because in the folder row the thing set aside is itself a
        // folder.
        const QStringList aside = QDir(key.absolutePath())
                                      .entryList({ key.fileName() + QStringLiteral(".damaged-*") },
                                          QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(aside.size(), 1);
        // What was set aside must hold the damaged bytes unchanged; a folder has no bytes to
        // compare.
        if (!folder)
            QCOMPARE(readFile(key.absolutePath() + QLatin1Char('/') + aside.first()), damage);
    }

    // A pipe or a link to an endless file in the key's place neither holds nor grows the station:
    // it reads as a damaged key, at once, and goes aside for a new one.
    void endlessKeyFileIsDamaged_data()
    {
        QTest::addColumn<QString>("target"); // of a link in the key's place; empty: a pipe itself
        QTest::newRow("pipe") << QString();
        QTest::newRow("link to the page map") << "/proc/self/pagemap";
    }

    void endlessKeyFileIsDamaged()
    {
        QFETCH(QString, target);
        const QString path = keyPath(QStringLiteral("endless-") + QString::fromLatin1(QTest::currentDataTag()));
        // No protect() has run yet to make the key's folder, and the pipe or link needs it to
        // stand in.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (target.isEmpty())
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(target, path));
        LinuxDataProtection protection(path);
        const QRegularExpression damagedLine(QStringLiteral("data protection key (unusable|unreadable) path="));

        // The time covers all of protect(): finding the damage, moving it aside, making a new key
        // and encrypting.
        QElapsedTimer timer;
        timer.start();
        QTest::ignoreMessage(QtWarningMsg, damagedLine);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("data protection key replaced path=")));
        const std::optional<QByteArray> blob = protection.protect("new secret", "label", {});
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
        QVERIFY(blob);
        QCOMPARE(*protection.unprotect(*blob, "label"), QByteArray("new secret"));
        // isFile() follows links and the page map counts as a regular file, so the link row needs
        // the second check to show that a real file took the link's place.
        QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).size(), qint64(LinuxDataProtection::keySize));
    }

    // The start's check: the key file ends as protect() would leave it, a secret protected under the
    // key that was there still reads back when that key was sound, and a damaged one is reported.
    void prepareReadiesTheKeyFile_data()
    {
        QTest::addColumn<QByteArray>("before"); // "missing", "sound" or the damaged file's content
        QTest::newRow("missing") << QByteArray("missing");
        QTest::newRow("sound") << QByteArray("sound");
        QTest::newRow("cut short") << QByteArray("short");
        QTest::newRow("emptied") << QByteArray();
    }

    void prepareReadiesTheKeyFile()
    {
        QFETCH(QByteArray, before);
        const QString path = keyPath(QStringLiteral("prepare-") + QString::fromLatin1(QTest::currentDataTag()));
        LinuxDataProtection protection(path);
        const bool sound = before == "sound";
        const bool missing = before == "missing";
        // Stays empty in the missing row, where protecting something first would create the very
        // key that has to be absent.
        std::optional<QByteArray> oldBlob;
        if (!missing) {
            oldBlob = protection.protect("kept", "label", {});
            QVERIFY(oldBlob);
        }
        // The key is overwritten in place, so only its content is damaged. In the emptied row
        // nothing is written after the truncation, which leaves a file of 0 bytes.
        if (!sound && !missing) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(before);
        }
        // Empty in the missing row, so the comparison further down then finds a changed key, as it
        // should.
        const QByteArray keyBefore = readFile(path);
        if (!sound && !missing) {
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("data protection key unusable path=")));
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("data protection key replaced path=")));
        }

        // A damaged key is told, so that the start can say why the saved secrets are gone; once.
        QCOMPARE(protection.prepare(),
            sound || missing ? DataProtection::KeyState::Sound : DataProtection::KeyState::Damaged);
        // The first call has already put a new key in place, so the second finds a sound one and
        // the damage is reported a single time.
        QCOMPARE(protection.prepare(), DataProtection::KeyState::Sound);

        const QFileInfo key(path);
        QVERIFY(key.isFile());
        QCOMPARE(key.size(), qint64(LinuxDataProtection::keySize));
        QCOMPARE(key.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        // The key may stay the same only if it was sound; in the other rows a full-size key
        // replaces nothing, "short" or 0 bytes.
        QCOMPARE(readFile(path) == keyBefore, sound);
        const QStringList aside
            = QDir(key.absolutePath()).entryList({ key.fileName() + QStringLiteral(".damaged-*") }, QDir::Files);
        // Only a damaged key leaves a copy behind. A missing one had nothing to keep, and a sound
        // one is not moved.
        QCOMPARE(aside.size(), sound || missing ? 0 : 1);
        if (oldBlob)
            QCOMPARE(protection.unprotect(*oldBlob, "label").has_value(), sound);
        // The key made here is the one the next secret is protected with.
        const QByteArray made = readFile(path);
        // protect() must take the prepared key as it is. Making another would leave the file
        // different from the bytes read just before.
        const std::optional<QByteArray> blob = protection.protect("new", "label", {});
        QVERIFY(blob);
        QCOMPARE(readFile(path), made);
        QCOMPARE(*protection.unprotect(*blob, "label"), QByteArray("new"));
    }

    // The factory picks the key's path itself, from the config folder and the organization and
    // application names, so the test folders and both names must be in place before it is called.
    void factoryKeysInTheConfigFolder()
    {
        TestFolders folders;
        QCoreApplication::setOrganizationName(QStringLiteral("Norvaly"));
        QCoreApplication::setApplicationName(QStringLiteral("NorvalyTillmoroPro"));
        const std::unique_ptr<DataProtection> protection = PlatformFactory::createDataProtection();
        const std::optional<QByteArray> blob = protection->protect("x", "l", {});
        QVERIFY(blob);
        QVERIFY(QFileInfo::exists(
            folders.configHome() + QStringLiteral("/Norvaly/NorvalyTillmoroPro/data-protection.key")));
        // A second object from the factory shares nothing with the first but the key file, so
        // opening the blob shows that both were given the same path.
        QCOMPARE(*PlatformFactory::createDataProtection()->unprotect(*blob, "l"), QByteArray("x"));
    }
};

QTEST_GUILESS_MAIN(tst_DataProtection)
#include "tst_DataProtection.moc"
