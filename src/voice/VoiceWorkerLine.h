#pragma once

#include <QByteArray>
#include <QString>

// One line of the voice worker's output, read once into what the engine acts on. Texts are
// trimmed; members a type does not carry stay empty.
struct VoiceWorkerLine {
    enum class Type { Unknown, Status, Ready, Transcript, CommandAudio, Ignored, Fatal };
    Type type = Type::Unknown;
    QString text; // the message, or a transcript's text
    QString wakeWord;
    QByteArray wav; // a command's audio, decoded; empty when it has none that decodes
    int sampleRate = 0; // a whole number that fits an int, else 0
    int audioDurationMs = 0;

    friend bool operator==(const VoiceWorkerLine&, const VoiceWorkerLine&) = default;
};

// A command's line is mostly its audio's Base64 text: by default that text is decoded straight
// from the line instead of through the JSON parser. `plainAudioAllowed` false reads every line
// through the parser, which gives the same result.
VoiceWorkerLine readVoiceWorkerLine(const QByteArray& line, bool plainAudioAllowed = true);
