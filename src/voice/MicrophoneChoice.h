#pragma once

#include "voiceworker/MicrophoneCapture.h"

#include <QAudioDevice>
#include <QString>
#include <QStringList>

class AudioInputProvider;

// The input a voice command is recorded from. A configured input that only echoes
// playback is refused rather than replaced, so the settings pane can say why.
struct AudioInputChoice {
    qsizetype index = -1;
    QString description;
    QAudioDevice device; // null from a provider without real devices
    QString error;
    bool found() const { return index >= 0; }
};

AudioInputChoice chooseAudioInput(const AudioInputProvider& provider, const QString& microphoneName);

// Names the settings pane offers: each non-loopback input once, in the system's order; a
// configured microphone that is not connected now stays listed, first.
QStringList microphoneNames(const QList<AudioInputEntry>& inputs, const QString& configuredName);
