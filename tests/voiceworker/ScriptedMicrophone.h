/*
 * Replaces the audio back end behind MicrophoneInput with a byte buffer that a test fills and the
 * code under test drains. feed() and appendBytes() append to the buffer, takeAudio() empties it,
 * and a successful open() discards what was there, so audio has to be fed after opening. The
 * public counters and the running flag let a test check how the microphone was driven.
 */
#pragma once

#include "voiceworker/MicrophoneInput.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

// A microphone the test feeds by hand: whatever it is given is what the next
// tick takes. Opening can be scripted to fail, and capture to break.
class ScriptedMicrophone final : public MicrophoneInput {
public:
    explicit ScriptedMicrophone(QAudioFormat format = monoInt16(16000))
        : m_format(format)
    {
    }

    static QAudioFormat monoInt16(int rate)
    {
        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Int16);
        format.setChannelCount(1);
        format.setSampleRate(rate);
        return format;
    }
    static QAudioFormat stereoFloat(int rate)
    {
        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Float);
        format.setChannelCount(2);
        format.setSampleRate(rate);
        return format;
    }

    bool open(QString* error) override
    {
        ++opens;
        // A failed open still counts in opens but leaves the buffer and running as they were;
        // error must not be null here.
        if (!openError.isEmpty()) {
            *error = openError;
            return false;
        }
        m_buffer.clear();
        running = true;
        return true;
    }
    QString deviceDescription() const override { return QStringLiteral("TestMicrophone"); }
    QAudioFormat format() const override { return m_format; }
    QByteArray takeAudio() override
    {
        QByteArray taken;
        // Swapping with an empty array hands over the bytes and clears the buffer in one step, so
        // no audio is taken twice.
        taken.swap(m_buffer);
        return taken;
    }
    void stop() override
    {
        // Counts repeated stops too, and keeps unread audio takeable until the next successful
        // open.
        ++stops;
        running = false;
    }

    // Appends mono samples in the capture format (every channel the same value).
    void feed(std::span<const float> samples)
    {
        const int channels = m_format.channelCount();
        for (float sample : samples) {
            for (int c = 0; c < channels; ++c) {
                if (m_format.sampleFormat() == QAudioFormat::Float) {
                    m_buffer.append(reinterpret_cast<const char*>(&sample), sizeof sample);
                } else {
                    // Clamping first keeps the product within qint16: 0.5 becomes 16384, while 1.5
                    // and 1.0 both become 32767. Float formats above get the sample unclamped.
                    const qint16 value = qint16(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
                    m_buffer.append(reinterpret_cast<const char*>(&value), sizeof value);
                }
            }
        }
    }
    // Takes raw bytes without looking at the format, so a test can also supply an incomplete
    // frame.
    void appendBytes(const QByteArray& bytes) { m_buffer.append(bytes); }

    void breakCapture() { reportCaptureError(); }

    QString openError;
    int opens = 0;
    int stops = 0;
    bool running = false;

private:
    QAudioFormat m_format;
    QByteArray m_buffer;
};
