#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QString>

#include <functional>

// The worker's microphone as the worker core uses it: opened at start and after
// each command, stopped at the end of each command, drained on every tick.
class MicrophoneInput {
public:
    virtual ~MicrophoneInput() = default;

    // Chooses the device anew, agrees the format and starts capturing into the
    // buffer (emptied first). False with the user's error text.
    virtual bool open(QString* error) = 0;
    // The opened device's description and the agreed format.
    virtual QString deviceDescription() const = 0;
    virtual QAudioFormat format() const = 0;
    // Everything captured since the last take; the buffer is left empty.
    virtual QByteArray takeAudio() = 0;
    // Stops and releases the running capture; the buffer itself is kept.
    virtual void stop() = 0;

    // Called on the worker's thread when the running capture stops with an error.
    void setCaptureErrorHandler(std::function<void()> handler) { m_captureError = std::move(handler); }

protected:
    void reportCaptureError()
    {
        if (m_captureError)
            m_captureError();
    }

private:
    std::function<void()> m_captureError;
};
