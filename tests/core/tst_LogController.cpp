/*
 * Runs the log controller against real files in a temporary folder, a settable clock and a local
 * fake HTTP backend. The tests follow one path: log files are joined into an export named by the
 * clock, that export is posted as a multipart form, and the reply is turned into a message, an
 * error text and a finished signal. Fixtures are rebuilt around every test, and routes must be set
 * before the upload that uses them. Replies arrive through the event loop, so the tests wait on
 * the finished signal before they check an outcome.
 */
#include "FakeBackend.h"
#include "FakeClock.h"
#include "FileFixtures.h"
#include "MessageCapture.h"
#include "MultipartForm.h"
#include "TestFolders.h"
#include "core/LogController.h"
#include "core/LogFileStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTest>
#include <QUuid>

namespace {

const QString uploadPath = QStringLiteral("/api/logs/upload");

} // namespace

class tst_LogController : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<LogFileStore> m_store;
    FakeClock m_clock;
    QString m_logs;
    QString m_exports;

    // The controller receives the store and the clock as raw pointers, so it must not outlive the
    // fixtures. Each test holds it in a local, which is destroyed before cleanup() resets the
    // store.
    std::unique_ptr<LogController> controller(const QString& base, const QString& token = QString())
    {
        auto made = std::make_unique<LogController>(m_store.get(), m_exports, base, token);
        made->setClock(&m_clock);
        return made;
    }
    // Usable only between init() and cleanup(), because it dereferences the backend.
    QString base() const { return m_backend->baseUrl().toString(); }
    // The export folder is not created by init(). Listing a missing folder yields an empty list,
    // so this also works when nothing was exported.
    QStringList exportFiles() const { return QDir(m_exports).entryList(QDir::Files, QDir::Name); }

