#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

class QAudioFormat;
struct SherpaOnnxConfig;

// The custom wake-word lists, the keyword file the offline spotter wakes on, and the WAV wrapping of
// a captured command for cloud recognition.
namespace WakeWordKeywords {

// The nine built-in words, payment first, then group-buy and coupon; custom words may not repeat them.
QStringList presetWakeWords();

// Checks one kind's custom words ("收款" or "核销" as the label) and fills words with the accepted
// ones in order; on the first failure writes the cashier's message into error, when given.
bool validateWakeWordList(const QString& text, const QString& kindLabel, const QStringList& presets, QStringList& words,
    QString* error = nullptr);

// Where the keyword file lies: the configured file, else kws/keywords.txt under the resource root,
// else under sherpa-onnx/ beside the program. Never empty.
QString keywordsFilePath(const SherpaOnnxConfig& config, const QString& applicationDir);
// "keywords_raw.txt" beside the keyword file.
QString rawKeywordsFilePath(const QString& keywordsFile);

// The keyword model's tokens: the text before the first space of each non-empty line.
bool loadKwsTokens(const QString& path, QSet<QString>* tokens, QString* error = nullptr);
// One keyword line, "<tokens> @<word>", when every character has pinyin tokens the model knows.
bool wakeWordPinyinTokens(
    const QString& word, const QSet<QString>& tokens, QString* line = nullptr, QString* error = nullptr);

// Replaces the file as a whole (a failed write keeps the old one), creating its folder as needed.
bool writeWakeKeywordsFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// A 16-bit PCM WAV file of the captured bytes, with the format's channel count and rate (each at least 1).
QByteArray buildCommandWav(const QByteArray& pcm, const QAudioFormat& format);

} // namespace WakeWordKeywords
