/*
 * Checks which owners and permission bits of a library file and its folder
 * nativeLibraryTrustProblem accepts, where an empty text means accepted and anything else
 * describes the problem. Each table row creates a real file in a folder of its own, sets owners
 * and modes, and then asks. Rows that involve another user need root rights and an account called
 * "nobody", and are skipped without them. Two further tests cover symbolic links and paths that
 * name no library file.
 */
#include "voiceworker/NativeLibraryTrust.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Who may have planted a native library: ownership and write bits of the file and its folder.
class tst_NativeLibraryTrust : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Zero means that no such account was found. It is root's id, so it cannot be mistaken for
    // that of "nobody".
    uid_t m_nobody = 0;

    static bool changeOwner(const QString& path, uid_t user)
    {
        // A group of -1 tells chown to leave the group as it is, so a row changes nothing but the
        // owner.
        return ::chown(QFile::encodeName(path).constData(), user, gid_t(-1)) == 0;
    }

    static bool changeMode(const QString& path, mode_t mode)
    {
        return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // getpwnam gives null for an unknown user; m_nobody then stays 0 and the rows that need it
        // are skipped.
        if (const passwd* entry = ::getpwnam("nobody"))
            m_nobody = entry->pw_uid;
    }

    // The modes are octal. Each refused row departs from an accepted one in a single point, a
    // write bit or an owner, so a failure names the rule that broke. For example, 0775 adds group
    // write to 0755, and 0757 adds write for everyone else.
    void ownershipAndWriteBits_data()
    {
        QTest::addColumn<QString>("fileOwner"); // "me" (the test's user), "root" or "nobody"
        QTest::addColumn<QString>("folderOwner");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<QString>("trusted"); // the user the check trusts: "me" or "nobody"
        QTest::addColumn<bool>("passes");

        QTest::newRow("0755 file of root in a 0700 folder") << "root"
                                                            << "root" << 0755 << 0700 << "me" << true;
        QTest::newRow("0755 file of the user in a 0700 folder") << "nobody"
                                                                << "nobody" << 0755 << 0700 << "nobody" << true;
        QTest::newRow("own file, read-only everywhere") << "me"
                                                        << "me" << 0444 << 0755 << "me" << true;
        QTest::newRow("group-writable file") << "me"
                                             << "me" << 0775 << 0700 << "me" << false;
        QTest::newRow("world-writable file") << "me"
                                             << "me" << 0757 << 0700 << "me" << false;
        QTest::newRow("group-writable folder") << "me"
                                               << "me" << 0755 << 0770 << "me" << false;
        QTest::newRow("world-writable folder") << "me"
                                               << "me" << 0755 << 0707 << "me" << false;
        // The sticky bit keeps users from deleting each other's files in a shared folder, yet the
        // row still expects a refusal because others may create files there.
        QTest::newRow("sticky world-writable folder") << "me"
                                                      << "me" << 0755 << 01777 << "me" << false;
        QTest::newRow("file chowned to nobody") << "nobody"
                                                << "me" << 0755 << 0700 << "me" << false;
        // The file itself still belongs to the test's user; the folder's owner alone has to be
        // enough for a refusal.
        QTest::newRow("folder chowned to nobody") << "me"
                                                  << "nobody" << 0755 << 0700 << "me" << false;
    }

    void ownershipAndWriteBits()
    {
        QFETCH(QString, fileOwner);
        QFETCH(QString, folderOwner);
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QFETCH(QString, trusted);
        QFETCH(bool, passes);

        // Giving a file to someone else needs root, and so does reading "nobody" as the accepted
        // user, since the files must then belong to that account.
        const bool needsRoot
            = fileOwner != QLatin1String("me") || folderOwner != QLatin1String("me") || trusted != QLatin1String("me");
        if (needsRoot && ::geteuid() != 0)
            QSKIP("changing owners needs root");
        if (needsRoot && m_nobody == 0)
            QSKIP("no user \"nobody\" on this machine");

        // Every word other than "root" and "nobody" means the user the test runs as.
        auto uidOf = [this](const QString& who) {
            if (who == QLatin1String("root"))
                return uid_t(0);
            if (who == QLatin1String("nobody"))
                return m_nobody;
            return ::geteuid();
        };

        // The row's name becomes the folder's name, so no row meets the owners or modes another
        // one left behind.
        const QString folder = m_dir.path() + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        const QString library = folder + QLatin1String("/libsherpa-onnx-c-api.so");
        QFile file(library);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The literal is split because a hex escape takes in all hex digits that follow, and the E
        // of "ELF" is one of them.
        file.write("\x7f"
                   "ELF");
        file.close();

        // A failed chown is tolerated for "me", as the file was just created by that user and
        // already has the right owner.
        QVERIFY(changeOwner(library, uidOf(fileOwner)) || fileOwner == QLatin1String("me"));
        QVERIFY(changeOwner(folder, uidOf(folderOwner)) || folderOwner == QLatin1String("me"));
        QVERIFY(changeMode(library, mode_t(fileMode)));
        QVERIFY(changeMode(folder, mode_t(folderMode)));

        const QString problem = nativeLibraryTrustProblem(library, uidOf(trusted));
        QVERIFY2(problem.isEmpty() == passes, qPrintable(problem));
        // Without a second argument the check must give the same answer as for the user the test
        // runs as.
        if (trusted == QLatin1String("me"))
            QCOMPARE(nativeLibraryTrustProblem(library), problem);

        // Ends the write access for others that some rows open on the folder.
        changeMode(folder, 0700);
    }

    void linksAreJudgedByWhatTheyPointAt()
    {
        const QString safe = m_dir.path() + QLatin1String("/safe");
        const QString open = m_dir.path() + QLatin1String("/open");
        QVERIFY(QDir().mkpath(safe) && QDir().mkpath(open));
        QVERIFY(changeMode(safe, 0700));
        // An explicit chmod sets the exact bits, while those of a newly made folder depend on the
        // process's umask.
        QVERIFY(changeMode(open, 0777));
        const QString target = open + QLatin1String("/libsherpa-onnx-c-api.so.1");
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(changeMode(target, 0755));
        const QString link = safe + QLatin1String("/libsherpa-onnx-c-api.so");
        QVERIFY(QFile::link(target, link));

        // The link's own folder has mode 0700 and the target file 0755, so the refusal can only
        // come from the folder the target lies in.
        QVERIFY(!nativeLibraryTrustProblem(link).isEmpty());
        // Closing that one folder to others is all that changes, and the same link is now
        // accepted.
        QVERIFY(changeMode(open, 0755));
        QCOMPARE(nativeLibraryTrustProblem(link), QString());
    }

    void missingOrBlankPathFails()
    {
        // A path that cannot be examined has to count as a problem, not as a library without
        // faults.
        QVERIFY(!nativeLibraryTrustProblem(m_dir.path() + QLatin1String("/absent.so")).isEmpty());
        QVERIFY(!nativeLibraryTrustProblem(QStringLiteral(" ")).isEmpty());
        QVERIFY(!nativeLibraryTrustProblem(m_dir.path()).isEmpty()); // a folder is not a library
    }
};

QTEST_GUILESS_MAIN(tst_NativeLibraryTrust)
#include "tst_NativeLibraryTrust.moc"