private slots:
    // The version is fixed here because the upload test expects it in the appVersion part.
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("1.5.4")); }

    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        QVERIFY(m_folders->isValid());
        m_logs = m_folders->root() + QStringLiteral("/logs");
        m_exports = m_folders->root() + QStringLiteral("/exports");
        QVERIFY(QDir().mkpath(m_logs));
        // This one line is the whole log content that the export and upload tests start from; its
        // date matches the clock set below.
        QVERIFY(writeFile(m_logs + QStringLiteral("/cashier-20261212.log"), "2026-12-12 11:59:00.000 INFO hello\n"));
        m_store = std::make_unique<LogFileStore>(m_logs);
        // Noon on this day is what puts 20261212-120000 into the expected export names.
        m_clock.current = QDateTime(QDate(2026, 12, 12), QTime(12, 0, 0));
        m_backend = std::make_unique<FakeBackend>();
        QVERIFY(m_backend->start());
    }

    void cleanup()
    {
        // The folder goes last, after the backend and the store that works on files inside it.
        m_backend.reset();
        m_store.reset();
        m_folders.reset();
    }

    void exportsAreNamedByTheClock()
    {
        auto logs = controller(QString());
        QSignalSpy pathChanged(logs.get(), &LogController::lastExportPathChanged);

        QVERIFY(logs->exportAllLogs());
        QCOMPARE(logs->lastExportPath(), m_exports + QStringLiteral("/jglszzq-neijdbx-logs-20261212-120000.log"));
        // The joined export puts a header with the file name before each file, while the
        // single-day export checked below is a plain copy without one.
        QVERIFY(readFileBytes(logs->lastExportPath()).startsWith("===== cashier-20261212.log =====\n2026-12-12"));

        QVERIFY(logs->exportTodayLog());
        QCOMPARE(logs->lastExportPath(), m_exports + QStringLiteral("/jglszzq-neijdbx-log-20261212.log"));
        // The line is passed without a newline; the expected bytes below show that the store adds
        // it.
        QVERIFY(logs->appendLine(QStringLiteral("merchant note")));
        QVERIFY(logs->exportTodayLog());
        QCOMPARE(
            readFileBytes(logs->lastExportPath()), QByteArray("2026-12-12 11:59:00.000 INFO hello\nmerchant note\n"));
        // Three exports succeeded, but the second and third share the same day-based name. The
        // path went from empty to the joined export and then to the daily one, which makes two
        // changes.
        QCOMPARE(pathChanged.count(), 2);
        QVERIFY(logs->errorMessage().isEmpty());

        // Tomorrow has no file yet: the failure keeps the last export.
        m_clock.current = m_clock.current.addDays(1);
        QVERIFY(!logs->exportTodayLog());
        QCOMPARE(logs->errorMessage(), QStringLiteral("日志文件不存在"));
        QCOMPARE(logs->lastExportPath(), m_exports + QStringLiteral("/jglszzq-neijdbx-log-20261212.log"));
        // Appending creates the file for the new day and also clears the error left by the failed
        // export.
        QVERIFY(logs->appendLine(QStringLiteral("next day")));
        QVERIFY(logs->errorMessage().isEmpty());
        QCOMPARE(readFileBytes(m_logs + QStringLiteral("/cashier-20261213.log")), QByteArray("next day\n"));
    }

    void emptyExportFolderMeansDocuments()
    {
        // Built directly rather than through controller(), since that helper always passes the
        // test's own export folder.
        LogController logs(m_store.get(), QString(), QString(), QString());
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(logs.exportDirectory(), documents.isEmpty() ? QDir::homePath() : documents);
    }

    void uploadPostsSevenParts_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("authorization");
        // The base ends in two slashes and the token has spaces around it. Both slashes must go,
        // or the path would become /gateway///api/logs/upload and miss the route; the token must
        // be trimmed before it follows "Bearer ".
        QTest::newRow("token, two trailing slashes")
            << QStringLiteral("/gateway//") << QStringLiteral(" tok-9f3a ")
            << QStringLiteral("/gateway/api/logs/upload") << QByteArray("Bearer tok-9f3a");
        QTest::newRow("no token") << QStringLiteral("/") << QString() << uploadPath << QByteArray();
        // A token of spaces only must behave like no token, so no Authorization header is
        // expected.
        QTest::newRow("blank token") << QString() << QStringLiteral("   ") << uploadPath << QByteArray();
    }

    void uploadPostsSevenParts()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, token);
        QFETCH(QString, path);
        QFETCH(QByteArray, authorization);
        // The route is registered for the exact expected path, so a wrongly joined address would
        // not get this reply.
        m_backend->setJsonRoute("POST", path, QJsonObject { { "ok", true }, { "logId", "L1" } });
        MessageCapture log;
        // Leading spaces are added to the base on purpose: they must be trimmed away for the
        // request to reach the backend.
        auto logs = controller(QStringLiteral("  ") + base() + suffix, token);
        QSignalSpy finished(logs.get(), &LogController::uploadFinished);

        QVERIFY(
            logs->uploadAllLogs(QStringLiteral("  alice "), QStringLiteral(" 诺瓦小店 "), QStringLiteral("desktop")));
        // These checks run before the event loop gets control, so they see the state that
        // uploadAllLogs() sets synchronously: busy, the progress text and a finished export.
        QVERIFY(logs->uploadBusy());
        QCOMPARE(logs->uploadMessage(), QStringLiteral("正在上传日志"));
        QCOMPARE(logs->lastExportPath(), m_exports + QStringLiteral("/jglszzq-neijdbx-logs-20261212-120000.log"));
        QVERIFY(finished.wait(10000));
        QVERIFY(!logs->uploadBusy());

        const QList<RecordedRequest> requests = m_backend->requests();
        QCOMPARE(requests.size(), 1);
        const RecordedRequest& request = requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, path);
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        QCOMPARE(request.header("authorization"), authorization);
        // Comparing the value alone cannot tell a missing header from an empty one, so its
        // presence is checked separately.
        QCOMPARE(request.headers.contains("authorization"), !authorization.isEmpty());
        QVERIFY(request.header("content-type").startsWith("multipart/form-data; boundary="));

        const QList<FormPart> parts = multipartForm(request);
        QStringList names;
        for (const FormPart& part : parts)
            names.append(part.name());
        // The list comparison fixes the order as well as the names, and the index-based checks
        // below rely on that order.
        QCOMPARE(names,
            QStringList({ "log", "accountName", "storeName", "platform", "appVersion", "deviceName", "requestId" }));

        const FormPart& logPart = parts.first();
        QCOMPARE(logPart.header("content-disposition"),
            QByteArray("form-data; name=\"log\"; filename=\"jglszzq-neijdbx-logs-20261212-120000.log\""));
        QCOMPARE(logPart.header("content-type"), QByteArray("text/plain; charset=utf-8"));
        // The file part must carry the exact bytes of the export left on disk.
        QCOMPARE(logPart.body, readFileBytes(logs->lastExportPath()));
        QVERIFY(logPart.body.startsWith("===== cashier-20261212.log =====\n"));
        // Starts at 1 because part 0 is the file, the only part with a filename and a content
        // type.
        for (qsizetype i = 1; i < parts.size(); ++i) {
            QCOMPARE(parts.at(i).header("content-disposition"),
                QStringLiteral("form-data; name=\"%1\"").arg(names.at(i)).toUtf8());
            QVERIFY(!parts.at(i).headers.contains("content-type"));
        }
        // The account was passed as "  alice " and the store name also had a leading and a
        // trailing space; both must arrive trimmed.
        QCOMPARE(parts.at(1).body, QByteArray("alice"));
        QCOMPARE(QString::fromUtf8(parts.at(2).body), QStringLiteral("诺瓦小店"));
        QCOMPARE(parts.at(3).body, QByteArray("desktop"));
        QCOMPARE(parts.at(4).body, QByteArray("1.5.4"));
        QCOMPARE(parts.at(5).body, QSysInfo::prettyProductName().toUtf8());
        QVERIFY(!QUuid::fromString(QString::fromLatin1(parts.at(6).body)).isNull());
        // QUuid::fromString() accepts the form with braces too, so the check above would not
        // notice them.
        QVERIFY(!parts.at(6).body.contains('{'));

        QCOMPARE(log.starting(QStringLiteral("Log upload started:")).size(), 1);
        QVERIFY(log.starting(QStringLiteral("Log upload started:")).first().contains(QStringLiteral("account= alice")));
        // The token must not appear in the captured log. Rows without a real token are skipped
        // because an empty search text occurs in every string.
        if (!token.trimmed().isEmpty())
            QVERIFY(!log.anyContains(token.trimmed()));
    }

    void replyDecidesTheOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logId");
        // With no message in the reply, the text is built from the id; the next row shows the
        // shorter form used when the id is missing too.
        QTest::newRow("ok with id") << 200 << QByteArray(R"({"ok":true,"logId":"L1"})") << true
                                    << QStringLiteral("日志已上传，编号：L1") << QStringLiteral("L1");
        QTest::newRow("ok without id") << 200 << QByteArray(R"({"ok":true})") << true << QStringLiteral("日志已上传")
                                       << QString();
        // A 201 counts as success like a 200, and the server's own message takes precedence over
        // the built text.
        QTest::newRow("ok with message") << 201 << QByteArray(R"({"ok":true,"logId":"L2","message":"已收到"})") << true
                                         << QStringLiteral("已收到") << QStringLiteral("L2");
        // The id L3 is in the reply but must be dropped, since a failed upload reports an empty
        // id.
        QTest::newRow("ok false") << 200 << QByteArray(R"({"ok":false,"logId":"L3"})") << false
                                  << QStringLiteral("日志上传失败") << QString();
        // An empty message counts as absent, so the error field supplies the text.
        QTest::newRow("ok false with error") << 200 << QByteArray(R"({"ok":false,"message":"","error":"文件过大"})")
                                             << false << QStringLiteral("文件过大") << QString();
        // Only a JSON boolean counts: the string "true" is treated as a failure.
        QTest::newRow("ok as text") << 200 << QByteArray(R"({"ok":"true"})") << false << QStringLiteral("日志上传失败")
                                    << QString();
        // The status outranks the body. With a 500, "ok":true does not make a success, yet the
        // message in the body is still shown.
        QTest::newRow("500 with message") << 500 << QByteArray(R"({"ok":true,"message":"服务器维护中"})") << false
                                          << QStringLiteral("服务器维护中") << QString();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>ok</html>") << false << QStringLiteral("日志上传失败")
                                  << QString();
    }

    void replyDecidesTheOutcome()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QString, logId);
        FakeReply reply;
        reply.status = status;
        reply.body = body;
        m_backend->setRoute("POST", uploadPath, reply);
        MessageCapture log;
        auto logs = controller(base());
        QSignalSpy finished(logs.get(), &LogController::uploadFinished);

        QVERIFY(logs->uploadAllLogs(QStringLiteral("alice"), QString(), QStringLiteral("desktop")));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.size(), 1);
        // The signal carries success, message and log id in that order. The same message must also
        // show in uploadMessage(), and in errorMessage() only on failure.
        QCOMPARE(finished.first().at(0).toBool(), ok);
        QCOMPARE(finished.first().at(1).toString(), message);
        QCOMPARE(finished.first().at(2).toString(), logId);
        QCOMPARE(logs->uploadMessage(), message);
        QCOMPARE(logs->errorMessage(), ok ? QString() : message);
        QVERIFY(!logs->uploadBusy());
        QCOMPARE(
            log.starting(ok ? QStringLiteral("Log upload finished:") : QStringLiteral("Log upload failed:")).size(), 1);
        // What the server said back stays out of the log.
        QVERIFY(!log.anyContains(QStringLiteral("<html>")));
    }

    void droppedConnectionGivesTheNetworkText()
    {
        FakeReply reply;
        reply.closeConnection = true;
        m_backend->setRoute("POST", uploadPath, reply);
        auto logs = controller(base());
        QSignalSpy finished(logs.get(), &LogController::uploadFinished);

        QVERIFY(logs->uploadAllLogs(QStringLiteral("alice"), QString(), QStringLiteral("desktop")));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(0).toBool(), false);
        QVERIFY(!logs->errorMessage().isEmpty());
        // The network error's wording is not fixed by the test; it only has to be non-empty and
        // differ from the general text used when a reply was received but rejected.
        QVERIFY(logs->errorMessage() != QStringLiteral("日志上传失败"));
        QCOMPARE(logs->uploadMessage(), logs->errorMessage());
        QVERIFY(!logs->uploadBusy());
    }

    void secondUploadWhileBusyExportsNothing()
    {
        m_backend->setJsonRoute("POST", uploadPath, QJsonObject { { "ok", true }, { "logId", "L1" } }, 200, 400);
        auto logs = controller(base());
        QSignalSpy finished(logs.get(), &LogController::uploadFinished);
        QSignalSpy busyChanged(logs.get(), &LogController::uploadBusyChanged);

        QVERIFY(logs->uploadAllLogs(QStringLiteral("alice"), QString(), QStringLiteral("desktop")));
        const QString firstExport = logs->lastExportPath();
        // A later second, so a new export would get a new name.
        m_clock.advanceMs(1000);
        // The test does not run the event loop between the two calls, so the first reply cannot
        // have been handled yet. The refusal must come before the export step, otherwise a second
        // file would appear in the folder.
        QVERIFY(!logs->uploadAllLogs(QStringLiteral("alice"), QString(), QStringLiteral("desktop")));
        QCOMPARE(logs->errorMessage(), QStringLiteral("日志正在上传，请稍后"));
        QCOMPARE(logs->lastExportPath(), firstExport);
        QCOMPARE(exportFiles(), QStringList { QFileInfo(firstExport).fileName() });

        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.size(), 1);
        // One change to busy and one back. The refused call must add none.
        QCOMPARE(busyChanged.size(), 2);
        QCOMPARE(m_backend->requestsTo(uploadPath).size(), 1);
        QCOMPARE(logs->uploadMessage(), QStringLiteral("日志已上传，编号：L1"));

        // Once the reply is in, the next upload goes out with its own export.
        QVERIFY(logs->uploadAllLogs(QStringLiteral("alice"), QString(), QStringLiteral("desktop")));
        QVERIFY(logs->errorMessage().isEmpty());
        // The clock moved on by one second after the first export, so the new file has its own
        // name and the folder now holds two.
        QCOMPARE(exportFiles().size(), 2);
        QVERIFY(finished.wait(10000));
        QCOMPARE(m_backend->requestsTo(uploadPath).size(), 2);
    }

    void uploadThatCannotStart_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("emptyLogFolder");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty base") << QString() << false << QStringLiteral("日志上传地址未配置");
        QTest::newRow("blank base") << QStringLiteral(" \t ") << false << QStringLiteral("日志上传地址未配置");
        // "backend" is a marker, not an address. Qt Test fills the table before init() runs, so
        // the backend's address cannot be read here; the test body swaps it in.
        QTest::newRow("no log files") << QStringLiteral("backend") << true << QStringLiteral("日志文件不存在");
    }

    void uploadThatCannotStart()
    {
        QFETCH(QString, base);
        QFETCH(bool, emptyLogFolder);
        QFETCH(QString, error);
        if (emptyLogFolder)
            QVERIFY(QFile::remove(m_logs + QStringLiteral("/cashier-20261212.log")));
        // The fetched local named base hides the member function, hence this->base().
        auto logs = controller(base == QLatin1String("backend") ? this->base() : base);
        QSignalSpy busyChanged(logs.get(), &LogController::uploadBusyChanged);

        QVERIFY(!logs->uploadAllLogs(QStringLiteral("alice"), QString(), QStringLiteral("desktop")));
        QCOMPARE(logs->errorMessage(), error);
        QVERIFY(logs->uploadMessage().isEmpty());
        QVERIFY(!logs->uploadBusy());
        // A refused upload must not flicker through the busy state, not even briefly.
        QCOMPARE(busyChanged.size(), 0);
        QVERIFY(logs->lastExportPath().isEmpty());
        // The empty base is refused before anything is exported.
        if (!emptyLogFolder)
            QVERIFY(exportFiles().isEmpty());
        // Gives a request queued by mistake a chance to be sent before the backend is checked.
        QCoreApplication::processEvents();
        QVERIFY(m_backend->requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_LogController)
#include "tst_LogController.moc"
