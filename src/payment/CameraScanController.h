#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVideoSink>
#include <functional>
#include <optional>

class QVideoFrame;

// Reads barcodes and QR codes from the camera preview's frames and from pictures
// the user picks, and hands each code to the UI.
class CameraScanController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QVideoSink* videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    Q_PROPERTY(QString lastCode READ lastCode NOTIFY lastCodeChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
public:
    explicit CameraScanController(QObject* parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);
    QVideoSink* videoSink() const;
    void setVideoSink(QVideoSink* sink);
    QString lastCode() const { return m_lastCode; }
    QString errorMessage() const { return m_errorMessage; }

    Q_INVOKABLE bool decodeImageUrl(const QUrl& imageUrl);
    Q_INVOKABLE bool openImagePicker();
    Q_INVOKABLE QString takeImagePickerResult();
    Q_INVOKABLE bool openNativeScanner(const QString& purpose = QString());
    Q_INVOKABLE QString takeNativeScannerResult();

    // Monotonic milliseconds for the frame throttle and the repeat window.
    void setClock(std::function<qint64()> nowMs);
    int frameIntervalMs = 380;
    int repeatWindowMs = 1800;

    // The grayscale picture the decoder reads: at most 960 pixels wide.
    static QImage decodingImage(const QImage& image);
    // The trimmed text of one code in the picture; empty when none is found.
    static QString decodeImage(const QImage& image);

signals:
    void activeChanged();
    void videoSinkChanged();
    void lastCodeChanged();
    void errorMessageChanged();
    void codeDetected(const QString& code);
    void decodeFailed(const QString& message);

private:
    void handleFrame(const QVideoFrame& frame);
    void setLastCode(const QString& code);
    void setErrorMessage(const QString& message);
    bool fail(const QString& message);

    bool m_active = false;
    QPointer<QVideoSink> m_videoSink;
    std::optional<qint64> m_lastFrameMs;
    std::optional<qint64> m_lastReportMs;
    QString m_lastCode;
    QString m_errorMessage;
    std::function<qint64()> m_nowMs;
};
