#pragma once

#include "platform/SpeechSynthesizer.h"

#include <QString>
#include <QStringList>

// Helpers of the SAPI 5 speech service: value mapping, markup, voice-name matching,
// the voice and output lists for the settings sheet and the isolated PowerShell script.

// Volume 0..100 (clamped) as the voice volume.
int sapiVolumeValue(int volume);
// Speed or pitch 1..100 (clamped) to the SAPI scale: 10 is 0, 1..9 are -9..-1, above 10 (v-10)/4 up to 10.
int sapiScaleValue(int value);
QString escapeSapiXml(const QString& text);
// <pitch absmiddle="N">escaped text</pitch>
QString sapiPitchMarkup(const QString& text, int pitch);

QString normalizeSapiVoiceName(const QString& name);
bool sapiNamesMatch(const QString& a, const QString& b);
// The token's description, else its "Name" value, else its id (each trimmed).
QString sapiTokenDisplayName(const SpeechToken& token);
bool voiceTokenMatches(const SpeechToken& token, const QString& name);
bool audioOutputTokenMatches(const SpeechToken& token, const QString& name);

// The process's system synthesiser, shared by the worker and the list operations.
SpeechSynthesizer& sharedSpeechSynthesizer();

QString listSapiVoicesJson();
QString listSapiVoicesJson(SpeechSynthesizer& synthesizer);
QString listSapiAudioOutputsJson();
QString listSapiAudioOutputsJson(SpeechSynthesizer& synthesizer);

// Arguments for "powershell.exe" that speak one message through SAPI outside this program.
QStringList buildSapiPowerShellArguments(
    const QString& message, const QString& voiceName, int volume, int speed, int pitch, const QString& audioOutputName);
