/*
 * Runs SerialScannerService against a pseudo-terminal whose far end is a FakeScannerBox, so frames
 * and codes pass through the real Linux port layer. A Rig wires the two ends to a ScanController:
 * configure() opens the port and, for a smart box, detects it or switches its mode,
 * activateSmartScan() starts a scan, and codes come out of the controller's codeCompleted signal.
 * Tests look at the frames from two sides, in the order the device wrote them and as the box
 * received them. The box works on its own thread, so its side has to be waited for, while the
 * device's record is complete as soon as a service call returns. Timings are shortened, and the
 * service's clock moves only when a test moves it.
 */
#include "SerialPeer.h"

#include "payment/ScanController.h"
#include "payment/SerialScannerService.h"
#include "platform/LinuxSerialPortDevice.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

using Service = SerialScannerService;

QByteArray hex(const char* text)
{
    // fromHex skips characters that are not hex digits, so a blank inside a literal does not
    // change the bytes.
    return QByteArray::fromHex(text);
}

// The real port layer with a scripted port list and failures the pty cannot produce. It keeps every
// frame the station wrote, in order, as it wrote it: the re-trigger timer writes on the test's own
// thread, so a test waits on these writes themselves instead of counting what reached the box
// within a window that a busy machine stretches.
class ScriptedPortDevice : public LinuxSerialPortDevice {
public:
    QStringList portNames;
    // Empty means that no write fails. A matching frame is refused before it reaches the port and
    // is left out of the written list.
    QByteArray failingFrame;
    OpenResult forcedOpenResult = OpenResult::Opened;
    QString forcedErrorText;
    QList<QByteArray> written;
    // Called after each write, before the service goes on.
    std::function<void(const QByteArray&)> afterWrite;

    QStringList enumeratePortNames() override { return portNames; }
    OpenResult open(const QString& portName, int baudRate) override
    {
        // Returns before the real open, so a forced failure works with a port name that does not
        // exist on the machine.
        if (forcedOpenResult != OpenResult::Opened)
            return forcedOpenResult;
        return LinuxSerialPortDevice::open(portName, baudRate);
    }
    qint64 write(const QByteArray& bytes) override
    {
        if (!failingFrame.isEmpty() && bytes == failingFrame)
            return -1;
        const qint64 result = LinuxSerialPortDevice::write(bytes);
        // Recorded before the callback runs, so a callback finds its own frame at index
        // written.size() - 1.
        written.append(bytes);
        if (afterWrite)
            afterWrite(bytes);
        return result;
    }
    SystemError lastError() const override
    {
        // The fixed code 7 is what the service falls back to when the error text is empty; the
        // "timeouts without text" row expects it in the message.
        if (forcedOpenResult != OpenResult::Opened)
            return { 7, forcedErrorText };
        return LinuxSerialPortDevice::lastError();
    }
};

Service::Timings fastTimings()
{
    // Starts from the service's defaults and replaces the values below. Some tests wait for fixed
    // times that only make sense next to these numbers, such as 200 ms against the 150 ms
    // re-trigger interval, so change them together.
    Service::Timings t;
    t.pollIntervalMs = 10;
    t.retriggerIntervalMs = 150;
    t.backgroundRetriggerIntervalMs = 400;
    t.backgroundTriggerDelayMs = 60;
    // The box answers from its own thread: on a loaded machine 400 ms missed it about once in 300 runs.
    t.verifyTimeoutMs = 1500;
    t.verifyStepMs = 10;
    t.commandModeSettleMs = 10;
    t.releaseSettleMs = 20;
    t.sensingSettleMs = 20;
    // Measured on the clock given to setClock, not in real time: the sensing test steps over it by
    // adding to Rig::now.
    t.sensingResendMs = 1000;
    return t;
}

// One station end wired to a service, with the box on the other end.
struct Rig {
    PtyPair pair;
    std::unique_ptr<FakeScannerBox> box;
    ScanController scan;
    // Borrowed: the service owns the device, so this pointer dangles once the service is reset.
    ScriptedPortDevice* device = nullptr;
    std::unique_ptr<Service> service;
    // Stands still until a test adds to it, which makes limits exact to the millisecond.
    qint64 now = 1'700'000'000'000;

