#pragma once

#include <QString>

// The channel that speaks payment announcements; stored as its canonical text.
enum class SpeechMode : qint32 {
    Real = 0, // recorded human voice clips
    System = 1, // the platform text-to-speech voice
    SkyVoice = 2,
    Sapi5 = 3,
    Baoyi = 4, // screen reader
    Zdsr = 5, // screen reader
    Nvda = 6, // screen reader
    Off = 7,
};

// The mode named by text (English or Chinese, any case, surrounding blanks
// ignored); fallback when the text names none.
SpeechMode normalizeSpeechMode(const QString& text, SpeechMode fallback);
// Canonical text of a mode: "real", "system" ... "off"; out-of-range values give "real".
QString speechModeName(SpeechMode mode);
