#pragma once

#include "speech/SpeechService.h"

#include <QStringList>

// A speech service for other modules' tests: records every text, accepts or refuses
// as scripted, and reports playback on request.
class RecordingSpeechService final : public SpeechService {
public:
    bool speak(const QString& text) override;
    void setPlaybackActiveHandler(PlaybackActiveHandler handler) override;

    // Ends the playback of one accepted text (reports false once).
    void finishPlayback();
    bool hasHandler() const { return bool(m_handler); }

    QStringList spokenTexts; // every text handed in, accepted or not
    bool accept = true; // what speak() returns for a non-blank text
    bool reportPlayback = false; // call the handler with true on acceptance
    int activePlaybacks = 0;

private:
    PlaybackActiveHandler m_handler;
};