    // Returns false when the terminal pair or the box's end could not be opened. The clock
    // callback keeps this Rig's address, so a Rig has to stay where it was started. With
    // answerTriggers false the box stays silent when triggered, which command mode detection takes
    // as no box.
    bool start(bool answerTriggers = true)
    {
        if (!pair.start())
            return false;
        box = std::make_unique<FakeScannerBox>(pair.boxPath, answerTriggers);
        auto dev = std::make_unique<ScriptedPortDevice>();
        device = dev.get();
        service = std::make_unique<Service>(&scan, std::move(dev));
        service->setTimings(fastTimings());
        service->setClock([this] { return now; });
        return box->isOpen();
    }
};

const QByteArray kCommandMode = Service::commandModeFrame();
const QByteArray kTrigger = Service::triggerFrame();
const QByteArray kRelease = Service::releaseFrame();
const QByteArray kSensing = Service::sensingModeFrame();
const QByteArray kAck = Service::acknowledgement();

using Frames = QList<QByteArray>;

} // namespace

class tst_SerialScannerService : public QObject {
    Q_OBJECT

private slots:
    void framesAreByteExact_data()
    {
        // The other tests expect frames fetched from the service itself and would follow a changed
        // byte without failing. These literals pin the actual bytes.
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("command mode") << kCommandMode << hex("7E00405907010131A4");
        QTest::newRow("trigger") << kTrigger << hex("7E0008010002 0102DA");
        QTest::newRow("release") << kRelease << hex("7E00080100020232B9");
        QTest::newRow("sensing mode") << kSensing << hex("7E00405907010201C7");
        QTest::newRow("acknowledgement") << kAck << hex("02000001003331");
    }

    void framesAreByteExact()
    {
        QFETCH(QByteArray, frame);
        QTEST(frame, "bytes");
    }

    void stripAcknowledgements_data()
    {
        // "held" is what an earlier read kept back and "read" is the new data; "heldAfter" is what
        // has to wait for the next read.
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("heldAfter");

        QTest::newRow("ack inside a code") << QByteArray() << "12345" + kAck + "\r\n"
                                           << QByteArray("12345\r\n") << QByteArray();
        QTest::newRow("two acks") << QByteArray() << kAck + "A" + kAck << QByteArray("A") << QByteArray();
        // The acknowledgement starts with 02 00, so these two bytes may be the start of one and
        // cannot be passed on yet.
        QTest::newRow("ack beginning held back")
            << QByteArray() << "123" + hex("0200") << QByteArray("123") << hex("0200");
        QTest::newRow("held beginning completed")
            << hex("0200") << hex("0001003331") + "AB" << QByteArray("AB") << QByteArray();
        // After 02 00 an acknowledgement goes on with 00. The X rules that out, so the held bytes
        // are given back in front of it and no data is lost.
        QTest::newRow("held beginning refuted") << hex("0200") << QByteArray("X") << hex("0200") + "X" << QByteArray();
        // Six bytes is the longest beginning that can be held, since the seventh completes the
        // acknowledgement and removes it.
        QTest::newRow("six of seven held") << QByteArray() << "9" + kAck.left(6) << QByteArray("9") << kAck.left(6);
        QTest::newRow("lone 02 held") << QByteArray() << "7" + hex("02") << QByteArray("7") << hex("02");
        QTest::newRow("plain data") << QByteArray() << QByteArray("hello\r\n") << QByteArray("hello\r\n")
                                    << QByteArray();
    }

    void stripAcknowledgements()
    {
        QFETCH(QByteArray, held);
        QFETCH(QByteArray, read);
        // This call also rewrites held, so it has to come before the check of heldAfter.
        QTEST(Service::stripAcknowledgements(&held, read), "payload");
        QTEST(held, "heldAfter");
    }

    void commandModeDetection()
    {
        Rig rig;
        QVERIFY(rig.start());
        QSignalSpy ready(rig.service.get(), &Service::smartScannerReadyChanged);
        // The baud rate of 0 does not keep the box from being detected.
        QVERIFY(rig.service->configure(rig.pair.stationPath, 0, true, Service::CommandMode));
        QVERIFY(rig.service->smartScannerReady());
        QCOMPARE(rig.service->runningPortName(), rig.pair.stationPath);
        QVERIFY(rig.service->errorMessage().isEmpty());
        QCOMPARE(ready.count(), 1);
        // Detection switches the box to command mode, triggers it and takes the answer as proof
        // that it is there. The release then stops the scan which that trigger began.
        QTRY_COMPARE_WITH_TIMEOUT(rig.box->frames(), (Frames { kCommandMode, kTrigger, kRelease }), 2000);
    }

