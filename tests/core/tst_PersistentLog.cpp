#include "FileModes.h"
#include "TestFolders.h"
#include "core/LogFileStore.h"
#include "core/LogRedaction.h"
#include "core/PersistentLog.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Sends this process's standard error into a file while it lives.
class StderrCapture {
public:
    explicit StderrCapture(const QString& path)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file.setFileName(path);
        if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    QByteArray text()
    {
        restore();
        QFile file(m_file.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
        m_file.close();
    }
    QFile m_file;
    int m_saved = -1;
};

// Lowers the file size limit for this process (root included); the signal it
// raises is left as the code under test set it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }
    bool active() const { return m_active; }

private:
    rlimit m_saved {};
    bool m_active = false;
};

bool fileSizeSignalIgnored()
{
    struct sigaction current { };
    return ::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// True when this process holds the file open.
bool heldOpen(const QString& path)
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files);
    for (const QFileInfo& fd : fds) {
        if (fd.symLinkTarget() == wanted)
            return true;
    }
    return false;
}

} // namespace

// The process-wide log files: line format, routing, the daily file, pruning, redaction.
class tst_PersistentLog : public QObject {
    Q_OBJECT

private:
    static QString readAll(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    static bool makeFile(const QString& path, const QDateTime& modified)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("old line\n");
        // Flushed first, or closing the file would stamp it with the current time.
        file.flush();
        return file.setFileTime(modified, QFileDevice::FileModificationTime);
    }

    // Logs through the real handler, then gives Qt Test its own back.
    // This file's lines as a release build logs them: in a debug build each message also carries its
    // source location, which the handler writes after the text. A location a test gives stays.
    static void handleWithoutLocation(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (!context.file || !QByteArrayView(context.file).endsWith("tst_PersistentLog.cpp")) {
            installPersistentMessageHandler(type, context, message);
            return;
        }
        const QMessageLogContext bare(nullptr, 0, nullptr, context.category);
        installPersistentMessageHandler(type, bare, message);
    }

    template <typename F> void withHandler(F&& logSomething)
    {
        const QtMessageHandler previous = qInstallMessageHandler(handleWithoutLocation);
        logSomething();
        qInstallMessageHandler(previous);
    }

    QString freshDirectory(const QString& name)
    {
        const QString path = m_folders.root() + QLatin1Char('/') + name;
        QDir(path).removeRecursively();
        return path;
    }

