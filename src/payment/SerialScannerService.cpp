/*
 * Runs a serial scanner from finding its port to delivering its text. Starting either probes ports
 * for a box that acknowledges a trigger frame (command mode) or opens one named port (serial
 * mode). A poll timer then reads bytes, acknowledgement frames are stripped, and the decoded text
 * goes to the scan controller one segment at a time. Activation opens a session under a purpose
 * and deactivation ends it: in command mode the port is open only for the session, in serial mode
 * it stays open and data outside a session is dropped. Opening, probing and settling block the
 * calling thread.
 */
#include "SerialScannerService.h"

#include "PaymentLogging.h"
#include "ScanController.h"
#include "platform/PlatformFactory.h"
#include "platform/SerialPortDevice.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

namespace {

constexpr int kDefaultBaud = 9600;
// With four rounds per tick this bounds one poll to 16384 bytes.
constexpr qint64 kMaxReadBytes = 4096;
// Reads one tick may make back to back, so that a steady stream cannot hold the event loop.
constexpr int kMaxReadRoundsPerTick = 4;
// Sessions with this purpose use their own retrigger interval and release the scanner before each
// timed trigger.
const QString kBackgroundPurpose = QStringLiteral("backgroundCouponVerify");

int effectiveBaud(int baudRate)
{
    return baudRate < 1 ? kDefaultBaud : baudRate;
}

QByteArray frameFromHex(const char* hex)
{
    // fromHex skips characters that are not hex digits, so the space inside a frame text adds no
    // byte.
    return QByteArray::fromHex(QByteArray(hex));
}

QString hexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

// One segment per completed code: the scan buffer completes at most one code per call.
QStringList splitAfterTerminators(const QString& text)
{
    // "A\r\nB" becomes "A\r\n" and "B". The terminators stay attached because the scan controller
    // needs them to complete a code; a tail without one is passed on as an unfinished code.
    QStringList segments;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            while (i < text.size() && (text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')))
                ++i;
            segments.append(text.mid(start, i - start));
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        segments.append(text.mid(start));
    return segments;
}

// Keeps the device's order, which is also the order in which automatic detection tries the ports.
QStringList cleanedPortNames(const QStringList& names)
{
    QStringList cleaned;
    for (const QString& name : names) {
        if (!name.isEmpty() && !cleaned.contains(name))
            cleaned.append(name);
    }
    return cleaned;
}

} // namespace

// Readiness is announced once, when an operation ends, so passing through
// "not ready" inside one operation is never reported.
class SerialScannerService::ReadinessHold {
public:
    explicit ReadinessHold(SerialScannerService* service)
        : m_service(service)
    {
        // A counter rather than a flag, because operations nest: activation may call
        // startScanning, which calls closePort with a hold of its own. Only the outermost hold
        // lets the signal out.
        ++m_service->m_readinessHold;
    }
    ~ReadinessHold()
    {
        // The count must drop first, since notifyReadiness does nothing while a hold remains.
        --m_service->m_readinessHold;
        m_service->notifyReadiness();
    }
    // A copy would lower the counter a second time.
    ReadinessHold(const ReadinessHold&) = delete;
    ReadinessHold& operator=(const ReadinessHold&) = delete;

private:
    SerialScannerService* m_service;
};

SerialScannerService::SerialScannerService(ScanController* scanController, QObject* parent)
    : SerialScannerService(scanController, PlatformFactory::createSerialPortDevice(), parent)
{
}

// Takes the device from the caller, so the service can run on any SerialPortDevice; the other
// constructor asks the platform factory for one.
SerialScannerService::SerialScannerService(
    ScanController* scanController, std::unique_ptr<SerialPortDevice> device, QObject* parent)
    : QObject(parent)
    , m_scanController(scanController)
    , m_device(std::move(device))
    , m_nowMs([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_pollTimer.setInterval(m_timings.pollIntervalMs);
    m_retriggerTimer.setInterval(m_timings.retriggerIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &SerialScannerService::pollTick);
    connect(&m_retriggerTimer, &QTimer::timeout, this, &SerialScannerService::retriggerTick);
}

SerialScannerService::~SerialScannerService()
{
    // Stops both timers and, if a detected box in command mode still has its port open, releases
    // it before closing.
    closePort();
}

QByteArray SerialScannerService::commandModeFrame()
{
    return frameFromHex("7E0040590701 0131A4");
}

QByteArray SerialScannerService::triggerFrame()
{
    return frameFromHex("7E000801000201 02DA");
}

QByteArray SerialScannerService::releaseFrame()
{
    return frameFromHex("7E000801000202 32B9");
}

QByteArray SerialScannerService::sensingModeFrame()
{
    return frameFromHex("7E004059070102 01C7");
}

// The reply that verifySmartScanner waits for and that stripAcknowledgements keeps out of the
// scanned codes.
QByteArray SerialScannerService::acknowledgement()
{
    return frameFromHex("02000001003331");
}

// Removes acknowledgements even when a read splits one. For the bytes 41 02 00 it returns 41 and
// holds 02 00; if 00 01 00 33 31 42 follows, the joined frame is removed and 42 is returned. Held
// bytes that turn out to be data come out with a later read.
QByteArray SerialScannerService::stripAcknowledgements(QByteArray* held, const QByteArray& bytes)
{
    const QByteArray ack = acknowledgement();
    QByteArray buffer = *held + bytes;
    // The search resumes at the same index, because the removal has moved the following bytes
    // there.
    for (qsizetype at = buffer.indexOf(ack); at >= 0; at = buffer.indexOf(ack, at))
        buffer.remove(at, ack.size());
    qsizetype keep = 0;
    // Tries the longest possible beginning first. At most six of the seven bytes can be pending,
    // since complete frames are already gone.
    for (qsizetype k = std::min<qsizetype>(buffer.size(), ack.size() - 1); k >= 1; --k) {
        if (buffer.endsWith(ack.left(k))) {
            keep = k;
            break;
        }
    }
    *held = buffer.right(keep);
    buffer.chop(keep);
    return buffer;
}

void SerialScannerService::setTimings(const Timings& timings)
{
    m_timings = timings;
    // The retrigger timer needs no update here: activateSmartScan passes it an interval at every
    // start.
    m_pollTimer.setInterval(m_timings.pollIntervalMs);
}

void SerialScannerService::setClock(std::function<qint64()> nowMs)
{
    // An empty function is ignored, so m_nowMs can still be called.
    if (nowMs)
        m_nowMs = std::move(nowMs);
}

bool SerialScannerService::smartScannerReady() const
{
    // In command mode the port is closed between sessions, so a detected box counts as ready
    // without it; in serial mode the open port is part of being ready.
    return m_detected && !m_runningPortName.isEmpty() && (m_effectiveMode == CommandMode || portOpen());
}

bool SerialScannerService::portOpen() const
{
    return m_device && m_device->isOpen();
}

bool SerialScannerService::configure(const QString& portName, int baudRate, bool smartScanEnabled, int mode)
{
    const ReadinessHold hold(this);
    // The settings are kept as well as used, because activation, retry and reset start again from
    // them.
    m_requestedPortName = portName.trimmed();
    m_baudRate = effectiveBaud(baudRate);
    m_smartScanEnabled = smartScanEnabled;
    // Any value other than SerialMode falls back to CommandMode.
    m_configuredMode = mode == SerialMode ? SerialMode : CommandMode;
    return startScanning(portName, baudRate, smartScanEnabled, m_configuredMode);
}

void SerialScannerService::refreshAvailablePortNames()
{
    setAvailablePortNames(m_device ? m_device->enumeratePortNames() : QStringList());
}

QStringList SerialScannerService::availablePortNames() const
{
    // Nobody has read the list yet, so filling it needs no change signal.
    if (!m_portNamesScanned) {
        m_portNamesScanned = true;
        m_availablePortNames = cleanedPortNames(m_device ? m_device->enumeratePortNames() : QStringList());
    }
    return m_availablePortNames;
}

void SerialScannerService::setAvailablePortNames(const QStringList& names)
{
    const QStringList cleaned = cleanedPortNames(names);
    // Set even when the list is unchanged, so that the getter does not enumerate the ports again.
    m_portNamesScanned = true;
    if (cleaned == m_availablePortNames)
        return;
    m_availablePortNames = cleaned;
    emit availablePortNamesChanged();
}

// Ends whatever ran before and starts afresh. Command detection succeeds with the port closed and
// its name remembered; the other path succeeds with the port open and the poll timer running. On
// failure nothing is detected and an error message is set.
bool SerialScannerService::startScanning(const QString& portName, int baudRate, bool smartScanEnabled, int mode)
{
    // Must come before m_effectiveMode changes, because closePort decides by the old mode whether
    // to send the release frame.
    closePort();
    setErrorMessage(QString());
    m_effectiveMode = mode;
    refreshAvailablePortNames();

    const QString requested = portName.trimmed();
    const int baud = effectiveBaud(baudRate);
    const bool commandDetection = smartScanEnabled && mode == CommandMode;
    const bool serialSmart = smartScanEnabled && mode == SerialMode;

    QStringList candidates;
    if (requested.isEmpty() && commandDetection)
        candidates = m_availablePortNames; // just enumerated: a second scan of the ports finds the same
    else
        candidates = QStringList { requested };

    qCInfo(lcPayment).noquote().nospace()
        << "Windows serial scanner start: smart=" << boolText(smartScanEnabled)
        << " mode=" << (mode == SerialMode ? "serial" : "command") << " baud=" << baud
        << " requestedPort=" << (requested.isEmpty() ? QStringLiteral("<auto>") : requested)
        << " candidates=" << candidates.join(QLatin1Char(','));

    // An empty list means that automatic detection found no ports; a single empty name means that
    // no port was given where one is required.
    if (candidates.isEmpty() || candidates.first().trimmed().isEmpty()) {
        setErrorMessage(QStringLiteral("串口名称不能为空"));
        return false;
    }

    if (commandDetection) {
        // A candidate must open, take the command mode frame, open again and acknowledge a
        // trigger. The first one to do so wins, and a failure at any step moves on to the next.
        for (const QString& candidate : std::as_const(candidates)) {
            qCInfo(lcPayment).noquote() << "Windows serial scanner trying:" << candidate;
            if (!initCommandMode(candidate, baud)) {
                qCWarning(lcPayment).noquote()
                    << "Windows smart scanner init failed:" << candidate << "error=" + m_errorMessage;
                continue;
            }
            if (!openPort(candidate, baud)) {
                qCWarning(lcPayment).noquote()
                    << "Windows serial scanner open failed:" << candidate << "error=" + m_errorMessage;
                continue;
            }
            if (verifySmartScanner()) {
                // Verification has triggered the scanner, so it is released again. This has to
                // happen before dropPort, as a frame can only be written to an open port.
                sendCommand(releaseFrame());
                sleepMs(m_timings.releaseSettleMs);
                dropPort(false);
                setDetected(true);
                setRunningPortName(candidate);
                setErrorMessage(QString());
                qCInfo(lcPayment).noquote() << "Smart scanner ready:" << candidate;
                return true;
            }
            qCWarning(lcPayment).noquote() << "Windows smart scanner verify failed:" << candidate;
            dropPort(false);
            setRunningPortName(QString());
        }
        setDetected(false);
        setRunningPortName(QString());
        setErrorMessage(QStringLiteral("没有找到智能扫码盒"));
        return false;
    }

    // Outside command detection the list holds just the requested port, so this loop runs once.
    for (const QString& candidate : std::as_const(candidates)) {
        qCInfo(lcPayment).noquote() << "Windows serial scanner trying:" << candidate;
        if (serialSmart) {
            if (!switchToSensingMode(candidate, baud)) {
                qCWarning(lcPayment).noquote()
                    << "Windows smart scanner sensing mode restore failed:" << candidate << "error=" + m_errorMessage;
                continue;
            }
            // switchToSensingMode leaves command mode set. Serial mode is put back so that
            // readiness depends on the open port and no command frames are written.
            m_effectiveMode = SerialMode;
        }
        if (openPort(candidate, baud)) {
            // A plain scanner stays undetected, which lets readAndForward pass on its data without
            // any activation. A smart box is marked detected, and its data is dropped until a
            // session starts.
            setDetected(serialSmart);
            m_listening = false;
            m_activePurpose.clear();
            m_pollTimer.start();
            setErrorMessage(QString());
            qCInfo(lcPayment).noquote() << (serialSmart ? "Smart scanner serial mode ready:" : "Serial scanner ready:")
                                        << candidate;

            return true;
        }
        qCWarning(lcPayment).noquote() << "Windows serial scanner open failed:" << candidate
                                       << "error=" + m_errorMessage;
    }

    setDetected(false);
    if (serialSmart) {
        // Copied first, because the new message wraps the text of the failure it replaces.
        const QString last = m_errorMessage.trimmed();
        if (!last.isEmpty())
            setErrorMessage(QStringLiteral("智能扫码盒串口 %1 连接失败：%2").arg(requested, last));
        else
            setErrorMessage(QStringLiteral("智能扫码盒串口 %1 打开失败").arg(requested));
    } else {
        setErrorMessage(QStringLiteral("串口打开失败"));
    }
    return false;
}

bool SerialScannerService::openPort(const QString& portName, int baudRate)
{
    const QString name = portName.trimmed();
    // Fails without setting a message, so an earlier one stays in place.
    if (name.isEmpty() || !m_device)
        return false;
    const SerialPortDevice::OpenResult result = m_device->open(name, effectiveBaud(baudRate));
    // Each failure text is built from the device's last error here, before the close() further
    // down.
    switch (result) {
    case SerialPortDevice::OpenResult::Opened:
        break;
    case SerialPortDevice::OpenResult::OpenFailed:
        setErrorMessage(describeLastError(QStringLiteral("打开串口 %1 失败").arg(name)));
        break;
    case SerialPortDevice::OpenResult::ReadSettingsFailed:
        setErrorMessage(describeLastError(QStringLiteral("读取串口配置失败")));
        break;
    case SerialPortDevice::OpenResult::WriteSettingsFailed:
        setErrorMessage(describeLastError(QStringLiteral("设置串口配置失败")));
        break;
    case SerialPortDevice::OpenResult::TimeoutsFailed:
        setErrorMessage(describeLastError(QStringLiteral("设置串口超时失败")));
        break;
    }
    if (result != SerialPortDevice::OpenResult::Opened) {
        // A failed open never leaves a port behind.
        m_device->close();
        notifyReadiness();
        return false;
    }
    // Set during probing as well; callers that only probe have to clear the name again afterwards.
    setRunningPortName(name);
    notifyReadiness();
    return true;
}

QString SerialScannerService::describeLastError(const QString& prefix) const
{
    const SerialPortDevice::SystemError error = m_device ? m_device->lastError() : SerialPortDevice::SystemError {};
    QString text = error.text.trimmed();
    // Falls back to the numeric code when the system gives no text.
    if (text.isEmpty())
        text = QStringLiteral("错误码 %1").arg(error.code);
    return QStringLiteral("%1：%2").arg(prefix, text);
}

// Closes the port and ends the session but leaves the running port name and the detected flag
// alone, so a command mode box remains ready for its next activation. Pass false when the device
// is gone or needs no release.
void SerialScannerService::dropPort(bool withRelease)
{
    m_pollTimer.stop();
    m_retriggerTimer.stop();
    if (portOpen()) {
        if (withRelease) {
            sendCommand(releaseFrame());
            sleepMs(m_timings.releaseSettleMs);
        }
        m_device->close();
    }
    m_listening = false;
    m_activePurpose.clear();
    m_receiveBuffer.clear();
    // Half a character left from this session must not be joined to the first bytes of the next.
    m_decoder.resetState();
    notifyReadiness();
}

bool SerialScannerService::sendCommand(const QByteArray& frame)
{
    // Serial mode takes no command frames; sendSensingModeCommand switches the mode briefly to get
    // its one frame through.
    if (m_effectiveMode == SerialMode || frame.isEmpty() || !portOpen())
        return false;
    const qint64 written = m_device->write(frame);
    const bool ok = written >= 0;
    qCInfo(lcPayment).noquote().nospace() << "Windows serial scanner command: " << hexText(frame)
                                          << " written=" << std::max<qint64>(0, written) << " ok=" << boolText(ok);
    // A partial write is logged without an error but still reported as a failure to the caller.
    return ok && written == frame.size();
}

QByteArray SerialScannerService::readAvailable()
{
    if (!portOpen())
        return {};
    // A failed query looks the same as no data here, so readAndForward makes its own query to
    // notice a lost device.
    qint64 queued = 0;
    if (!m_device->queuedInputBytes(&queued) || queued <= 0)
        return {};
    return m_device->read(std::min(queued, kMaxReadBytes));
}

// Sends a trigger and waits for the acknowledgement. A trigger that could not be written is not
// treated separately: no reply comes, and the timeout gives false.
bool SerialScannerService::verifySmartScanner()
{
    m_receiveBuffer.clear();
    sendCommand(triggerFrame());
    const QByteArray ack = acknowledgement();
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < m_timings.verifyTimeoutMs) {
        // Reads are collected because the acknowledgement may arrive in pieces, or among other
        // bytes.
        m_receiveBuffer += readAvailable();
        if (m_receiveBuffer.contains(ack)) {
            m_receiveBuffer.clear();
            return true;
        }
        if (!portOpen())
            break;
        m_device->waitForInput(m_timings.verifyStepMs);
    }
    // Leftovers would otherwise be taken by stripAcknowledgements as the held start of a frame.
    m_receiveBuffer.clear();
    return false;
}

// True means that the port opened and the frame was attempted, not that a box answered;
// startScanning finds that out with verifySmartScanner. The port is closed again on return.
bool SerialScannerService::initCommandMode(const QString& portName, int baudRate)
{
    if (!openPort(portName, baudRate))
        return false;
    sendCommand(commandModeFrame());
    sleepMs(m_timings.commandModeSettleMs);
    dropPort(false);
    setRunningPortName(QString());
    return true;
}

bool SerialScannerService::sendSensingModeCommand()
{
    if (!portOpen())
        return false;
    // sendCommand refuses in serial mode, so the mode is lifted for this frame and put back
    // whether or not the write succeeds.
    const int savedMode = m_effectiveMode;
    // The one frame a box in sensing mode still takes.
    m_effectiveMode = CommandMode;
    const bool ok = sendCommand(sensingModeFrame());
    if (ok) {
        // The wait comes before the purge, so that anything the box sends meanwhile is discarded
        // instead of being read as a code.
        sleepMs(m_timings.sensingSettleMs);
        m_device->purgeInput();
        m_receiveBuffer.clear();
        // activateSmartScan measures from this moment whether the frame is due again.
        m_lastSensingCommandMs = m_nowMs();
    }
    m_effectiveMode = savedMode;
    return ok;
}

// Opens the port only to send the sensing frame, then closes it; startScanning opens it again for
// reading. The effective mode stays at command mode on return, and the caller must set it.
bool SerialScannerService::switchToSensingMode(const QString& portName, int baudRate)
{
    m_effectiveMode = CommandMode;
    if (!openPort(portName, baudRate))
        return false;
    const bool ok = sendSensingModeCommand();
    dropPort(false);
    setDetected(false);
    setRunningPortName(QString());
    if (ok) {
        setErrorMessage(QString());
        qCInfo(lcPayment).noquote() << "Smart scanner switched to serial sensing mode:" << portName.trimmed();
        return true;
    }
    setErrorMessage(QStringLiteral("切换智能扫码盒感应模式失败"));
    return false;
}

// Starts a session, or moves a running one to a new purpose. Command mode opens and verifies the
// port, then triggers the scanner repeatedly; serial mode makes sure the port is ready and begins
// to pass data on. It returns false with a session not started, and may block while it detects a
// box.
bool SerialScannerService::activateSmartScan(const QString& purpose)
{
    const ReadinessHold hold(this);
    const QString trimmedPurpose = purpose.trimmed();
    if (!m_smartScanEnabled && !m_detected) {
        qCWarning(lcPayment) << "Smart scanner activation rejected: disabled";
        return false;
    }

    if (m_configuredMode != SerialMode) {
        QString port = m_runningPortName.trimmed();
        // No known port, for example after a lost connection: detection runs again before giving
        // up.
        if (port.isEmpty()) {
            startScanning(m_requestedPortName, m_baudRate, true, CommandMode);
            port = m_runningPortName.trimmed();
        }
        if (port.isEmpty() || !m_detected) {
            qCWarning(lcPayment).noquote().nospace() << "Smart scanner activation rejected: purpose=" << trimmedPurpose
                                                     << " runningPort=<none> error=" << m_errorMessage;
            return false;
        }
        if (!portOpen()) {
            bool ok = openPort(port, m_baudRate);
            if (ok) {
                // The port was closed since detection, so the box has to prove again that it
                // answers.
                ok = verifySmartScanner();
                if (ok) {
                    setErrorMessage(QString());
                } else {
                    dropPort(false);
                    setErrorMessage(QStringLiteral("没有找到智能扫码盒"));
                }
            }
            if (!ok) {
                // Forgetting the port makes the next activation detect from the beginning,
                // provided smart scan is enabled.
                setDetected(false);
                setRunningPortName(QString());
                qCWarning(lcPayment).noquote().nospace()
                    << "Smart scanner activation open failed: purpose=" << trimmedPurpose << " port=" << port
                    << " error=" << m_errorMessage;
                return false;
            }
        }
        m_activePurpose = trimmedPurpose;
        if (!m_listening) {
            m_listening = true;
            qCInfo(lcPayment).noquote() << "Smart scanner activated:" << trimmedPurpose;
        }
        // Sent on repeated activations too, so a change of purpose triggers at once instead of
        // waiting for the timer.
        sendCommand(triggerFrame());
        if (!m_pollTimer.isActive())
            m_pollTimer.start();
        // start() with an interval also restarts a running timer, so the new purpose's rhythm
        // applies from now.
        m_retriggerTimer.start(trimmedPurpose == kBackgroundPurpose ? m_timings.backgroundRetriggerIntervalMs
                                                                    : m_timings.retriggerIntervalMs);
        return true;
    }

    // One restart is tried with the stored settings, then readiness is checked again instead of
    // relying on the return value.
    if (!smartScannerReady())
        startScanning(m_requestedPortName, m_baudRate, true, SerialMode);
    if (smartScannerReady()) {
        // A start that has just sent the sensing frame set the time stamp, so the frame is
        // repeated only once sensingResendMs have passed.
        if (m_nowMs() - m_lastSensingCommandMs >= m_timings.sensingResendMs && !sendSensingModeCommand()) {
            setErrorMessage(QStringLiteral("智能扫码盒切换感应模式失败"));
            return false;
        }
        m_activePurpose = trimmedPurpose;
        m_listening = true;
        if (!m_pollTimer.isActive())
            m_pollTimer.start();
        qCInfo(lcPayment).noquote() << "Smart scanner serial listener activated:" << trimmedPurpose;
        return true;
    }
    qCWarning(lcPayment).noquote().nospace()
        << "Smart scanner serial activation rejected: purpose=" << trimmedPurpose
        << " port=" << (m_requestedPortName.isEmpty() ? QStringLiteral("<none>") : m_requestedPortName)
        << " error=" << m_errorMessage;
    return false;
}

void SerialScannerService::deactivateSmartScan(const QString& purpose)
{
    const ReadinessHold hold(this);
    if (!m_detected || !portOpen() || !m_listening)
        return;
    const QString trimmedPurpose = purpose.trimmed();
    // A session belongs to its purpose: one started as "a" survives a call with "b", while an
    // empty purpose on either side matches and ends it.
    if (!trimmedPurpose.isEmpty() && !m_activePurpose.isEmpty() && trimmedPurpose != m_activePurpose)
        return;
    // Copied for the log, because dropPort clears it.
    const QString oldPurpose = m_activePurpose;
    if (m_effectiveMode != SerialMode) {
        // Releases the scanner and closes the port; the box stays detected, so readiness does not
        // change.
        dropPort(true);
        qCInfo(lcPayment).noquote() << "Smart scanner deactivated:" << oldPurpose;
        return;
    }
    // The port stays open and polled in serial mode; with this flag off, incoming codes are read
    // and dropped.
    m_listening = false;
    m_activePurpose.clear();
    qCInfo(lcPayment).noquote() << "Smart scanner serial listener deactivated:" << oldPurpose;
}

void SerialScannerService::retriggerTick()
{
    const ReadinessHold hold(this);
    if (!m_listening)
        return;
    if (m_activePurpose == kBackgroundPurpose) {
        sendCommand(releaseFrame());
        // The session may end or change its purpose during the delay, so both are checked again
        // when the timer fires. Passing this as context cancels the call if the service is
        // destroyed first.
        QTimer::singleShot(m_timings.backgroundTriggerDelayMs, this, [this] {
            if (m_listening && m_activePurpose == kBackgroundPurpose)
                sendCommand(triggerFrame());
        });
        return;
    }
    sendCommand(triggerFrame());
}

void SerialScannerService::pollTick()
{
    const ReadinessHold hold(this);
    // A handler may wait in an event loop of its own (a synchronous request), and this tick does
    // not fire again meanwhile: what came in during that wait is read now, so that it meets the
    // state the handler left (a lookup still pending) rather than whatever the event loop runs first.
    for (int round = 0; round < kMaxReadRoundsPerTick; ++round) {
        if (!readAndForward())
            return;
    }
}

bool SerialScannerService::readAndForward()
{
    if (portOpen()) {
        // The query tells a lost device from one with nothing to say. On loss, dropPort also stops
        // the polling, and the port name is forgotten.
        qint64 queued = 0;
        if (!m_device->queuedInputBytes(&queued)) {
            // The device is gone: nothing may be written to it any more.
            dropPort(false);
            setDetected(false);
            setRunningPortName(QString());
            setErrorMessage(QStringLiteral("智能扫码盒连接已断开"));
            return false;
        }
    }
    const QByteArray bytes = readAvailable();
    if (bytes.isEmpty())
        return false;
    // Byte count only: the data are customers' payment and coupon codes.
    qCInfo(lcPayment).noquote() << "Windows serial scanner read:" << QStringLiteral("bytes=%1").arg(bytes.size());
    // Runs even when the data will be dropped, so that an acknowledgement split across two reads
    // is still recognised.
    const QByteArray payload = stripAcknowledgements(&m_receiveBuffer, bytes);
    if (!payload.isEmpty() && (!m_detected || m_listening))
        forward(payload);
    // True means bytes were read, even if they were dropped or held only acknowledgements, so
    // pollTick looks for more.
    return true;
}

void SerialScannerService::forward(const QByteArray& payload)
{
    // Stateful decoding: a character split across two reads is joined, not mangled.
    const QString text = m_decoder.decode(payload);
    // Empty when the bytes so far hold only part of a character; the decoder keeps them for the
    // next read.
    if (text.isEmpty())
        return;
    emit rawTextReceived(text);
    m_processingSerialData = true;
    if (m_scanController) {
        const QStringList segments = splitAfterTerminators(text);
        // Each segment holds at most one terminator run, so the controller completes one code per
        // call and none waits for later input.
        for (const QString& segment : segments) {
            // A handler may end the scan at the first code; the rest is dropped like any late data.
            if (m_detected && !m_listening)
                break;
            m_scanController->inputText(segment);
        }
    }
    m_processingSerialData = false;
}

void SerialScannerService::closePort()
{
    const ReadinessHold hold(this);
    // Decided before the detected flag is cleared below; a release is only written if the port is
    // still open.
    dropPort(m_detected && m_effectiveMode == CommandMode);
    setDetected(false);
    setRunningPortName(QString());
}

bool SerialScannerService::retrySmartScannerDetection()
{
    const ReadinessHold hold(this);
    if (!m_smartScanEnabled) {
        setErrorMessage(QStringLiteral("未启用智能扫码盒"));
        return false;
    }
    qCInfo(lcPayment).noquote().nospace()
        << "Smart scanner manual retry: port="
        << (m_requestedPortName.isEmpty() ? QStringLiteral("<auto>") : m_requestedPortName) << " baud=" << m_baudRate;
    // Runs the full detection with the stored port, baud rate and mode, and returns only when it
    // has finished.
    return startScanning(m_requestedPortName, m_baudRate, true, m_configuredMode);
}

// In serial mode a reset is a complete restart. In command mode it sends the command mode frame
// again to the known port, ending any session, and needs a box that was detected before.
bool SerialScannerService::resetSmartScanner()
{
    const ReadinessHold hold(this);
    if (m_configuredMode == SerialMode)
        return startScanning(m_requestedPortName, m_baudRate, true, SerialMode);
    if (!m_detected || m_runningPortName.trimmed().isEmpty())
        return false;
    // Copied because initCommandMode clears the running port name, which is restored below on
    // success.
    const QString port = m_runningPortName.trimmed();
    dropPort(false);
    const bool ok = initCommandMode(port, m_baudRate);
    if (ok) {
        setDetected(true);
        setRunningPortName(port);
        qCInfo(lcPayment).noquote() << "Smart scanner reset:" << port;
    }
    return ok;
}

void SerialScannerService::setRunningPortName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed != m_runningPortName) {
        m_runningPortName = trimmed;
        emit runningPortNameChanged();
        // Called after the name has changed, since readiness depends on it.
        notifyReadiness();
    }
}

void SerialScannerService::setDetected(bool detected)
{
    m_detected = detected;
    notifyReadiness();
}

void SerialScannerService::notifyReadiness()
{
    if (m_readinessHold > 0)
        return;
    const bool ready = smartScannerReady();
    // Compared with the last announced value, so changes that cancel out within a hold give no
    // signal.
    if (ready != m_announcedReady) {
        m_announcedReady = ready;
        emit smartScannerReadyChanged();
    }
}

void SerialScannerService::setErrorMessage(const QString& message)
{
    // A repeated message is not reported twice in a row. startScanning clears the message first,
    // so the same failure in a new attempt is reported again.
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
    // Clearing the message updates the property but is not an error.
    if (!message.isEmpty())
        emit errorOccurred(message);
}

void SerialScannerService::sleepMs(int ms)
{
    // Blocks the thread and its event loop, so the service's timers cannot fire in between; zero
    // or less returns at once.
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}
