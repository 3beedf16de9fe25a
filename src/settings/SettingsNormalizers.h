#pragma once

#include "SpeechMode.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// Pure functions that turn any text or number reaching a setting (file, old
// settings, environment, UI) into its canonical form. Texts are trimmed and
// lower-cased, matched exactly against fixed English and Chinese spellings,
// and anything unrecognised takes a fixed fallback.

QString normalizeRecognitionChannel(const QString& text); // "windows", "cloud", "sherpa", "local"
QString normalizeUnattendedCountMode(const QString& text); // "all", "manual", "1" to "5"
QString normalizeVoiceTerminalMode(const QString& text); // "all", "current", "selected"
QString normalizeThemeMode(const QString& text); // "system", "dark", "light"
QString normalizePageTheme(const QString& text); // "blue", "green", "pink", "yellow", "purple", "orange"
QString normalizeFloatAnimationMode(const QString& text); // "subtle", "off", "standard"
QString normalizeBackgroundCouponVerifyMode(const QString& text); // "hotkey", "system", "off"
QString normalizeSmartScannerMode(const QString& text); // "serial", "command"
QString normalizeSensitivity(const QString& text); // "high", "normal"
QString normalizeWakeupProfile(const QString& text); // "profile1", "profile2"
QString normalizePaymentWakeWord(const QString& text);
QString normalizeCouponWakeWord(const QString& text);
int parseScheduledTaskType(const QString& text); // 1 restart, 0 shutdown
QString normalizeBusinessDayStartTime(const QString& text); // "HH:mm", else "06:00"
QString normalizeScheduledTaskTime(const QString& text); // "HHmm", else empty
QString parseIdList(const QString& text); // "12,7,45": positive, no repeats

// Environment readers: an unset and an empty variable are the same case.
bool envBool(const QByteArray& raw);
int envInt(const char* name, int fallback);

bool hasSchemeAndHost(const QUrl& url);
// True for the backend's own domain and its subdomains.
bool isBackendHost(const QString& host);
// Backend hosts are forced to https; the path always ends with "/".
QUrl normalizeApiBaseUrl(const QUrl& url);
// wss (ws for a plain http base), same host and port, path "/ws/main".
QUrl websocketUrlFromApiBase(const QUrl& apiBase);