    TestFolders m_folders;
    QDateTime m_now;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folders.isValid());
        const QString temp = m_folders.root() + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(temp));
        qputenv("TMPDIR", QFile::encodeName(temp));
        setPersistentLogClock([this] { return m_now; });
    }

    void cleanupTestCase()
    {
        setPersistentLogClock({});
        setPersistentLogDirectory(QString());
    }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        const QString stamp = QStringLiteral("2024-03-05 07:08:09.012 ");
        QTest::newRow("info") << int(QtInfoMsg) << QByteArray() << 0 << QStringLiteral("Persistent log directory: /x")
                              << stamp + QStringLiteral("INFO Persistent log directory: /x");
        QTest::newRow("debug") << int(QtDebugMsg) << QByteArray() << 0 << QStringLiteral("a b")
                               << stamp + QStringLiteral("DEBUG a b");
        QTest::newRow("warning") << int(QtWarningMsg) << QByteArray() << 0 << QStringLiteral("w")
                                 << stamp + QStringLiteral("WARN w");
        QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray() << 0 << QStringLiteral("c")
                                  << stamp + QStringLiteral("CRITICAL c");
        QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray() << 0 << QStringLiteral("f")
                               << stamp + QStringLiteral("FATAL f");
        QTest::newRow("with source") << int(QtWarningMsg) << QByteArray("PaymentController.cpp") << 118
                                     << QStringLiteral("payment failed: code=5")
                                     << stamp
                + QStringLiteral("WARN payment failed: code=5 (PaymentController.cpp:118)");
        QTest::newRow("file without line")
            << int(QtInfoMsg) << QByteArray("x.cpp") << 0 << QStringLiteral("m") << stamp + QStringLiteral("INFO m");
        QTest::newRow("chinese") << int(QtInfoMsg) << QByteArray() << 0 << QStringLiteral("收款成功")
                                 << stamp + QStringLiteral("INFO 收款成功");
    }

    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        const QMessageLogContext context(file.isEmpty() ? nullptr : file.constData(), line, nullptr, "cashier.core");
        const QDateTime time(QDate(2024, 3, 5), QTime(7, 8, 9, 12));
        QCOMPARE(formatPersistentLogLine(QtMsgType(type), context, message, time), expected);
    }

    // Lines of the daily file are written without a text of their own, the time from the second
    // before: each holds the very bytes the line's text has, across seconds, days and zones.
    void fileLineIsTheFormattedLine_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<QString>("localTime");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
        };
        const QByteArray none;
        const QString text = QStringLiteral("Payment receipt print: source= subscription orderId= 17");
        // In order: each row's second follows the row before's, or is the same second again.
        QTest::newRow("last millisecond") << QByteArray("UTC") << utc(2024, 3, 5, 7, 8, 9, 999)
                                          << QStringLiteral("2024-03-05 07:08:09.999") << none << text;
        QTest::newRow("next second") << QByteArray("UTC") << utc(2024, 3, 5, 7, 8, 10, 0)
                                     << QStringLiteral("2024-03-05 07:08:10.000") << none << text;
        QTest::newRow("same second again") << QByteArray("UTC") << utc(2024, 3, 5, 7, 8, 10, 42)
                                           << QStringLiteral("2024-03-05 07:08:10.042") << none << text;
        QTest::newRow("end of the year") << QByteArray("UTC") << utc(2024, 12, 31, 23, 59, 59, 999)
                                         << QStringLiteral("2024-12-31 23:59:59.999") << none << text;
        QTest::newRow("new year") << QByteArray("UTC") << utc(2025, 1, 1, 0, 0, 0, 1)
                                  << QStringLiteral("2025-01-01 00:00:00.001") << none << text;
        QTest::newRow("before 1970") << QByteArray("UTC") << utc(1969, 12, 31, 23, 59, 59, 500)
                                     << QStringLiteral("1969-12-31 23:59:59.500") << none << text;
        QTest::newRow("half-hour zone") << QByteArray("Asia/Kolkata") << utc(2024, 3, 5, 18, 30, 0, 5)
                                        << QStringLiteral("2024-03-06 00:00:00.005") << none << text;
        QTest::newRow("quarter-hour zone") << QByteArray("Australia/Eucla") << utc(2024, 3, 5, 20, 0, 0, 250)
                                           << QStringLiteral("2024-03-06 04:45:00.250") << none << text;
        QTest::newRow("before summer time") << QByteArray("Europe/Berlin") << utc(2024, 3, 31, 0, 59, 59, 999)
                                            << QStringLiteral("2024-03-31 01:59:59.999") << none << text;
        QTest::newRow("summer time") << QByteArray("Europe/Berlin") << utc(2024, 3, 31, 1, 0, 0, 0)
                                     << QStringLiteral("2024-03-31 03:00:00.000") << none << text;
        QTest::newRow("west of Greenwich") << QByteArray("America/St_Johns") << utc(2024, 7, 1, 2, 29, 59, 7)
                                           << QStringLiteral("2024-06-30 23:59:59.007") << none << text;
        QTest::newRow("chinese and a pair")
            << QByteArray("UTC") << utc(2024, 7, 1, 8, 0, 0, 0) << QStringLiteral("2024-07-01 08:00:00.000") << none
            << QStringLiteral("微信收款 12.34 元 \U0001F600 %1 %2");
        QTest::newRow("lone surrogates") << QByteArray("UTC") << utc(2024, 7, 1, 8, 0, 1, 0)
                                         << QStringLiteral("2024-07-01 08:00:01.000") << none
                                         << QString(QChar(0xDC00)) + QStringLiteral("a=") + QChar(0xD800);
        QTest::newRow("secret") << QByteArray("UTC") << utc(2024, 7, 1, 8, 0, 2, 0)
                                << QStringLiteral("2024-07-01 08:00:02.000") << none
                                << QStringLiteral("login token= abc 收款");
        QTest::newRow("source location") << QByteArray("UTC") << utc(2024, 7, 1, 8, 0, 3, 0)
                                         << QStringLiteral("2024-07-01 08:00:03.000")
                                         << QByteArray("src/app/Startup.cpp") << text;
        QTest::newRow("placeholder in the file name")
            << QByteArray("UTC") << utc(2024, 7, 1, 8, 0, 4, 0) << QStringLiteral("2024-07-01 08:00:04.000")
            << QByteArray("qrc:/a%2b.qml") << text;
        QTest::newRow("file name not ASCII")
            << QByteArray("UTC") << utc(2024, 7, 1, 8, 0, 5, 0) << QStringLiteral("2024-07-01 08:00:05.000")
            << QByteArray("qml/收款.qml") << text;
    }

    void fileLineIsTheFormattedLine()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, utc);
        QFETCH(QString, localTime);
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        const QByteArray savedZone = qgetenv("TZ");
        qputenv("TZ", zone);
        ::tzset();
        const auto restoreZone = qScopeGuard([&savedZone] {
            if (savedZone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", savedZone);
            ::tzset();
        });
        m_now = utc.toLocalTime();
        const QString directory = freshDirectory(QStringLiteral("logs-line-bytes"));
        setPersistentLogDirectory(directory);
        const QMessageLogContext context(file.isEmpty() ? nullptr : file.constData(), 27, nullptr, "default");
        installPersistentMessageHandler(QtInfoMsg, context, message);
        const QString expected = formatPersistentLogLine(QtInfoMsg, context, message, m_now);
        QVERIFY2(expected.startsWith(localTime + QStringLiteral(" INFO ")), qPrintable(expected));
        QFile written(dailyLogFilePath(directory, m_now.date()));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), expected.toUtf8() + '\n');
        setPersistentLogDirectory(QString());
    }

    void redaction_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, const char* message, const char* expected) {
            QTest::newRow(name) << QString::fromUtf8(message) << QString::fromUtf8(expected);
        };
        row("debug-stream token", "login ok token= abcDEF123 user= 7", "login ok token= <redacted> user= 7");
        row("camel-case key", "accessToken=eyJhbGciOi.x-y", "accessToken=<redacted>");
        row("quoted value", "refresh_token: \"abc def\"", "refresh_token: \"<redacted>\"");
        row("json body", "{\"password\":\"p@ss w0rd\",\"user\":\"a\"}", "{\"password\":\"<redacted>\",\"user\":\"a\"}");
        row("bearer header", "Authorization: Bearer abc.def", "Authorization: <redacted> <redacted>");
        row("url user info and query", "GET https://user:pw@api.example.invalid/v1/orders?page=2&sign=abc done",
            "GET https://api.example.invalid/v1/orders done");
        row("protected value", "stored value localv1:AAEC:xyz", "stored value localv1:<redacted>");
        row("payment code", "scan authCode=134567890123456789", "scan authCode=<redacted>");
        row("milestone untouched", "Startup milestone: application-created elapsedMs= 12",
            "Startup milestone: application-created elapsedMs= 12");
        row("flags untouched", "session hasToken= true generation= 3", "session hasToken= true generation= 3");
        row("chinese untouched", "设置已保存", "设置已保存");
        row("request log markers kept",
            "HTTP begin: {\"body\":{\"password\":\"<redacted:chars=8>\",\"token\":\"<redacted>\"},"
            "\"secret\":\"<object:keys=2>\",\"auth_code\":\"<array:count=3>\"}",
            "HTTP begin: {\"body\":{\"password\":\"<redacted:chars=8>\",\"token\":\"<redacted>\"},"
            "\"secret\":\"<object:keys=2>\",\"auth_code\":\"<array:count=3>\"}");
        row("answer reader marker kept", "Payment data: authCode=<redacted:18> amount=100",
            "Payment data: authCode=<redacted:18> amount=100");
        row("secret behind a marker", "password=<redacted:8>hunter2 token=\"<redacted>x\"",
            "password=<redacted> token=\"<redacted>\"");
        // A letter the patterns take without case though it is no ASCII.
        row("Kelvin sign in the key", "api_\u212Aey: abc", "api_\u212Aey: <redacted>");
        row("key and code spellings", "API-Key=k1 pay_code: 12 PaymentCode=34 auth-code=56",
            "API-Key=<redacted> pay_code: <redacted> PaymentCode=<redacted> auth-code=<redacted>");
        row("other key spellings", "pwd=1 passwd=2 apikey=3 paycode=4 payment-code=5 client_secret=6 auth_code=7",
            "pwd=<redacted> passwd=<redacted> apikey=<redacted> paycode=<redacted> payment-code=<redacted> "
            "client_secret=<redacted> auth_code=<redacted>");
        row("basic header", "header Basic dXNlcjpwdw==", "header Basic <redacted>");
        row("dpapi value", "stored dpapi:AQID", "stored dpapi:<redacted>");
        row("names that only end in key or code untouched", "dedupKey= k1 paymentMethodCode= 2 keys= 3",
            "dedupKey= k1 paymentMethodCode= 2 keys= 3");
        // A key ending in or made of a secret's name, in camel or snake case.
        row("camel-case password", "userPassword=hunter2", "userPassword=<redacted>");
        row("snake-case password", "new_password=hunter2", "new_password=<redacted>");
        row("camel-case pwd", "loginPwd=hunter2", "loginPwd=<redacted>");
        row("camel-case secret", "appSecret=s3cr3t", "appSecret=<redacted>");
        row("snake-case secret", "push_secret=s3cr3t", "push_secret=<redacted>");
        row("camel-case push secret", "pushSecret=s3cr3t", "pushSecret=<redacted>");
        row("secret first in the key", "secretKey=s3cr3t", "secretKey=<redacted>");
        row("json secret first in the key", "{\"secret_key\":\"s3cr3t\",\"id\":1}",
            "{\"secret_key\":\"<redacted>\",\"id\":1}");
        row("camel-case session token", "sessionToken=eyJhbGciOi", "sessionToken=<redacted>");
        row("camel-case zel token", "zelToken=eyJhbGciOi", "zelToken=<redacted>");
        row("full-width colon", "token：eyJhbGciOi", "token：<redacted>");
        row("full-width equals", "refreshToken＝eyJhbGciOi", "refreshToken＝<redacted>");
        row("bearer without a separator", "Authorization Bearer eyJhbGciOi", "Authorization Bearer <redacted>");
        row("json-escaped key", "{\"\\u0074oken\":\"eyJhbGciOi\"}", "{\"\\u0074oken\":\"<redacted>\"}");
        row("key inside another key's value", "request path=/api/v1/orders?accessToken=abc&page=2",
            "request path=/api/v1/orders?accessToken=<redacted>&page=2");
        row("quoted secret cut short", "login body={\"password\":\"hunter 2",
            "login body={\"password\":\"<redacted>\"");
        row("key after an escaped line break", "body=a\\ntoken=abc", "body=a\\ntoken=<redacted>");
        row("flags of secret keys untouched", "push hasSecret= true hasToken=false",
            "push hasSecret= true hasToken=false");
        // A backend answer's card data, signature and session keys; its order, amount and state stay.
        row("payment answer keys",
            "data={\"orderId\":7001,\"amount\":12.5,\"status\":\"SUCCESS\",\"sign\":\"9f8e7d6c5b4a\","
            "\"cardNo\":\"0000021234567890123\",\"pin\":\"123456\",\"cvv\":\"321\",\"buyerPhone\":\"13812345678\","
            "\"private_key\":\"MIIEvQIBADANBg\",\"ticket\":\"kgt8ON7yVITDhtdw\",\"sessionId\":\"s-77aa99bb\","
            "\"smsCode\":\"482913\"}",
            "data={\"orderId\":7001,\"amount\":12.5,\"status\":\"SUCCESS\",\"sign\":\"<redacted>\","
            "\"cardNo\":\"<redacted>0123\",\"pin\":\"<redacted>\",\"cvv\":\"<redacted>\",\"buyerPhone\":\"<redacted>"
            "5678\","
            "\"private_key\":\"<redacted>\",\"ticket\":\"<redacted>\",\"sessionId\":\"<redacted>\","
            "\"smsCode\":\"<redacted>\"}");
        row("other spellings of those keys",
            "paySign=ab12 card_number=4111111111111111 PIN=1234 cvv2=999 mobile=13912345678 privateKey=k1 "
            "gate_ticket=t1 JSESSIONID=ab12 sms_code=55 phoneNumber=+8613812345678",
            "paySign=<redacted> card_number=<redacted>1111 PIN=<redacted> cvv2=<redacted> mobile=<redacted>5678 "
            "privateKey=<redacted> gate_ticket=<redacted> JSESSIONID=<redacted> sms_code=<redacted> "
            "phoneNumber=<redacted>5678");
        row("phone as a number", "{\"buyerPhone\":13812345678,\"amount\":100}",
            "{\"buyerPhone\":<redacted>5678,\"amount\":100}");
        row("short phone hidden whole", "buyerPhone=5678 status=1", "buyerPhone=<redacted> status=1");
        row("last four kept once masked", "cardNo=<redacted>0123", "cardNo=<redacted>0123");
        row("cookie header", "Cookie: SESSION=abc123; theme=dark", "Cookie: <redacted>");
        row("set-cookie header", "Set-Cookie: SESSION=abc123; Path=/; HttpOnly", "Set-Cookie: <redacted>");
        row("cookie in json", "{\"Set-Cookie\":\"SESSION=abc; Path=/\",\"id\":3}",
            "{\"Set-Cookie\":\"<redacted>\",\"id\":3}");
        row("token in json text held in a string",
            "data={\"orderId\":7,\"extra\":\"{\\\"token\\\":\\\"eyJhbGciOi\\\",\\\"orderNo\\\":\\\"N1\\\"}\"}",
            "data={\"orderId\":7,\"extra\":\"{\\\"token\\\":\\\"<redacted>\\\",\\\"orderNo\\\":\\\"N1\\\"}\"}");
        row("json text held twice in strings",
            "{\"a\":\"{\\\"b\\\":\\\"{\\\\\\\"sign\\\\\\\":\\\\\\\"x1\\\\\\\",\\\\\\\"id\\\\\\\":2}\\\"}\"}",
            "{\"a\":\"{\\\"b\\\":\\\"{\\\\\\\"sign\\\\\\\":\\\\\\\"<redacted>\\\\\\\",\\\\\\\"id\\\\\\\":2}\\\"}\"}");
        row("names that only look alike untouched",
            "signType=MD5 pinyin=ab ticketCount=2 sessionCount=3 design=flat phoneCount=1 cardType=DEBIT",
            "signType=MD5 pinyin=ab ticketCount=2 sessionCount=3 design=flat phoneCount=1 cardType=DEBIT");
        // Ordinary words that only look alike.
        row("tokenizer untouched", "speech tokenizer=bpe tokens= 512", "speech tokenizer=bpe tokens= 512");
        row("passwordless as a word untouched", "passwordless login enabled: yes", "passwordless login enabled: yes");
        row("basic as a word untouched", "Switched to basic layout", "Switched to basic layout");
    }

    void redaction()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(redactLogSecrets(message), expected);
        // A line the quick look passes is written as it is: it must not hide a secret.
        if (expected != message)
            QVERIFY(mayHoldLogSecrets(message));
    }

    // Lines that carried a secret past the redaction, logged through the real handler and read back
    // from the day's file: the secret is gone from the file, what helps support stays.
    void hostileLinesAreMaskedInTheFile_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("secret"); // empty: the line holds none
        auto row = [](const char* name, const char* message, const char* expected, const char* secret) {
            QTest::newRow(name) << QString::fromUtf8(message) << QString::fromUtf8(expected)
                                << QString::fromUtf8(secret);
        };
        row("customer code in a payment answer",
            "Payment answer: {\"code\":\"134567890123456789\",\"status\":\"PAYING\"}",
            "Payment answer: {\"code\":\"<redacted>\",\"status\":\"PAYING\"}", "4567890123");
        row("customer code as a plain value", "scan code=134567890123456789 source=wedge",
            "scan code=<redacted> source=wedge", "4567890123");
        row("result codes kept", "HTTP answer: {\"code\":0,\"msg\":\"ok\"} code=40001 code=SUCCESS",
            "HTTP answer: {\"code\":0,\"msg\":\"ok\"} code=40001 code=SUCCESS", "");
        row("passphrase", "vault unlock passphrase=c0rrect-h0rse ok", "vault unlock passphrase=<redacted> ok",
            "c0rrect-h0rse");
        row("credential", "gateway credential=gw-5tq9x user=7", "gateway credential=<redacted> user=7", "gw-5tq9x");
        row("password under its Chinese name", "登录密码=hunter2 门店=1", "登录密码=<redacted> 门店=1", "hunter2");
        row("Chinese name and full-width colon", "支付码：134567890123456789", "支付码：<redacted>", "4567890123");
        row("url-encoded key and value", "callback state=page%3D2%26token%3Dq7Zk29xA%26id%3D3",
            "callback state=page%3D2%26token%3D<redacted>%26id%3D3", "q7Zk29xA");
        row("url-encoded json", "redirect body=%7B%22accessToken%22%3A%22q7Zk29xA%22%2C%22id%22%3A7%7D",
            "redirect body=%7B%22accessToken%22%3A%22<redacted>%22%2C%22id%22%3A7%7D", "q7Zk29xA");
        row("bare web token", "session kept eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI3In0.c2lnbmF0dXJlX3g for 7",
            "session kept <redacted> for 7", "c2lnbmF0dXJlX3g");
        row("card number in groups", "refund to card 0000 0212 3456 7890 123 done",
            "refund to card <redacted>0123 done", "3456 7890");
        row("card number in groups after its key", "cardNo=0000-0212-3456-7890 bank=TESTBANK",
            "cardNo=<redacted>7890 bank=TESTBANK", "0212-3456");
        row("times and order ids kept", "order 9223372036854775807 paid at 2024-03-05 07:08:09",
            "order 9223372036854775807 paid at 2024-03-05 07:08:09", "");
        // "{lone}" stands for a surrogate without its pair, as the JSON reader makes of "\ud800": it
        // reaches the file as U+FFFD, and none of the secrets beside it does.
        row("secrets beside a lone surrogate",
            "answer note={lone} auth Bearer q7Zk29xAq7 jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI3In0.c2lnbmF0dXJlX3g "
            "cb=page%3D2%26token%3Dq7Zk29xB card 0000 0212 3456 7890 123 via https://bob:pw7x@pay.example.invalid/cb",
            "answer note=\xef\xbf\xbd auth Bearer <redacted> jwt <redacted> cb=page%3D2%26token%3D<redacted> card "
            "<redacted>0123 via https://pay.example.invalid/cb",
            "q7Zk29xA|c2lnbmF0dXJlX3g|3456 7890|pw7x");
        row("openid of a payer", "answer {\"openid\":\"oWx_payer_1_abcdefgh\",\"amount\":1200}",
            "answer {\"openid\":\"<redacted>\",\"amount\":1200}", "payer_1");
        row("secret in markup", "notify <xml><secret>s3cr3tValue9</secret><total_fee>1200</total_fee></xml>",
            "notify <xml><secret><redacted></secret><total_fee>1200</total_fee></xml>", "s3cr3tValue9");
        row("payment code in markup",
            "pay <xml><auth_code><![CDATA[134567890123456789]]></auth_code><code>0</code></xml>",
            "pay <xml><auth_code><![CDATA[<redacted>]]></auth_code><code>0</code></xml>", "4567890123");
        row("mobile number alone in a sentence", "customer called back on 13812345678 about order 7001",
            "customer called back on <redacted>5678 about order 7001", "1381234");
        row("payment code after its Chinese name and a blank", "scan 付款码 134567890123456789 ok",
            "scan 付款码 <redacted> ok", "4567890123");
        row("member code", "member pay {\"memberCode\":\"M88002211\",\"useBalance\":true}",
            "member pay {\"memberCode\":\"<redacted>\",\"useBalance\":true}", "M88002211");
        row("numbers that are no mobile number kept",
            "order 20260412000123 at 1712345678901 amount 13800 id 12345678901 v1.13812345678",
            "order 20260412000123 at 1712345678901 amount 13800 id 12345678901 v1.13812345678", "");
        row("Chinese names in a sentence kept", "验证码已发送 密码 错误 手机号 未填",
            "验证码已发送 密码 错误 手机号 未填", "");
    }

    void hostileLinesAreMaskedInTheFile()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QFETCH(QString, secret);
        // The lone half as an answer's JSON text gives it.
        const QString lone = QJsonDocument::fromJson(R"({"m":"\ud800"})").object().value(u"m").toString();
        QCOMPARE(lone.size(), 1);
        message.replace(QStringLiteral("{lone}"), lone);
        m_now = QDateTime(QDate(2024, 5, 1), QTime(9, 0));
        const QString directory = freshDirectory(QStringLiteral("logs-hostile"));
        setPersistentLogDirectory(directory);
        {
            // The writer thread, as the station runs it.
            const ScopedPersistentLogWriter writer;
            withHandler([&message] { qInfo().noquote() << message; });
        }
        setPersistentLogDirectory(QString());

        const QString written = readAll(dailyLogFilePath(directory, m_now.date()));
        QVERIFY2(written.endsWith(QStringLiteral(" INFO ") + expected + QLatin1Char('\n')), qPrintable(written));
        for (const QString& part : secret.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            QVERIFY2(!written.contains(part), qPrintable(written));
    }

    void linesGoToStartupLogUntilTheDirectoryIsSet()
    {
        m_now = QDateTime(QDate(2024, 4, 1), QTime(10, 0));
        const QString directory = freshDirectory(QStringLiteral("logs-routing"));
        QCOMPARE(startupLogFilePath(), m_folders.runtimeDir() + QStringLiteral("/jglszzq-neijdbx-startup.log"));
        QFile::remove(startupLogFilePath());
        setPersistentLogDirectory(QString());

        withHandler([] { qInfo() << "before directory"; });
        setPersistentLogDirectory(directory + QStringLiteral("/./"));
        QCOMPARE(persistentLogDirectory(), QDir::cleanPath(directory));
        QVERIFY(QDir(directory).exists());
        withHandler([] {
            qWarning().noquote() << "after directory:"
                                 << "收银";
        });

        const QString startup = readAll(startupLogFilePath());
        const QString daily = readAll(directory + QStringLiteral("/cashier-20240401.log"));
        QCOMPARE(dailyLogFilePath(directory), directory + QStringLiteral("/cashier-20240401.log"));
        static const QRegularExpression startupLine(
            QStringLiteral("^2024-04-01 10:00:00\\.000 INFO before directory\n$"));
        QVERIFY2(startupLine.match(startup).hasMatch(), qPrintable(startup));
        QCOMPARE(daily, QStringLiteral("2024-04-01 10:00:00.000 WARN after directory: 收银\n"));

        // An empty directory sends lines back to the start-up log.
        setPersistentLogDirectory(QString());
        withHandler([] { qInfo("back again"); });
        QVERIFY(readAll(startupLogFilePath()).endsWith(QStringLiteral("INFO back again\n")));
    }

    // Written before the log folder is known, on a machine other users may share: never in
    // the shared temporary folder, and only this user can read it.
    void startupLogIsPrivate_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("inRuntime");
        QTest::newRow("private runtime folder") << QStringLiteral("private") << true;
        QTest::newRow("runtime folder others can enter") << QStringLiteral("open") << false;
        QTest::newRow("runtime folder behind a link") << QStringLiteral("link") << false;
        QTest::newRow("no runtime folder") << QString() << false;
    }

    void startupLogIsPrivate()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, inRuntime);
        const ScopedUmask umask(022);
        const QString open = freshDirectory(QStringLiteral("open-runtime"));
        QVERIFY(QDir().mkpath(open));
        QVERIFY(QFile::setPermissions(open,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther));
        const QString link = m_folders.root() + QStringLiteral("/runtime-link");
        QFile::remove(link);
        QVERIFY(QFile::link(m_folders.runtimeDir(), link));
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        if (runtime == QLatin1String("open"))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
        else if (runtime == QLatin1String("link"))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(link));
        else if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        const QString path = startupLogFilePath();
        setPersistentLogDirectory(QString());
        QFile::remove(path);
        withHandler([] { qInfo("private line"); });
        qputenv("XDG_RUNTIME_DIR", saved);

        QCOMPARE(path,
            (inRuntime ? m_folders.runtimeDir() : m_folders.cacheHome())
                + QStringLiteral("/jglszzq-neijdbx-startup.log"));
        QVERIFY2(readAll(path).endsWith(QStringLiteral("INFO private line\n")), qPrintable(readAll(path)));
        QCOMPARE(fileMode(path), 0600);
        QFile::remove(path);
    }

    // A link planted where the start-up log goes, before the station starts, is not
    // followed: the line is lost and said so once on the console, and the file the link
    // names is untouched.
    void startupLogDoesNotFollowALink()
    {
        // Another file is open, as before a start.
        const QString daily = freshDirectory(QStringLiteral("logs-before-link"));
        setPersistentLogDirectory(daily);
        withHandler([] { qInfo("daily line"); });
        const QString path = startupLogFilePath();
        QFile::remove(path);
        const QString victim = m_folders.root() + QStringLiteral("/victim.txt");
        QFile target(victim);
        QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        target.write("someone else's file\n");
        target.close();
        QVERIFY(QFile::link(victim, path));

        setPersistentLogDirectory(QString());
        StderrCapture errors(m_folders.root() + QStringLiteral("/link-stderr.txt"));
        withHandler([] { qInfo("after the link"); });
        const QByteArray console = errors.text();
        QCOMPARE(readAll(victim), QStringLiteral("someone else's file\n"));
        QVERIFY2(console.contains("persistent log write failed"), console.constData());
        QVERIFY(QFileInfo(path).isSymLink());
        QFile::remove(path);
        // The next start-up log is an ordinary file again.
        withHandler([] { qInfo("after the link is gone"); });
        QCOMPARE(fileMode(path), 0600);
        QVERIFY(readAll(path).endsWith(QStringLiteral("INFO after the link is gone\n")));
        QFile::remove(path);
    }

    void firstLineAfterMidnightOpensNewFileAndPrunesOnce()
    {
        const QString directory = freshDirectory(QStringLiteral("logs-midnight"));
        m_now = QDateTime(QDate(2024, 5, 6), QTime(23, 59, 59, 500));
        setPersistentLogDirectory(directory);
        // Placed after today's prune: it stays until the next day's first line.
        const QString old = directory + QStringLiteral("/cashier-20240420.log");
        QVERIFY(makeFile(old, QDateTime(QDate(2024, 4, 20), QTime(12, 0))));
        withHandler([] { qInfo("late"); });
        QVERIFY(QFile::exists(old));

        m_now = QDateTime(QDate(2024, 5, 7), QTime(0, 0, 0, 500));
        withHandler([] { qInfo("early"); });
        QVERIFY(!QFile::exists(old));
        QCOMPARE(readAll(directory + QStringLiteral("/cashier-20240506.log")),
            QStringLiteral("2024-05-06 23:59:59.500 INFO late\n"));
        QCOMPARE(readAll(directory + QStringLiteral("/cashier-20240507.log")),
            QStringLiteral("2024-05-07 00:00:00.500 INFO early\n"));

        // Later the same day nothing is pruned again.
        QVERIFY(makeFile(old, QDateTime(QDate(2024, 4, 20), QTime(12, 0))));
        m_now = m_now.addSecs(3600);
        withHandler([] { qInfo("later"); });
        QVERIFY(QFile::exists(old));
        setPersistentLogDirectory(QString());
    }

    void pruning_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ageMinutes");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<bool>("removed");
        const int day = 24 * 60;
        QTest::newRow("7 days and 1 minute")
            << QStringLiteral("cashier-a.log") << 7 * day + 1 << false << false << true;
        QTest::newRow("6 days 23 hours") << QStringLiteral("cashier-b.log") << 7 * day - 60 << false << false << false;
        QTest::newRow("read-only") << QStringLiteral("cashier-c.log") << 30 * day << true << false << false;
        QTest::newRow("not a .log file") << QStringLiteral("cashier-d.txt") << 30 * day << false << false << false;
        QTest::newRow("backup of a log") << QStringLiteral("cashier-e.log.bak") << 30 * day << false << false << false;
        QTest::newRow("folder named .log") << QStringLiteral("folder.log") << 30 * day << false << true << false;
    }

    void pruning()
    {
        QFETCH(QString, name);
        QFETCH(int, ageMinutes);
        QFETCH(bool, readOnly);
        QFETCH(bool, directory);
        QFETCH(bool, removed);
        const QString folder = freshDirectory(QStringLiteral("logs-prune"));
        QVERIFY(QDir().mkpath(folder));
        m_now = QDateTime::currentDateTime();
        const QString path = folder + QLatin1Char('/') + name;
        const QDateTime modified = m_now.addSecs(-qint64(ageMinutes) * 60);
        if (directory) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(makeFile(path, modified));
            if (readOnly)
                QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        pruneOldLogs(folder);
        QCOMPARE(!QFileInfo::exists(path), removed);
    }

    void missingFolderIsNotPruned()
    {
        pruneOldLogs(m_folders.root() + QStringLiteral("/no-such-folder"));
        QVERIFY(!QFileInfo::exists(m_folders.root() + QStringLiteral("/no-such-folder")));
    }

    void uncreatableDirectoryLosesLinesQuietly()
    {
        m_now = QDateTime(QDate(2024, 6, 1), QTime(9, 0));
        setPersistentLogDirectory(QStringLiteral("/proc/no-such/logs"));
        withHandler([] { qWarning("dropped line"); });
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/no-such/logs")));
        appendLogLine(QStringLiteral("/proc/no-such/x.log"), QStringLiteral("x"));
        setPersistentLogDirectory(QString());
    }

    void dailyFileStaysOpenAndComesBackWhenRemoved()
    {
        m_now = QDateTime(QDate(2024, 8, 1), QTime(9, 0));
        const QString directory = freshDirectory(QStringLiteral("logs-open"));
        setPersistentLogDirectory(directory);
        const QString path = dailyLogFilePath(directory);
        withHandler([] { qInfo("first"); });
        QVERIFY(heldOpen(path));
        QVERIFY(QFile::remove(path));
        withHandler([] { qInfo("second"); });
        QCOMPARE(readAll(path), QStringLiteral("2024-08-01 09:00:00.000 INFO second\n"));
        setPersistentLogDirectory(QString());
        withHandler([] { qInfo("to the start-up log"); });
        QVERIFY(!heldOpen(path));
    }

    void fullFileMovesToItsSpillFile()
    {
        m_now = QDateTime(QDate(2024, 8, 2), QTime(9, 0));
        const QString directory = freshDirectory(QStringLiteral("logs-cap"));
        QVERIFY(QDir().mkpath(directory));
        const QString daily = directory + QStringLiteral("/cashier-20240802.log");
        const QString spill = directory + QStringLiteral("/cashier-20240802-1.log");
        // A file of an earlier run that is already over the limit moves at the first line.
        QVERIFY(makeFile(daily, m_now));
        QVERIFY(QFile::resize(daily, 2000));
        setPersistentLogSizeLimit(1000);
        setPersistentLogDirectory(directory);
        withHandler([] {
            for (int i = 0; i < 40; ++i)
                qInfo("line index=%02d %s", i, QByteArray(40, 'x').constData());
        });
        setPersistentLogSizeLimit(0);
        setPersistentLogDirectory(QString());

        QVERIFY(QFileInfo(daily).size() <= 1000);
        QVERIFY(QFileInfo(spill).size() <= 1000);
        // The newest lines survive, in order, spill first; nothing else is created.
        const QStringList lines = (readAll(spill) + readAll(daily)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 15);
        for (int k = 0; k < lines.size(); ++k) {
            const int index = 40 - lines.size() + k;
            QVERIFY2(lines.at(k).contains(QStringLiteral("line index=%1 ").arg(index, 2, 10, QLatin1Char('0'))),
                qPrintable(lines.at(k)));
        }
        QCOMPARE(
            QDir(directory).entryList(QDir::Files), QStringList({ "cashier-20240802-1.log", "cashier-20240802.log" }));
    }

    void failedWritesAreReportedOnceAndNeverKill()
    {
        m_now = QDateTime(QDate(2024, 8, 3), QTime(9, 0));
        const QString directory = freshDirectory(QStringLiteral("logs-full"));
        setPersistentLogDirectory(directory);
        const QString path = dailyLogFilePath(directory);
        withHandler([] { qInfo("before the limit"); });
        QVERIFY(fileSizeSignalIgnored());
        const qint64 before = QFileInfo(path).size();
        QByteArray reported;
        {
            StderrCapture capture(m_folders.root() + QStringLiteral("/stderr.txt"));
            FileSizeLimit limit(rlim_t(before + 100));
            QVERIFY(limit.active());
            // Past the limit the kernel sends SIGXFSZ, which would end the process.
            withHandler([] {
                for (int i = 0; i < 5; ++i)
                    qInfo("over the limit %d %s", i, QByteArray(60, 'y').constData());
            });
            reported = capture.text();
        }
        QCOMPARE(reported.count("persistent log write failed"), 1);
        QVERIFY2(reported.contains(QFile::encodeName(path)), reported.constData());

        // Room again: lines go on, whole.
        withHandler([] { qInfo("after the limit"); });
        setPersistentLogDirectory(QString());
        const QStringList lines = readAll(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.first().endsWith(QStringLiteral("INFO before the limit")));
        QVERIFY(lines.last().endsWith(QStringLiteral("INFO after the limit")));
        for (const QString& line : lines)
            QVERIFY2(line.startsWith(QStringLiteral("2024-08-03 09:00:00.000 INFO ")), qPrintable(line));
    }

    // While the writer runs, info lines reach the file from its thread, a moment later; flushing and
    // reading the files for an export write them at once.
    void writerWritesInfoLinesLater()
    {
        m_now = QDateTime(QDate(2024, 9, 1), QTime(9, 0));
        const QString directory = freshDirectory(QStringLiteral("logs-writer"));
        setPersistentLogDirectory(directory);
        const QString path = dailyLogFilePath(directory);
        const ScopedPersistentLogWriter writer;
        withHandler([] { qInfo("first from the writer"); });
        QTRY_COMPARE_WITH_TIMEOUT(
            readAll(path), QStringLiteral("2024-09-01 09:00:00.000 INFO first from the writer\n"), 5000);

        withHandler([] { qInfo("before the export"); });
        const QString exported = m_folders.root() + QStringLiteral("/writer-export.log");
        QVERIFY(LogFileStore(directory).exportTodayLog(exported, m_now.date()));
        QVERIFY2(readAll(exported).contains(QStringLiteral("INFO before the export")), qPrintable(readAll(exported)));

        withHandler([] { qInfo("before the flush"); });
        flushPersistentLog();
        QVERIFY(readAll(path).endsWith(QStringLiteral("INFO before the flush\n")));
        setPersistentLogDirectory(QString());
    }

    // A warning and worse is in the file when the call returns, after every line logged before it;
    // stopping the writer leaves nothing behind, and later lines are written at once again.
    void warningsAndStoppingLoseNothing()
    {
        m_now = QDateTime(QDate(2024, 9, 2), QTime(9, 0));
        const QString directory = freshDirectory(QStringLiteral("logs-warning"));
        setPersistentLogDirectory(directory);
        const QString path = dailyLogFilePath(directory);
        startPersistentLogWriter();
        withHandler([] {
            for (int i = 0; i < 50; ++i)
                qInfo("queued index=%02d", i);
            qWarning("warned");
        });
        QStringList lines = readAll(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 51);
        for (int i = 0; i < 50; ++i)
            QVERIFY2(lines.at(i).endsWith(QStringLiteral("INFO queued index=%1").arg(i, 2, 10, QLatin1Char('0'))),
                qPrintable(lines.at(i)));
        QCOMPARE(lines.last(), QStringLiteral("2024-09-02 09:00:00.000 WARN warned"));

        withHandler([] { qInfo("left at the stop"); });
        stopPersistentLogWriter();
        QVERIFY(readAll(path).endsWith(QStringLiteral("INFO left at the stop\n")));
        withHandler([] { qInfo("after the stop"); });
        QVERIFY(readAll(path).endsWith(QStringLiteral("INFO after the stop\n")));
        setPersistentLogDirectory(QString());
    }

    // Qt's own words for a missing sound server are the machine's state, written at info; the same
    // words from the station's own code, other Qt warnings and worse levels keep theirs.
    void soundServerAbsenceIsWrittenAtInfo_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("level");
        const QString pulse = QStringLiteral("PulseAudioService: pa_context_connect() failed");
        const QString sink = QStringLiteral("Warning: \"Failed to connect: Connection refused\"");
        QTest::newRow("device list without a server")
            << int(QtWarningMsg) << QByteArray("default") << pulse << QStringLiteral("INFO");
        QTest::newRow("player's sink refused")
            << int(QtWarningMsg) << QByteArray("qt.multimedia.player") << sink << QStringLiteral("INFO");
        QTest::newRow("sink refused, uncategorised")
            << int(QtWarningMsg) << QByteArray("default") << sink << QStringLiteral("INFO");
        QTest::newRow("station's own category")
            << int(QtWarningMsg) << QByteArray("cashier.speech") << pulse << QStringLiteral("WARN");
        QTest::newRow("another player warning")
            << int(QtWarningMsg) << QByteArray("default")
            << QStringLiteral("Warning: \"Could not open resource for reading.\"") << QStringLiteral("WARN");
        QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("default") << sink << QStringLiteral("CRITICAL");
    }

    void soundServerAbsenceIsWrittenAtInfo()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, category);
        QFETCH(QString, message);
        QFETCH(QString, level);
        m_now = QDateTime(QDate(2024, 9, 3), QTime(9, 0));
        const QString directory = freshDirectory(QStringLiteral("logs-sound"));
        setPersistentLogDirectory(directory);
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        installPersistentMessageHandler(QtMsgType(type), context, message);
        flushPersistentLog();
        QCOMPARE(readAll(dailyLogFilePath(directory)),
            QStringLiteral("2024-09-03 09:00:00.000 %1 %2\n").arg(level, message));
        setPersistentLogDirectory(QString());
    }

    // A platform's warning of a call it lacks is written once, each such call once; other warnings,
    // repeated, are written each time.
    void platformLacksAreWrittenOnce()
    {
        m_now = QDateTime(QDate(2024, 9, 3), QTime(9, 0));
        const QString directory = freshDirectory(QStringLiteral("logs-platform"));
        setPersistentLogDirectory(directory);
        withHandler([] {
            for (int i = 0; i < 3; ++i) {
                qWarning("This plugin does not support raise()");
                qWarning("This plugin does not support setWindowIcon()");
                qWarning("warned again");
            }
        });
        const QStringList lines = readAll(dailyLogFilePath(directory)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.filter(QStringLiteral("WARN This plugin does not support raise()")).size(), 1);
        QCOMPARE(lines.filter(QStringLiteral("WARN This plugin does not support setWindowIcon()")).size(), 1);
        QCOMPARE(lines.filter(QStringLiteral("WARN warned again")).size(), 3);
        QCOMPARE(lines.size(), 5);
        setPersistentLogDirectory(QString());
    }

    // The writer's file holds the very lines the calling thread writes without it.
    void writerKeepsTheFileFormat()
    {
        m_now = QDateTime(QDate(2024, 9, 3), QTime(9, 0, 0, 7));
        const auto logLines = [] {
            QMessageLogger("src/app/Startup.cpp", 42, nullptr).info("payment received amount=%s", "12.34");
            qDebug("%s", "收款 12.34 元");
            qInfo("login ok token=abc123");
            qWarning("printer offline");
        };
        const QString stamp = QStringLiteral("2024-09-03 09:00:00.007 ");
        const QString expected = stamp + QStringLiteral("INFO payment received amount=12.34 (src/app/Startup.cpp:42)\n")
            + stamp + QStringLiteral("DEBUG 收款 12.34 元\n") + stamp
            + QStringLiteral("INFO login ok token=<redacted>\n") + stamp + QStringLiteral("WARN printer offline\n");

        const QString direct = freshDirectory(QStringLiteral("logs-format-direct"));
        setPersistentLogDirectory(direct);
        withHandler(logLines);
        QCOMPARE(readAll(dailyLogFilePath(direct)), expected);

        const QString written = freshDirectory(QStringLiteral("logs-format-writer"));
        setPersistentLogDirectory(written);
        startPersistentLogWriter();
        withHandler(logLines);
        stopPersistentLogWriter();
        QCOMPARE(readAll(dailyLogFilePath(written)), expected);
        setPersistentLogDirectory(QString());
    }

    // Lines waiting for a writer that would hold them an hour reach the file at each of these.
    void waitingLinesAreWrittenAt_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("warning") << QStringLiteral("warning") << QStringLiteral("WARN urgent");
        QTest::newRow("critical") << QStringLiteral("critical") << QStringLiteral("CRITICAL urgent");
        QTest::newRow("quit") << QStringLiteral("quit") << QString();
        QTest::newRow("writer stop") << QStringLiteral("stop") << QString();
    }

    void waitingLinesAreWrittenAt()
    {
        QFETCH(QString, event);
        QFETCH(QString, lastLine);
        m_now = QDateTime(QDate(2024, 9, 4), QTime(9, 0));
        const QString directory = freshDirectory(QStringLiteral("logs-waiting-") + event);
        setPersistentLogDirectory(directory);
        const QString path = dailyLogFilePath(directory);
        setPersistentLogWriterDelays(std::chrono::hours(1), std::chrono::hours(1));
        startPersistentLogWriter();
        withHandler([] {
            for (int i = 0; i < 3; ++i)
                qInfo("waiting index=%d", i);
        });
        QVERIFY2(readAll(path).isEmpty(), qPrintable(readAll(path)));

        if (event == u"warning")
            withHandler([] { qWarning("urgent"); });
        else if (event == u"critical")
            withHandler([] { qCritical("urgent"); });
        else if (event == u"quit") {
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
            QCoreApplication::exec();
        } else
            stopPersistentLogWriter();

        QString expected;
        for (int i = 0; i < 3; ++i)
            expected += QStringLiteral("2024-09-04 09:00:00.000 INFO waiting index=%1\n").arg(i);
        if (!lastLine.isEmpty())
            expected += QStringLiteral("2024-09-04 09:00:00.000 ") + lastLine + QLatin1Char('\n');
        const QString text = readAll(path);
        stopPersistentLogWriter();
        setPersistentLogWriterDelays({}, {});
        setPersistentLogDirectory(QString());
        QCOMPARE(text, expected);
    }

    // A burst of many batches does not wait for a pause that does not come, and while the writer
    // takes batch after batch from the logging thread, every line reaches the file once, in order.
    void burstGoesOutWithoutAPause()
    {
        m_now = QDateTime(QDate(2024, 9, 5), QTime(9, 0));
        const QString directory = freshDirectory(QStringLiteral("logs-burst"));
        setPersistentLogDirectory(directory);
        const QString path = dailyLogFilePath(directory);
        setPersistentLogWriterDelays(std::chrono::hours(1), std::chrono::hours(1));
        startPersistentLogWriter();
        // Fewer than would make the logging thread write them itself.
        constexpr int count = 15000;
        withHandler([] {
            for (int i = 0; i < count; ++i)
                qInfo("burst index=%d", i);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!readAll(path).isEmpty(), 10000);
        stopPersistentLogWriter();
        setPersistentLogWriterDelays({}, {});
        setPersistentLogDirectory(QString());
        const QStringList lines = readAll(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), count);
        QCOMPARE(lines.first(), QStringLiteral("2024-09-05 09:00:00.000 INFO burst index=0"));
        QCOMPARE(lines.last(), QStringLiteral("2024-09-05 09:00:00.000 INFO burst index=%1").arg(count - 1));
    }

    void linesOfManyThreadsStayWhole_data()
    {
        QTest::addColumn<bool>("writer");
        QTest::newRow("written by each thread") << false;
        QTest::newRow("written by the writer") << true;
    }

    void linesOfManyThreadsStayWhole()
    {
        QFETCH(bool, writer);
        if (writer)
            startPersistentLogWriter();
        m_now = QDateTime(QDate(2024, 7, 1), QTime(9, 0));
        const QString directory = freshDirectory(QStringLiteral("logs-threads"));
        setPersistentLogDirectory(directory);
        constexpr int threadCount = 4;
        constexpr int linesPerThread = 200;
        const QtMessageHandler previous = qInstallMessageHandler(handleWithoutLocation);
        QList<QThread*> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.append(QThread::create([t] {
                for (int i = 0; i < linesPerThread; ++i)
                    qInfo("worker line: thread=%d index=%d %s", t, i, QByteArray(100, 'x').constData());
            }));
            threads.last()->start();
        }
        for (QThread* thread : threads) {
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        qInstallMessageHandler(previous);
        stopPersistentLogWriter();
        setPersistentLogDirectory(QString());

        const QStringList lines = readAll(dailyLogFilePath(directory)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), threadCount * linesPerThread);
        static const QRegularExpression whole(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} INFO worker line: thread=(\\d) index=(\\d+) x{100}$"));
        // Each thread's lines in the order it logged them.
        QList<int> next(threadCount, 0);
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = whole.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            QCOMPARE(match.captured(2).toInt(), next[match.captured(1).toInt()]++);
        }
    }
};

QTEST_GUILESS_MAIN(tst_PersistentLog)
#include "tst_PersistentLog.moc"
