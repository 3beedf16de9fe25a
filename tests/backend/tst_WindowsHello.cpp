/*
 * Drives WindowsHello through a FakeUserVerifier that a test scripts first, then checks the
 * returned ok flag and message, the captured log lines and the fake's own counters. Table tests
 * come in pairs: the function ending in _data adds rows, and Qt Test runs its partner once for
 * each row. A LogCapture has to be created before the call whose lines it should hold. The
 * counters show what the returned result can't, such as whether a prompt was shown or the thread
 * initialisation was undone. The last test uses the verifier made by PlatformFactory instead of
 * the fake.
 */
#include "FakeUserVerifier.h"
#include "LogCapture.h"
#include "backend/WindowsHello.h"
#include "platform/PlatformFactory.h"
#include "platform/UserVerifier.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Qt::StringLiterals;

// The system verification's result tables, owner window rule, time limits and logs over a
// scripted system, and the answer of this platform's own layer.
class tst_WindowsHello : public QObject {
    Q_OBJECT

private:
    using Mode = FakeUserVerifier::Mode;
    // An arbitrary non-zero handle. With the fake, setOwnWindow decides whether it counts as the
    // application's window, so no real window is needed.
    static constexpr quintptr window = 0x5a17;
    // Keeps the tests that wait for a timeout short. Calls that pass no limits run with the
    // function's defaults.
    static constexpr WindowsHello::Limits shortLimits { 200, 200 };

    // Keeps the matching lines in the order they were logged. Comparing the result with a
    // one-element list therefore also proves that the line was logged exactly once, whatever else
    // was logged around it.
    static QStringList lines(const LogCapture& log, const QString& prefix)
    {
        QStringList found;
        for (const QString& text : log.allText()) {
            if (text.startsWith(prefix))
                found.append(text);
        }
        return found;
    }

private slots:
    void availabilityTable_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("message");

