#pragma once

#include "AudioBufferDevice.h"

#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAudioSource;

// One audio input as the device choice sees it, in the order the system lists them.
struct AudioInputEntry {
    QString description;
    bool isDefault = false;
};

// Inputs that only echo what the machine plays ("Stereo Mix", speakers, monitors).
bool isLoopbackInputName(const QString& name);
bool isMicrophoneLikeName(const QString& name);

// What a configured input that only echoes playback leads to: the worker quietly takes the
// automatic choice; the station's own recording refuses it, so the cashier learns to change it.
enum class ConfiguredLoopbackInput { FallBack, Refuse };

struct InputDeviceChoice {
    qsizetype index = -1; // -1: no entry may be used
    QString error; // why not, when index is -1
};

// The entry to capture from: the named input, else the default input, else the
// first microphone-like one, else the first one; never an input that only echoes
// the machine's playback.
InputDeviceChoice chooseInputDevice(
    const QList<AudioInputEntry>& inputs, const QString& microphoneName, ConfiguredLoopbackInput configuredLoopback);
qsizetype chooseInputDevice(const QList<AudioInputEntry>& inputs, const QString& microphoneName);
// The system's audio inputs in its order with the default one marked; a default input the list
// lacks is appended. devices, when given, receives the matching devices.
QList<AudioInputEntry> systemAudioInputs(QList<QAudioDevice>* devices = nullptr);
// The same choice over the system's audio inputs; a null device when none may be used.
QAudioDevice chooseSystemInputDevice(const QString& microphoneName);

// Bytes per sample times channels; 0 for a format without a known sample format.
int bytesPerFrame(const QAudioFormat& format);
// The audio source's buffer: about 200 ms of audio, never below 4096 bytes.
int captureBufferSize(const QAudioFormat& format);
// 16 kHz mono int16 when the device takes it, else the device's preferred
// format, else int16 at the preferred rate and channel count; an invalid
// format when none of these will do.
QAudioFormat agreeCaptureFormat(
    const QAudioFormat& preferred, const std::function<bool(const QAudioFormat&)>& isSupported);
// Whole frames only, each averaged over its channels into -1..1; the rate stays the capture rate.
std::vector<float> convertToMonoFloat(const QByteArray& bytes, const QAudioFormat& format);
// The same samples appended to out, converted in place (the worker's tick appends
// straight onto the command); gives the number appended.
qsizetype appendMonoFloat(const QByteArray& bytes, const QAudioFormat& format, std::vector<float>& out);

// The worker's microphone: one sink kept for the worker's life and one audio
// source per opening, which the back end pushes into from its own thread.
class MicrophoneCapture : public QObject {
    Q_OBJECT
public:
    static QString captureFailureText() { return QStringLiteral("麦克风录音异常，等待主程序恢复"); }

    explicit MicrophoneCapture(QString microphoneName, QObject* parent = nullptr);
    ~MicrophoneCapture() override;

    // Chooses the device anew, agrees the format, empties the sink and starts a
    // new source; the worker then reports the device. On failure the error text is set.
    bool openMicrophone(QString* error);
    // Stops and deletes the running source; this stop is never reported as a failure.
    void stopSource();

    bool hasBufferDevice() const { return m_sink != nullptr; }
    bool hasSource() const { return m_source != nullptr; }
    const QAudioFormat& captureFormat() const { return m_captureFormat; }
    QString deviceDescription() const { return m_deviceDescription; }

    // Everything captured since the last take, swapped out under the sink's lock.
    QByteArray takeBufferedAudio();
    std::vector<float> convertToMonoFloat(const QByteArray& bytes) const
    {
        return ::convertToMonoFloat(bytes, m_captureFormat);
    }

signals:
    // The running source stopped with an error the worker did not cause.
    void captureFailed(const QString& message);

private:
    void handleSourceState(QAudio::State state);

    QString m_microphoneName;
    QAudioFormat m_captureFormat;
    QString m_deviceDescription;
    std::unique_ptr<AudioBufferDevice> m_sink;
    std::unique_ptr<QAudioSource> m_source;
    bool m_stoppingSource = false;
};
