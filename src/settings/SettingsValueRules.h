#pragma once

#include <QString>
#include <QStringList>

class SystemPrinters;

// Canonical forms of the values the settings screens write. Each rule trims
// and lower-cases its text, matches it against fixed English and Chinese
// spellings and falls back to a fixed value; none of them ever fails. These
// vocabularies are the UI's own and deliberately differ in places from the
// store's normalisers.

// Drops every ASCII white-space run and keeps at most 200 UTF-16 units.
QString compactWakeWords(const QString& text);
QString canonicalRecognitionChannel(const QString& text); // "windows", "cloud", "sherpa", "local"
QString canonicalWakeupProfile(const QString& text); // "profile1", "profile2"
// "HH:mm" from H:mm, HH:mm or 1 to 4 digits (9, 800, 0800, 2330); empty when unreadable.
QString canonicalClockTime(const QString& text);
QString canonicalBusinessDayStart(const QString& text); // canonicalClockTime, else "06:00"
QString canonicalFloatAnimationMode(const QString& text); // "standard", "subtle", "off"
QString canonicalPageTheme(const QString& text); // "orange", "blue", "green", "pink", "yellow", "purple"
QString canonicalThemeMode(const QString& text); // "system", "dark", "light"
QString canonicalVerifyCountMode(const QString& text); // "all", "manual", "1" to "5"

// The spooler's printers without blanks and repeats, sorted case-insensitively,
// with the default printer first (also when the enumeration missed it).
QStringList systemPrinterNames(const SystemPrinters& printers);
