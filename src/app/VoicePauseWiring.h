#pragma once

class AiVoiceCommandController;
class FeedbackController;
class SettingsController;

// Voice listening pauses while the station's own speech plays, when the settings ask for it: told
// once now and again whenever playback or that setting changes.
void connectVoicePause(
    SettingsController& settings, FeedbackController& feedback, AiVoiceCommandController& voiceCommands);
