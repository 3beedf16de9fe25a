#pragma once

#include "voiceworker/MicrophoneCapture.h"

#include <QAudioDevice>
#include <QList>

// The system's audio inputs as the microphone choice sees them, and the device behind a chosen entry.
class AudioInputProvider {
public:
    virtual ~AudioInputProvider() = default;

    // In the system's order, the default input marked.
    virtual QList<AudioInputEntry> audioInputs() const = 0;
    // The device of an entry of the last audioInputs(); null when the index is out of range.
    virtual QAudioDevice audioDevice(qsizetype index) const = 0;
};

// Qt Multimedia's device list.
class SystemAudioInputProvider final : public AudioInputProvider {
public:
    QList<AudioInputEntry> audioInputs() const override { return systemAudioInputs(&m_devices); }
    QAudioDevice audioDevice(qsizetype index) const override
    {
        return index >= 0 && index < m_devices.size() ? m_devices.at(index) : QAudioDevice();
    }

private:
    mutable QList<QAudioDevice> m_devices;
};