    void activationForwardsCodesAndRetriggers()
    {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.service->configure(rig.pair.stationPath, 9600, true, Service::CommandMode));
        // Waits until the box has read all three detection frames; one arriving after the clear
        // would be taken for a frame of the activation.
        QTRY_COMPARE_WITH_TIMEOUT(rig.box->frames().size(), 3, 2000);
        rig.box->clearReceived();

        rig.device->written.clear();
        // Blanks around the purpose do not stop the activation.
        QVERIFY(rig.service->activateSmartScan(QStringLiteral(" desktopCoupon ")));
        // The box is verified again on the reopened port, then triggered; the re-trigger timer may
        // add more by the time the box has read these.
        QCOMPARE(rig.device->written, (Frames { kTrigger, kTrigger }));
        QTRY_VERIFY_WITH_TIMEOUT(rig.box->frames().size() >= 2, 2000);
        QCOMPARE(rig.box->frames().mid(0, 2), (Frames { kTrigger, kTrigger }));

        QStringList codes;
        bool fromSerial = false;
        connect(&rig.scan, &ScanController::codeCompleted, this, [&](const QString& code) {
            codes << code;
            // Read inside the handler because the flag holds only while serial data is being
            // handled; after the call it is false again, as checked further down.
            fromSerial = rig.service->processingSerialData();
        });
        QSignalSpy raw(rig.service.get(), &Service::rawTextReceived);
        // The acknowledgement sits between the digits and the line end. It has to vanish from the
        // code and from the raw text, while the raw text keeps its "\r\n".
        rig.box->send("12345" + kAck + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(codes, QStringList { "12345" }, 2000);
        QVERIFY(fromSerial);
        QCOMPARE(raw.count(), 1);
        QCOMPARE(raw.at(0).at(0).toString(), QStringLiteral("12345\r\n"));
        QVERIFY(!rig.service->processingSerialData());

        // Keyboard input is not serial data.
        rig.scan.inputText(QStringLiteral("kb\n"));
        QCOMPARE(codes.last(), QStringLiteral("kb"));
        QVERIFY(!fromSerial);

        // The re-trigger timer writes the trigger frame alone.
        rig.box->clearReceived();
        // Nothing calls the service here, so these frames can come only from its timer.
        QTRY_VERIFY_WITH_TIMEOUT(rig.box->frames().size() >= 2, 2000);
        QCOMPARE(rig.box->frames().first(), kTrigger);
        QCOMPARE(rig.box->frames().at(1), kTrigger);

        // A second activation triggers again without reopening.
        QSignalSpy ready(rig.service.get(), &Service::smartScannerReadyChanged);
        QVERIFY(rig.service->activateSmartScan(QStringLiteral("retailPayment")));
        // Closing and reopening the port would have shown as a change of the ready state.
        QCOMPARE(ready.count(), 0);

        // Another purpose cannot end this one; an empty purpose ends any.
        rig.service->deactivateSmartScan(QStringLiteral("desktopCoupon"));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.box->frames().isEmpty() && rig.box->frames().last() == kTrigger, 2000);
        rig.service->deactivateSmartScan(QString());
        QTRY_VERIFY_WITH_TIMEOUT(rig.box->frames().last() == kRelease, 2000);
        // The box's list was last cleared before the refused deactivation, so a single release
        // also shows that the refused one wrote none.
        QCOMPARE(rig.box->frames().count(kRelease), 1);
        QVERIFY(rig.service->smartScannerReady());
        QCOMPARE(ready.count(), 0);

