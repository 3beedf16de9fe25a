#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Turning an announcement into the recorded snippets of ":/assets/sound/" and
// joining them into one playable mp3 file in the cache.

// Snippet file names for an announcement; empty when the recorded voice has nothing for it.
QStringList realVoiceSnippetsForMessage(const QString& text);
// The payment-method prefix snippet named in the text, or empty.
QString paymentPrefixSnippet(const QString& text);
// An amount read out in Chinese, closed by "元.mp3".
QStringList amountSnippets(qint64 cents);
QStringList yuanSnippets(qint64 yuan);
// One group of up to four digits (0..9999).
QStringList thousandsGroupSnippets(int n);
QString digitSnippet(int digit);
// The mp3 frames without a leading ID3v2 and a trailing ID3v1 tag.
QByteArray stripMp3Tags(const QByteArray& bytes);
// How much the joined-file cache may hold. Every distinct amount makes a file, so without
// a cap months of takings would fill the disk.
struct RealVoiceCacheLimits {
    int maxFiles = 400;
    qint64 maxBytes = 12 * 1024 * 1024;
};

// Joins the snippets into "sound/combined/<sha256>.mp3" under the cache folder; empty on
// failure. Snippet lists joined before in this process are found without rereading them.
QString composeRealVoiceAudio(const QStringList& names, const RealVoiceCacheLimits& limits = {});
// Deletes the least recently used joined files of the folder until it is within the
// limits; the file named by keep stays.
void pruneRealVoiceCache(const QString& folder, const RealVoiceCacheLimits& limits, const QString& keep = {});
