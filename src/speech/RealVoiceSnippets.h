#pragma once

#include <QByteArray>
#include <QList>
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

// Whether the joined file comes back held for the player (until releaseRealVoiceFile), taken
// before any later file can push it out of the cache.
enum class RealVoiceHold { None, Held };

// Whether the text maps to a whole-sentence recording that the resources do not hold.
bool lacksSentenceRecording(const QString& text, const QStringList& names);
// The tag-stripped frames of each snippet, in order, read from the resources once per
// process; empty, with the warning, when a snippet is missing or has no frames.
QList<QByteArray> realVoiceSnippetFrames(const QStringList& names);
// Joins the snippets into "sound/combined/<sha256>.mp3" under the cache folder; empty on
// failure. Snippet lists joined before in this process are found without rereading them.
// A new file that takes the folder past its limits drops the least recently used files
// that no player holds, and deletes them before it returns.
QString composeRealVoiceAudio(const QStringList& names, const RealVoiceCacheLimits& limits = {});
// The same from frames already read (realVoiceSnippetFrames of the names); safe on any thread.
QString joinRealVoiceAudio(
    const QStringList& names, const QList<QByteArray>& parts, const RealVoiceCacheLimits& limits, RealVoiceHold hold);
// Lets go of a joined file that came back held (RealVoiceHold::Held): the cache keeps a file
// until every hold on it is released.
void releaseRealVoiceFile(const QString& path);