        // Closed between activations: nothing reaches the buffer and nothing is re-triggered.
        const Frames afterDeactivation = rig.box->frames();
        rig.box->send("999\r\n");
        // Longer than the 150 ms re-trigger interval, so a timer still running would have added a
        // frame by now.
        QTest::qWait(200);
        QCOMPARE(codes.size(), 2);
        QCOMPARE(rig.box->frames(), afterDeactivation);
    }

    void severalCodesInOneReadAllComplete()
    {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.service->configure(rig.pair.stationPath, 9600, false, Service::CommandMode));
        QStringList codes;
        connect(&rig.scan, &ScanController::codeCompleted, this, [&](const QString& code) { codes << code; });
        // ScanController completes one code per call and holds the rest, so the service has to
        // keep calling it until the buffer gives no more. Otherwise C3 would wait for the next
        // scan.
        rig.box->send("A1\r\nB2\r\nC3\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(codes, (QStringList { "A1", "B2", "C3" }), 2000);
        QCOMPARE(rig.scan.currentText(), QString());
    }

    // A handler that waits in its own event loop, as a synchronous request does: a code that reaches
    // the port meanwhile is read before the event loop goes on, while the handler's work still stands.
    void codeArrivingWhileAHandlerWaitsMeetsItsState()
    {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.service->configure(rig.pair.stationPath, 9600, false, Service::CommandMode));
        bool busy = false;
        bool secondQueued = false;
        QStringList seen;
        FakeScannerBox* box = rig.box.get();
        SerialPortDevice* device = rig.device;
        connect(&rig.scan, &ScanController::codeCompleted, this, [&](const QString& code) {
            seen << (busy ? code + QStringLiteral(" while busy") : code);
            // Only the first code waits. B2 is just recorded, together with the busy state it met.
            if (code != QStringLiteral("A1"))
                return;
            busy = true;
            box->send("B2\r\n");
            QElapsedTimer waited;
            waited.start();
            qint64 queued = 0;
            // "B2\r\n" is four bytes, so the loop ends once all of them are queued at the port, or
            // after two seconds. QTest::qWait runs the event loop, so the service's poll can fire
            // in here; it must leave the bytes in the port, or the count would not reach four.
            while (waited.elapsed() < 2000 && (!device->queuedInputBytes(&queued) || queued < 4))
                QTest::qWait(5);
            secondQueued = queued >= 4;
            // The work ends on the event loop's next turn, as a deferred call does.
            QMetaObject::invokeMethod(
                this, [&busy] { busy = false; }, Qt::QueuedConnection);
        });
        rig.box->send("A1\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, 2000);
        QVERIFY(secondQueued);
        QCOMPARE(seen, (QStringList { "A1", "B2 while busy" }));
    }

    void scanEndedByItsFirstCodeTakesNoMore()
    {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.service->configure(rig.pair.stationPath, 9600, true, Service::CommandMode));
        QVERIFY(rig.service->activateSmartScan(QStringLiteral("crossProgram")));
        QStringList codes;
        connect(&rig.scan, &ScanController::codeCompleted, this, [&](const QString& code) {
            codes << code;
            // Ends the scan from inside the service's own delivery of X1, while X2 may already
            // have been read along with it.
            rig.service->deactivateSmartScan(QStringLiteral("crossProgram"));
        });
        rig.box->send("X1\r\nX2\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(codes, QStringList { "X1" }, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.box->frames().last() == kRelease, 2000);
        // Ten poll intervals, enough for X2 to turn up if it were still being delivered.
        QTest::qWait(100);
        QCOMPARE(codes, QStringList { "X1" });
        QVERIFY(rig.service->smartScannerReady());
    }

    void characterSplitAcrossReadsIsKept()
    {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.service->configure(rig.pair.stationPath, 9600, false, Service::CommandMode));
        QSignalSpy raw(rig.service.get(), &Service::rawTextReceived);
        const QByteArray utf8 = QStringLiteral("团购").toUtf8();
        // Each of the two characters takes three bytes in UTF-8, so four bytes are the whole first
        // character and one byte of the second.
        rig.box->send(utf8.left(4));
        // Without this wait both parts could arrive in one read and the split would not be tested.
        QTRY_VERIFY_WITH_TIMEOUT(raw.count() >= 1, 2000);
        rig.box->send(utf8.mid(4) + "\n");
        QTRY_COMPARE_WITH_TIMEOUT(rig.scan.completedCode(), QStringLiteral("团购"), 2000);
    }

    void backgroundPurposeReleasesThenTriggers()
    {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.service->configure(rig.pair.stationPath, 9600, true, Service::CommandMode));
        QVERIFY(rig.service->activateSmartScan(QStringLiteral("backgroundCouponVerify")));
        // The first three frames come from detection in configure(). The two triggers come from
        // the activation, which verifies the box again and then starts the scan.
        const Frames started { kCommandMode, kTrigger, kRelease, kTrigger, kTrigger };
        QCOMPARE(rig.device->written, started);
        rig.device->written.clear();

        // Each tick releases the box, then triggers it after a pause. A busy machine may run more
        // ticks before the test looks again: their order is the behaviour, not their number.
        QTRY_VERIFY_WITH_TIMEOUT(rig.device->written.size() >= 2, 2000);
        QCOMPARE(rig.device->written.mid(0, 2), (Frames { kRelease, kTrigger }));
        // The box's list was never cleared, so it still begins with the five start frames.
        QTRY_VERIFY_WITH_TIMEOUT(rig.box->frames().size() >= started.size() + 2, 2000);
        QCOMPARE(rig.box->frames().mid(0, started.size() + 2), (started + Frames { kRelease, kTrigger }));

        // Ending the scan between release and trigger suppresses the trigger: it ends as soon as the
        // next tick's release is written, before that tick's pause has begun.
        qsizetype tickRelease = -1;
        rig.device->afterWrite = [&](const QByteArray& frame) {
            // deactivateSmartScan() writes a release too, which comes back through this callback.
            // As tickRelease is set before that call, the second release returns here instead of
            // deactivating again.
            if (frame != kRelease || tickRelease >= 0)
                return;
            tickRelease = rig.device->written.size() - 1;
            rig.service->deactivateSmartScan(QStringLiteral("backgroundCouponVerify"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(tickRelease >= 0, 2000);
        // The callback refers to locals of this test and is no longer needed once the release has
        // been seen.
        rig.device->afterWrite = nullptr;
        // The tick's pause began before this timer started, so it has ended when this one fires.
        QTimer pauseOver;
        pauseOver.setSingleShot(true);
        // A coarse timer may fire a few percent early, which could be before the service's pause
        // has ended.
        pauseOver.setTimerType(Qt::PreciseTimer);
        QSignalSpy over(&pauseOver, &QTimer::timeout);
        pauseOver.start(fastTimings().backgroundTriggerDelayMs);
        QVERIFY(over.wait(2000));
        // The tick's release and the closing release; no trigger.
        QCOMPARE(rig.device->written.mid(tickRelease), (Frames { kRelease, kRelease }));
    }

    void noBoxAnswers()
    {
        Rig rig;
        QVERIFY(rig.start(false));
        QSignalSpy errors(rig.service.get(), &Service::errorOccurred);
        QVERIFY(!rig.service->configure(rig.pair.stationPath, 9600, true, Service::CommandMode));
        // The port opened, but the trigger got no answer within verifyTimeoutMs, and that counts
        // as no box found.
        QCOMPARE(rig.service->errorMessage(), QStringLiteral("没有找到智能扫码盒"));
        QCOMPARE(errors.count(), 1);
        QVERIFY(!rig.service->smartScannerReady());
        QVERIFY(rig.service->runningPortName().isEmpty());
        // No release follows, as the box never confirmed the trigger.
        QTRY_COMPARE_WITH_TIMEOUT(rig.box->frames(), (Frames { kCommandMode, kTrigger }), 2000);
        // The failed detection leaves no running port, so a scan cannot start either.
        QVERIFY(!rig.service->activateSmartScan(QStringLiteral("desktopCoupon")));
    }

    void autoDetectionStopsAtFirstAnsweringPort()
    {
        PtyPair silentPair;
        QVERIFY(silentPair.start());
        FakeScannerBox silentBox(silentPair.boxPath, false);
        Rig rig;
        QVERIFY(rig.start());
        // The silent port comes first, so detection has to give up on it before it reaches the one
        // that answers.
        rig.device->portNames = { silentPair.stationPath, rig.pair.stationPath };

        // An empty port name asks the service to try the listed ports in turn.
        QVERIFY(rig.service->configure(QString(), 9600, true, Service::CommandMode));
        QCOMPARE(rig.service->runningPortName(), rig.pair.stationPath);
        QCOMPARE(rig.service->availablePortNames(), rig.device->portNames);
        QTRY_COMPARE_WITH_TIMEOUT(silentBox.frames(), (Frames { kCommandMode, kTrigger }), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.box->frames(), (Frames { kCommandMode, kTrigger, kRelease }), 2000);
    }

    void autoDetectionWithoutPorts()
    {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(!rig.service->configure(QString(), 9600, true, Service::CommandMode));
        // The port list is empty by default, so there is nothing to try and the message is the one
        // for a missing port name.
        QCOMPARE(rig.service->errorMessage(), QStringLiteral("串口名称不能为空"));
    }

    // Construction scans no ports; the first read does, and the list it gives is kept.
    void availablePortNamesScannedOnFirstRead()
    {
        Rig rig;
        QVERIFY(rig.start());
        // The blank name and the repeat are both dropped from the list the service gives.
        rig.device->portNames = { "ttyUSB1", "", "ttyUSB1" };
        QCOMPARE(rig.service->availablePortNames(), QStringList { "ttyUSB1" });
        rig.device->portNames = { "ttyS0" };
        QCOMPARE(rig.service->availablePortNames(), QStringList { "ttyUSB1" });
        rig.service->refreshAvailablePortNames();
        QCOMPARE(rig.service->availablePortNames(), QStringList { "ttyS0" });
    }

    void availablePortNamesNotifyOnlyOnChange()
    {
        Rig rig;
        QVERIFY(rig.start());
        QSignalSpy changed(rig.service.get(), &Service::availablePortNamesChanged);
        rig.device->portNames = { "ttyS0", "ttyS0", "", "ttyUSB1" };
        rig.service->refreshAvailablePortNames();
        rig.service->refreshAvailablePortNames();
        // The first refresh turns the empty list into two names; the second finds the same names
        // and stays quiet.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.service->availablePortNames(), (QStringList { "ttyS0", "ttyUSB1" }));
    }

    void serialSensingMode()
    {
        Rig rig;
        // The box does not answer triggers, yet configure() succeeds: in this mode a written
        // sensing frame is enough for the service to be ready.
        QVERIFY(rig.start(false));
        QVERIFY(rig.service->configure(rig.pair.stationPath, 115200, true, Service::SerialMode));
        QVERIFY(rig.service->smartScannerReady());
        QTRY_COMPARE_WITH_TIMEOUT(rig.box->frames(), Frames { kSensing }, 2000);

        QStringList codes;
        connect(&rig.scan, &ScanController::codeCompleted, this, [&](const QString& code) { codes << code; });
        QSignalSpy raw(rig.service.get(), &Service::rawTextReceived);

        // Nobody asked for a code: read and dropped.
        rig.box->send("111\r\n");
        QTest::qWait(150);
        // The text is dropped before rawTextReceived, not just kept away from the controller.
        QCOMPARE(raw.count(), 0);

        // Within a second of the last sensing frame no new one is sent.
        rig.now += 999;
        QVERIFY(rig.service->activateSmartScan(QStringLiteral("retailProduct")));
        rig.box->send("222\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(codes, QStringList { "222" }, 2000);

        // Deactivation keeps the port open and drops what follows.
        rig.service->deactivateSmartScan(QStringLiteral("retailProduct"));
        QVERIFY(rig.service->smartScannerReady());
        rig.box->send("333\r\n");
        QTest::qWait(150);
        QCOMPARE(codes, QStringList { "222" });

        // Makes it exactly 1000 ms since the first frame, and at that point the activation sends a
        // new one.
        rig.now += 1;
        QVERIFY(rig.service->activateSmartScan(QStringLiteral("desktopCoupon")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.box->frames(), (Frames { kSensing, kSensing }), 2000);
        // Command frames are never written in this mode, not even on close.
        rig.service->closePort();
        QTest::qWait(100);
        QCOMPARE(rig.box->frames(), (Frames { kSensing, kSensing }));
    }

    void sensingFrameWriteFailureFailsTheStart()
    {
        Rig rig;
        QVERIFY(rig.start(false));
        rig.device->failingFrame = kSensing;
        QVERIFY(!rig.service->configure(rig.pair.stationPath, 9600, true, Service::SerialMode));
        // The message names the port first and then the step that failed, here the switch to
        // sensing mode.
        QCOMPARE(rig.service->errorMessage(),
            QStringLiteral("智能扫码盒串口 %1 连接失败：切换智能扫码盒感应模式失败").arg(rig.pair.stationPath));
        QVERIFY(!rig.service->smartScannerReady());
    }

    void plainSerialScanner()
    {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.service->configure(rig.pair.stationPath, 9600, false, Service::CommandMode));
        // An open port alone does not make a smart scanner: the port runs and delivers codes, but
        // the ready state stays false.
        QVERIFY(!rig.service->smartScannerReady());
        QCOMPARE(rig.service->runningPortName(), rig.pair.stationPath);
        QStringList codes;
        connect(&rig.scan, &ScanController::codeCompleted, this, [&](const QString& code) { codes << code; });
        rig.box->send("ABC\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(codes, QStringList { "ABC" }, 2000);
        // Scans can be started only with the smart box enabled; the plain scanner delivers its
        // codes without one.
        QVERIFY(!rig.service->activateSmartScan(QStringLiteral("desktopCoupon")));
        QCOMPARE(rig.service->retrySmartScannerDetection(), false);
        QCOMPARE(rig.service->errorMessage(), QStringLiteral("未启用智能扫码盒"));
        rig.service->closePort();
        QTest::qWait(50);
        // Covers the whole test, including the refused activation, the retry and the close: a
        // plain scanner never gets a byte.
        QVERIFY(rig.box->received().isEmpty());
    }

    // An unplugged box is noticed by the poll alone, without a write to the port: a box in sensing
    // mode and a plain scanner are only read, never written to.
    void unpluggedBoxIsNoticed_data()
    {
        QTest::addColumn<bool>("smart");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<bool>("wasReady");

        // "wasReady" tells whether losing the port changes the ready state; the plain scanner was
        // never ready, so it reports no change.
        QTest::newRow("command mode, scanning") << true << int(Service::CommandMode) << "desktopCoupon" << true;
        QTest::newRow("serial mode, idle") << true << int(Service::SerialMode) << "" << true;
        QTest::newRow("serial mode, listening") << true << int(Service::SerialMode) << "retailProduct" << true;
        QTest::newRow("plain scanner") << false << int(Service::CommandMode) << "" << false;
    }

    void unpluggedBoxIsNoticed()
    {
        QFETCH(bool, smart);
        QFETCH(int, mode);
        QFETCH(QString, purpose);
        QFETCH(bool, wasReady);
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.service->configure(rig.pair.stationPath, 9600, smart, mode));
        // An empty purpose leaves the service idle, with the port open but no scan running.
        if (!purpose.isEmpty())
            QVERIFY(rig.service->activateSmartScan(purpose));
        QCOMPARE(rig.service->smartScannerReady(), wasReady);
        QSignalSpy errors(rig.service.get(), &Service::errorOccurred);
        QSignalSpy ready(rig.service.get(), &Service::smartScannerReadyChanged);
        // Detection in command mode has already written a release, which would spoil the check at
        // the end.
        rig.device->written.clear();
        rig.pair.unplug();
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->errorMessage(), QStringLiteral("智能扫码盒连接已断开"), 3000);
        QVERIFY(!rig.service->smartScannerReady());
        QCOMPARE(ready.count(), wasReady ? 1 : 0);
        QCOMPARE(errors.count(), 1);
        QVERIFY(rig.service->runningPortName().isEmpty());
        // The port was dropped without its release frame.
        QVERIFY(!rig.device->written.contains(kRelease));
        QVERIFY(!rig.device->isOpen());
    }

    void startFailures_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("smart");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("messageStart");

        // Nothing is scripted on the device, so this path reaches the real open and fails there.
        const QString missing = QStringLiteral("/dev/pts/does-not-exist");
        // In command mode a port that cannot be opened gives the same message as a box that does
        // not answer.
        QTest::newRow("command mode") << missing << true << int(Service::CommandMode)
                                      << QStringLiteral("没有找到智能扫码盒");
        // arg() fills both %1 marks with the port name. The row stops at the colon because the
        // system's own error text follows.
        QTest::newRow("serial mode") << missing << true << int(Service::SerialMode)
                                     << QStringLiteral("智能扫码盒串口 %1 连接失败：打开串口 %1 失败：").arg(missing);
        QTest::newRow("serial mode without port")
            << QString() << true << int(Service::SerialMode) << QStringLiteral("串口名称不能为空");
        QTest::newRow("plain scanner") << missing << false << int(Service::CommandMode)
                                       << QStringLiteral("串口打开失败");
    }

    void startFailures()
    {
        QFETCH(QString, port);
        QFETCH(bool, smart);
        QFETCH(int, mode);
        QFETCH(QString, messageStart);
        ScanController scan;
        Service service(&scan, std::make_unique<ScriptedPortDevice>());
        service.setTimings(fastTimings());
        QSignalSpy errors(&service, &Service::errorOccurred);
        QVERIFY(!service.configure(port, 9600, smart, mode));
        QVERIFY2(service.errorMessage().startsWith(messageStart), qPrintable(service.errorMessage()));
        QVERIFY(service.errorMessage().size() >= messageStart.size());
        // The last error signalled has to carry the same text that the property keeps.
        QCOMPARE(errors.last().at(0).toString(), service.errorMessage());
        QVERIFY(!service.smartScannerReady());
        QVERIFY(service.runningPortName().isEmpty());
    }

    void openStageFailuresAreDescribed_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("systemText");
        QTest::addColumn<QString>("message");
        using R = SerialPortDevice::OpenResult;
        QTest::newRow("read settings") << int(R::ReadSettingsFailed) << "Device busy"
                                       << QStringLiteral("智能扫码盒串口 COM3 连接失败：读取串口配置失败：Device busy");
        // Blanks around the system text are trimmed before it goes into the message.
        QTest::newRow("write settings") << int(R::WriteSettingsFailed) << "  Bad rate "
                                        << QStringLiteral("智能扫码盒串口 COM3 连接失败：设置串口配置失败：Bad rate");
        // With no system text the message shows the error code instead, here the 7 from
        // lastError().
        QTest::newRow("timeouts without text") << int(
            R::TimeoutsFailed) << "" << QStringLiteral("智能扫码盒串口 COM3 连接失败：设置串口超时失败：错误码 7");
    }

    void openStageFailuresAreDescribed()
    {
        QFETCH(int, result);
        QFETCH(QString, systemText);
        ScanController scan;
        auto device = std::make_unique<ScriptedPortDevice>();
        // The stage travels through the table as an int and becomes the enum again here. The open
        // never reaches a real COM3.
        device->forcedOpenResult = SerialPortDevice::OpenResult(result);
        device->forcedErrorText = systemText;
        Service service(&scan, std::move(device));
        QVERIFY(!service.configure(QStringLiteral("COM3"), 9600, true, Service::SerialMode));
        QTEST(service.errorMessage(), "message");
    }

    void closingAnActiveBoxReleasesIt()
    {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.service->configure(rig.pair.stationPath, 9600, true, Service::CommandMode));
        QVERIFY(rig.service->activateSmartScan(QStringLiteral("unattendedVerify")));
        // Three frames from detection and two from the activation. Waiting for them makes index 5
        // the start of whatever comes later.
        QTRY_VERIFY_WITH_TIMEOUT(rig.box->frames().size() >= 5, 2000);
        // Destroying the service has to close the port and release the box, with no call to
        // closePort().
        rig.service.reset();
        // Whatever the re-trigger timer wrote before, the last frame is the one release.
        QTRY_VERIFY_WITH_TIMEOUT(rig.box->frames().last() == kRelease, 2000);
        QCOMPARE(rig.box->frames().mid(5).count(kRelease), 1);
        // Every frame after the first five is either a timer trigger or the single release,
        // whatever number of triggers the timer managed.
        QCOMPARE(rig.box->frames().mid(5).count(), rig.box->frames().mid(5).count(kTrigger) + 1);
    }

    void resetRewritesCommandModeWithoutVerifying()
    {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.service->configure(rig.pair.stationPath, 9600, true, Service::CommandMode));
        QTRY_COMPARE_WITH_TIMEOUT(rig.box->frames().size(), 3, 2000);
        rig.box->clearReceived();
        QSignalSpy ready(rig.service.get(), &Service::smartScannerReadyChanged);
        QVERIFY(rig.service->resetSmartScanner());
        QVERIFY(rig.service->smartScannerReady());
        QCOMPARE(ready.count(), 0);
        // There is no trigger after the command mode frame, so the box is not asked to prove
        // itself and the ready state stays as it was.
        QTRY_COMPARE_WITH_TIMEOUT(rig.box->frames(), Frames { kCommandMode }, 2000);
    }

    void retryRunsDetectionAgain()
    {
        Rig rig;
        QVERIFY(rig.start(false));
        QVERIFY(!rig.service->configure(rig.pair.stationPath, 9600, true, Service::CommandMode));
        // Stands for a box that starts to answer after the first detection failed.
        rig.box->setAnswerTriggers(true);
        // Takes no arguments: it uses the port and mode given to the configure() call that failed.
        QVERIFY(rig.service->retrySmartScannerDetection());
        QVERIFY(rig.service->smartScannerReady());
        QVERIFY(rig.service->errorMessage().isEmpty());
    }
};

// Gives the tests a QCoreApplication, which the service's timers, the queued calls and the waits
// need, but no display.
QTEST_GUILESS_MAIN(tst_SerialScannerService)
#include "tst_SerialScannerService.moc"
