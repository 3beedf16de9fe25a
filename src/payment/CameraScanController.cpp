/*
 * Turns camera frames and picked pictures into code text through one shared decoder, decodeImage,
 * and announces each hit with codeDetected. Frames arrive from the attached sink and pass three
 * gates: the active flag, a minimum interval between reads, and a window that holds back a
 * repeated code. Pictures skip those gates and report failures through errorMessage and
 * decodeFailed, whereas a frame without a code is dropped silently. The image picker and native
 * scanner entry points only refuse or return empty text here.
 */
#include "CameraScanController.h"

#include "CodeReader.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QVideoFrame>
#include <QVideoSink>
#include <exception>

namespace {

constexpr int kMaxDecodeWidth = 960;

qint64 monotonicMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

} // namespace

CameraScanController::CameraScanController(QObject* parent)
    : QObject(parent)
    , m_nowMs(monotonicMs)
{
}

void CameraScanController::setClock(std::function<qint64()> nowMs)
{
    // An empty function falls back to the built-in clock, since handleFrame calls m_nowMs
    // unchecked and an empty std::function would throw.
    m_nowMs = nowMs ? std::move(nowMs) : std::function<qint64()>(monotonicMs);
}

void CameraScanController::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Coming back, the next frame is read at once.
    if (active)
        m_lastFrameMs.reset();
    emit activeChanged();
}

QVideoSink* CameraScanController::videoSink() const
{
    return m_videoSink.data();
}

void CameraScanController::setVideoSink(QVideoSink* sink)
{
    if (sink == m_videoSink.data())
        return;
    if (m_videoSink)
        disconnect(m_videoSink.data(), nullptr, this, nullptr);
    m_videoSink = sink;
    // The sink may announce frames from the pipeline's thread; this context queues them here.
    if (sink)
        connect(sink, &QVideoSink::videoFrameChanged, this, &CameraScanController::handleFrame);
    emit videoSinkChanged();
}

void CameraScanController::handleFrame(const QVideoFrame& frame)
{
    if (!m_active)
        return;
    const qint64 now = m_nowMs();
    if (m_lastFrameMs && now - *m_lastFrameMs < frameIntervalMs)
        return;
    // Stamped before decoding, so a frame without a code also uses up the interval.
    m_lastFrameMs = now;

    const QString code = decodeImage(frame.toImage());
    if (code.isEmpty())
        return;
    // A held-back repeat leaves m_lastReportMs alone, so a code kept in view is reported again:
    // with reads every 380 ms from 0, at 0 and then at 1900. A different code passes at once.
    if (code == m_lastCode && m_lastReportMs && now - *m_lastReportMs < repeatWindowMs)
        return;
    m_lastReportMs = now;
    setLastCode(code);
    emit codeDetected(code);
}

QImage CameraScanController::decodingImage(const QImage& image)
{
    if (image.isNull())
        return {};
    QImage copy = image;
    // The height shrinks in proportion: 1920x1080 becomes 960x540.
    if (copy.width() > kMaxDecodeWidth)
        copy = copy.scaledToWidth(kMaxDecodeWidth, Qt::FastTransformation);
    return copy.convertToFormat(QImage::Format_Grayscale8);
}

QString CameraScanController::decodeImage(const QImage& image)
{
    const QImage gray = decodingImage(image);
    if (gray.isNull() || gray.constBits() == nullptr || gray.width() <= 0 || gray.height() <= 0
        || gray.bytesPerLine() <= 0)
        return {};
    // The view borrows gray's pixels, so gray must outlive the read. Rows may be padded, hence the
    // separate stride.
    CodeReader::LuminanceView view;
    view.data = gray.constBits();
    view.width = gray.width();
    view.height = gray.height();
    view.rowStride = static_cast<int>(gray.bytesPerLine());
    try {
        const CodeReader::ReadResult result = CodeReader::readBarcode(view);
        return result.isValid() ? result.text.trimmed() : QString();
    } catch (const std::exception&) {
        return {};
    }
}

bool CameraScanController::decodeImageUrl(const QUrl& imageUrl)
{
    // Clearing first lets the same failure twice in a row notify again, because setErrorMessage
    // ignores unchanged text.
    setErrorMessage(QString());
    if (!imageUrl.isValid() || imageUrl.toString().trimmed().isEmpty())
        return fail(QStringLiteral("没有选择图片"));

    QString path;
    if (imageUrl.isLocalFile())
        path = imageUrl.toLocalFile();
    else if (imageUrl.scheme().isEmpty())
        path = imageUrl.toString();

    // A URL with any other scheme leaves the path empty and ends as an unreadable picture.
    QImage picture;
    if (!path.isEmpty()) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        picture = reader.read();
    }
    if (picture.isNull())
        return fail(QStringLiteral("无法读取选择的图片"));

    const QString code = decodeImage(picture);
    if (code.isEmpty())
        return fail(QStringLiteral("未识别到团购券码，请换一张更清晰的图片"));
    setLastCode(code);
    emit codeDetected(code);
    return true;
}

bool CameraScanController::openImagePicker()
{
    setErrorMessage(QStringLiteral("当前平台不支持打开系统相册"));
    return false;
}

QString CameraScanController::takeImagePickerResult()
{
    return {};
}

bool CameraScanController::openNativeScanner(const QString& purpose)
{
    Q_UNUSED(purpose)
    setErrorMessage(QStringLiteral("当前平台不支持安卓原生扫码"));
    return false;
}

QString CameraScanController::takeNativeScannerResult()
{
    return {};
}

void CameraScanController::setLastCode(const QString& code)
{
    if (code == m_lastCode)
        return;
    m_lastCode = code;
    emit lastCodeChanged();
}

void CameraScanController::setErrorMessage(const QString& message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

bool CameraScanController::fail(const QString& message)
{
    // Set before the signal, so a decodeFailed handler already reads the new errorMessage.
    setErrorMessage(message);
    emit decodeFailed(message);
    return false;
}
