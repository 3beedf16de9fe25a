/*
 * Folds two conditions into one flag for voice listening. Either signal runs the same lambda,
 * which reads both values afresh, so the order of changes does not matter.
 */
#include "VoicePauseWiring.h"

#include "settings/SettingsController.h"
#include "speech/FeedbackController.h"
#include "voice/AiVoiceCommandController.h"

void connectVoicePause(
    SettingsController& settings, FeedbackController& feedback, AiVoiceCommandController& voiceCommands)
{
    const auto apply = [&settings, &feedback, &voiceCommands] {
        voiceCommands.setApplicationSpeechActive(
            settings.aiVoicePauseDuringSpeechEnabled() && feedback.speechPlaybackActive());
    };
    // voiceCommands is the context object, so its destruction ends both connections.
    QObject::connect(&feedback, &FeedbackController::speechPlaybackActiveChanged, &voiceCommands, apply);
    QObject::connect(&settings, &SettingsController::aiVoicePauseDuringSpeechEnabledChanged, &voiceCommands, apply);
    apply();
}