        QTest::newRow("available") << 0 << true << QString();
        QTest::newRow("no device") << 1 << false << u"Windows Hello 未检测到可用的验证设备，请检查系统登录选项"_s;
        QTest::newRow("not set up")
            << 2 << false << u"当前 Windows 用户未配置 Windows Hello，请在系统登录选项中设置指纹、人脸或 PIN"_s;
        QTest::newRow("policy") << 3 << false << u"系统策略禁止使用 Windows Hello，请联系电脑管理员"_s;
        QTest::newRow("busy") << 4 << false << u"系统验证设备正忙，请稍后再试"_s;
        // Values outside 0 to 4 must fail and show their number in the text; 9 and -1 cover both
        // sides of the range.
        QTest::newRow("unknown 9") << 9 << false << u"Windows Hello 可用性检查返回未知结果（9）"_s;
        QTest::newRow("unknown negative") << -1 << false << u"Windows Hello 可用性检查返回未知结果（-1）"_s;
    }

    void availabilityTable()
    {
        QFETCH(int, value);
        QFETCH(bool, available);
        QFETCH(QString, message);

        FakeUserVerifier verifier;
        verifier.setAvailability(Mode::Answer, value);
        LogCapture log;
        const WindowsHello::Result result = WindowsHello::checkWindowsHelloAvailability(verifier);
        QCOMPARE(result.ok, available);
        QCOMPARE(result.message, message);
        // The number fills %1 first, then the two-string arg call fills %2 and %3 in one pass.
        // Value 0 gives "result= 0 available= true message= " with a trailing space, because its
        // message is empty, so the logged line must keep that space.
        QCOMPARE(lines(log, u"Windows Hello availability:"_s),
            QStringList(u"Windows Hello availability: result= %1 available= %2 message= %3"_s.arg(value).arg(
                available ? u"true"_s : u"false"_s, message)));
        QCOMPARE(verifier.initializeCount(), 1);
        // One initialisation with a depth of 0 afterwards means that the check undid what it
        // started.
        QCOMPARE(verifier.initializedDepth(), 0);
    }

    void verificationTable_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("message");

        QTest::newRow("verified") << 0 << true << QString();
        // Rows 1 to 3 take their text from the availability mapping, so both tables must agree on
        // these values. The wording itself is pinned by the literals in availabilityTable_data.
        QTest::newRow("no device") << 1 << false << WindowsHello::windowsHelloAvailabilityMessage(1).message;
        QTest::newRow("not set up") << 2 << false << WindowsHello::windowsHelloAvailabilityMessage(2).message;
        QTest::newRow("policy") << 3 << false << WindowsHello::windowsHelloAvailabilityMessage(3).message;
        QTest::newRow("busy") << 4 << false << u"系统验证设备正忙，请稍后再试"_s;
        QTest::newRow("retries exhausted") << 5 << false << u"系统验证失败次数过多，请稍后重试或使用登录密码验证"_s;
        QTest::newRow("cancelled") << 6 << false << u"已取消系统验证"_s;
        QTest::newRow("unknown") << 7 << false << u"Windows Hello 验证返回未知结果（7），请使用登录密码验证"_s;
    }

    void verificationTable()
    {
        QFETCH(int, value);
        QFETCH(bool, verified);
        QFETCH(QString, message);

        // Only the prompt's answer is scripted here. The fake's default availability has to let
        // the call through, or promptCount would stay at 0.
        FakeUserVerifier verifier;
        verifier.setVerification(Mode::Answer, value);
        LogCapture log;
        const WindowsHello::Result result
            = WindowsHello::requestWindowsHelloVerification(verifier, window, u"进入系统设置"_s);
        QCOMPARE(result.ok, verified);
        QCOMPARE(result.message, message);
        QCOMPARE(verifier.promptCount(), 1);
        QCOMPARE(verifier.prompts().first().window, window);
        QCOMPARE(verifier.prompts().first().message, u"进入系统设置"_s);
        QCOMPARE(lines(log, u"Windows Hello desktop verification started"_s).size(), 1);
        QCOMPARE(lines(log, u"Windows Hello verification:"_s),
            QStringList(u"Windows Hello verification: result= %1 verified= %2 message= %3"_s.arg(value).arg(
                verified ? u"true"_s : u"false"_s, message)));
        // Availability and prompt each initialise the thread once and undo it.
        QCOMPARE(verifier.initializeCount(), 2);
        QCOMPARE(verifier.initializedDepth(), 0);
    }

    void failureTexts_data()
    {
        // The codes are held unsigned because values such as 0x80004002 have the top bit set and
        // don't fit a positive 32-bit int.
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("message");

        // The first two codes share the "not supported" text, the timeout has a text without a
        // code, and other codes get the general failure text. Where a code is shown, it must match
        // the form hresultText gives.
        QTest::newRow("no interface") << quint32(0x80004002) << u"0X80004002"_s
                                      << u"当前系统不支持 Windows Hello 桌面验证，请使用登录密码验证（0X80004002）"_s;
        QTest::newRow("class not registered")
            << quint32(0x80040154) << u"0X80040154"_s
            << u"当前系统不支持 Windows Hello 桌面验证，请使用登录密码验证（0X80040154）"_s;
        QTest::newRow("timeout") << quint32(0x800705B4) << u"0X800705B4"_s
                                 << u"Windows Hello 验证超时，请重试或使用登录密码验证"_s;
        QTest::newRow("other") << quint32(0x80070005) << u"0X80070005"_s
                               << u"Windows Hello 调用失败，请使用登录密码验证（0X80070005）"_s;
        QTest::newRow("short code padded")
            << quint32(0x8000FFFF) << u"0X8000FFFF"_s << u"Windows Hello 调用失败，请使用登录密码验证（0X8000FFFF）"_s;
    }

    void failureTexts()
    {
        QFETCH(quint32, code);
        QFETCH(QString, hex);
        QFETCH(QString, message);

        QCOMPARE(WindowsHello::hresultText(WindowsHello::HResult(code)), hex);
        LogCapture log;
        const WindowsHello::Result result = WindowsHello::windowsHelloFailureMessage(u"verification"_s, code);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, message);
        // A failure is logged as exactly one warning, which names the operation and the code,
        // while the user's message leaves the operation out.
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(log.lines().first().type, QtWarningMsg);
        QCOMPARE(log.lines().first().text, u"Windows Hello failed: operation= verification hresult= %1"_s.arg(hex));
        // Shows the zero padding to eight digits, which the table's codes can't show since they
        // already have eight.
        QCOMPARE(WindowsHello::hresultText(1), u"0X00000001"_s);
    }

    void ownerWindowRule_data()
    {
        QTest::addColumn<quintptr>("handle");
        QTest::addColumn<bool>("ownWindow");
        // Each row breaks one condition alone: handle 0 is refused although the fake accepts the
        // window, and the non-zero handle is refused because the fake does not.
        QTest::newRow("handle 0") << quintptr(0) << true;
        QTest::newRow("destroyed or foreign window") << window << false;
    }

    void ownerWindowRule()
    {
        QFETCH(quintptr, handle);
        QFETCH(bool, ownWindow);

        FakeUserVerifier verifier;
        verifier.setOwnWindow(ownWindow);
        LogCapture log;
        const WindowsHello::Result result = WindowsHello::requestWindowsHelloVerification(verifier, handle, u"x"_s);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, u"无法取得Tillmoro验证窗口，请回到Tillmoro窗口后重试"_s);
        QCOMPARE(
            log.allText(), QStringList(u"Windows Hello verification rejected: no valid application owner window"_s));
        // The window is checked before anything else, so a refused call must leave the verifier
        // without an availability check, an initialisation or a prompt.
        QCOMPARE(verifier.availabilityChecks(), 0);
        QCOMPARE(verifier.initializeCount(), 0);
        QCOMPARE(verifier.promptCount(), 0);
    }

    // Verification checks availability first and returns that message when the answer is negative,
    // here the one for value 2, without opening a prompt.
    void unavailableSystemIsNeverPrompted()
    {
        FakeUserVerifier verifier;
        verifier.setAvailability(Mode::Answer, 2);
        const WindowsHello::Result result = WindowsHello::requestWindowsHelloVerification(verifier, window, u"x"_s);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, WindowsHello::windowsHelloAvailabilityMessage(2).message);
        QCOMPARE(verifier.promptCount(), 0);
        QCOMPARE(verifier.initializedDepth(), 0);
    }

    void unansweredPromptTimesOutAndIsCancelled()
    {
        FakeUserVerifier verifier(FakeUserVerifier::Script::Timeout);
        LogCapture log;
        QElapsedTimer elapsed;
        elapsed.start();
        const WindowsHello::Result result
            = WindowsHello::requestWindowsHelloVerification(verifier, window, u"x"_s, shortLimits);
        // The bound sits 50 ms below the limit of 200 to leave room for timer inaccuracy, yet
        // still proves that the call waited.
        QVERIFY(elapsed.elapsed() >= 150);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, u"Windows Hello 验证超时，请重试或使用登录密码验证"_s);
        // When the time is up, the pending operation must be cancelled, and only once.
        QCOMPARE(verifier.cancelCount(), 1);
        QCOMPARE(lines(log, u"Windows Hello failed:"_s),
            QStringList(u"Windows Hello failed: operation= verification hresult= 0X800705B4"_s));
        QCOMPARE(verifier.initializedDepth(), 0);
    }

    void unansweredAvailabilityEndsTheVerification()
    {
        FakeUserVerifier verifier;
        verifier.setAvailability(Mode::Never);
        LogCapture log;
        const WindowsHello::Result result
            = WindowsHello::requestWindowsHelloVerification(verifier, window, u"x"_s, shortLimits);
        // The user sees the same timeout text as for an unanswered prompt. Only the operation name
        // in the log tells the two apart.
        QCOMPARE(result.message, u"Windows Hello 验证超时，请重试或使用登录密码验证"_s);
        QCOMPARE(verifier.promptCount(), 0);
        QCOMPARE(verifier.cancelCount(), 1);
        QCOMPARE(lines(log, u"Windows Hello failed:"_s),
            QStringList(u"Windows Hello failed: operation= availability hresult= 0X800705B4"_s));
    }

    void awaitResultAnswersAtOnceWhenAlreadyDone()
    {
        FakeUserVerifier::FakeOperation operation;
        operation.complete(4);
        // Starts at -1 so that the 4 read below must have been written by awaitResult.
        int value = -1;
        QCOMPARE(WindowsHello::awaitResult(operation, 0, &value), 0);
        QCOMPARE(value, 4);
        QCOMPARE(operation.cancelCount(), 0);

        FakeUserVerifier::FakeOperation failing;
        // An operation that ended with an error hands its code back as the return value.
        failing.complete(0, WindowsHello::HResult(0x80070005));
        QCOMPARE(WindowsHello::awaitResult(failing, 1000, &value), WindowsHello::HResult(0x80070005));
    }

    void missingInteropInterface()
    {
        FakeUserVerifier verifier;
        // The prompt fails to start, after availability has passed. The "started" line must then
        // be missing, and the initialisation must still be undone on this early exit.
        verifier.setVerificationStartStatus(WindowsHello::noInterfaceHResult);
        LogCapture log;
        const WindowsHello::Result result = WindowsHello::requestWindowsHelloVerification(verifier, window, u"x"_s);
        QCOMPARE(result.message, u"当前系统不支持 Windows Hello 桌面验证，请使用登录密码验证（0X80004002）"_s);
        QVERIFY(lines(log, u"Windows Hello desktop verification started"_s).isEmpty());
        QCOMPARE(verifier.initializedDepth(), 0);
    }

    void failingAvailabilityOperation()
    {
        FakeUserVerifier verifier;
        // In Fail mode the value argument carries the error code. The cast to int keeps the bits,
        // so the message still shows 0X80070005.
        verifier.setAvailability(Mode::Fail, int(0x80070005));
        const WindowsHello::Result result = WindowsHello::checkWindowsHelloAvailability(verifier);
        QCOMPARE(result.message, u"Windows Hello 调用失败，请使用登录密码验证（0X80070005）"_s);
        QCOMPARE(verifier.initializedDepth(), 0);
    }

    void threadInitialisation_data()
    {
        QTest::addColumn<quint32>("status");
        QTest::addColumn<int>("uninitialized");
        QTest::addColumn<QString>("message");

        // The expected 2 is one undo for the availability check and one for the prompt.
        QTest::newRow("initialised") << quint32(0) << 2 << QString();
        // Status 1 is also a success that needs a matching undo, so it must not be treated like
        // the statuses below.
        QTest::newRow("already initialised") << quint32(1) << 2 << QString();
        // A single-threaded apartment is used as it is and left alone.
        QTest::newRow("other apartment") << quint32(0x80010106) << 0 << QString();
        // Initialisation fails already at the availability check, so there is nothing to undo and
        // no prompt appears.
        QTest::newRow("failed") << quint32(0x8007000E) << 0
                                << u"Windows Hello 调用失败，请使用登录密码验证（0X8007000E）"_s;
    }

    void threadInitialisation()
    {
        QFETCH(quint32, status);
        QFETCH(int, uninitialized);
        QFETCH(QString, message);

        FakeUserVerifier verifier;
        verifier.setInitializeStatus(WindowsHello::HResult(status));
        const WindowsHello::Result result = WindowsHello::requestWindowsHelloVerification(verifier, window, u"x"_s);
        // An empty message in the row stands for success, which also decides below whether one
        // prompt or none is expected.
        QCOMPARE(result.ok, message.isEmpty());
        QCOMPARE(result.message, message);
        QCOMPARE(verifier.uninitializeCount(), uninitialized);
        QCOMPARE(verifier.promptCount(), message.isEmpty() ? 1 : 0);
    }

    void thisPlatformReportsNoDeviceAtOnce()
    {
        const auto verifier = PlatformFactory::createUserVerifier();
        QElapsedTimer elapsed;
        elapsed.start();
        const WindowsHello::Result availability = WindowsHello::checkWindowsHelloAvailability(*verifier);
        QVERIFY(!availability.ok);
        QCOMPARE(availability.message, u"Windows Hello 未检测到可用的验证设备，请检查系统登录选项"_s);

        const WindowsHello::Result verification
            = WindowsHello::requestWindowsHelloVerification(*verifier, window, u"x"_s);
        QCOMPARE(verification.message, availability.message);
        // Handle 0 must give the window message even where no device exists, which shows again
        // that the window rule comes first.
        const WindowsHello::Result noWindow = WindowsHello::requestWindowsHelloVerification(*verifier, 0, u"x"_s);
        QCOMPARE(noWindow.message, u"无法取得Tillmoro验证窗口，请回到Tillmoro窗口后重试"_s);
        // The limit covers all three calls together, so none of them may sit waiting for an
        // answer.
        QVERIFY(elapsed.elapsed() < 1000);
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(tst_WindowsHello)
#include "tst_WindowsHello.moc"
