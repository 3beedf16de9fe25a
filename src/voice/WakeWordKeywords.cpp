/*
 * Checks custom wake words, turns words into pinyin token lines for the keyword model and writes
 * the keyword file. The model's tokens have to be loaded before lines are built, because a word
 * passes only when each of its tokens is in that set. Checks stop at the first failure and return
 * false, with a message for the cashier in the optional error argument. No state is kept between
 * calls; the WAV helper is independent of the rest.
 */
#include "WakeWordKeywords.h"

#include "PinyinTokenTable.h"
#include "TranscriptText.h"

#include "platform/BoundedFileRead.h"
#include "voiceworker/SherpaOnnxConfig.h"
#include "voiceworker/VoiceWorkerMessage.h"

#include <QAudioFormat>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace WakeWordKeywords {

namespace {

// The message in loadKwsTokens names 4 MB, so the two must change together.
constexpr qint64 maxKwsTokensBytes = 4 * 1024 * 1024;

// Covers one block of the basic plane. A rarer character beyond U+FFFF arrives as two surrogates,
// neither of which is in the range, so it is refused.
bool isChineseUnit(QChar c)
{
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
}

// Returns false so that a caller can report and leave in one statement; a null error just drops
// the message.
bool failWith(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

QStringList presetWakeWords()
{
    return TranscriptText::builtInPaymentWakeWords() + TranscriptText::builtInCouponWakeWords()
        + TranscriptText::personaCouponWakeWords();
}

// After a failure, words still holds the candidates accepted before the bad one, so use it only
// when the result is true. A text that yields no candidates passes with an empty list.
bool validateWakeWordList(
    const QString& text, const QString& kindLabel, const QStringList& presets, QStringList& words, QString* error)
{
    words.clear();
    const QStringList candidates = TranscriptText::splitWakeWordList(text);
    if (candidates.size() > 5)
        return failWith(error, QStringLiteral("%1唤醒词最多支持 5 个").arg(kindLabel));
    for (const QString& word : candidates) {
        // Lengths are checked before characters, so "ab" is reported as too short rather than as
        // not Chinese. The size counts UTF-16 units, which equals the character count for
        // everything isChineseUnit accepts.
        if (word.size() < 3)
            return failWith(error, QStringLiteral("%1唤醒词“%2”太短，至少需要 3 个汉字").arg(kindLabel, word));
        if (word.size() > 12)
            return failWith(error, QStringLiteral("%1唤醒词“%2”太长，最多 12 个汉字").arg(kindLabel, word));
        if (presets.contains(word))
            return failWith(error, QStringLiteral("%1唤醒词“%2”和系统预设重复，请换一个").arg(kindLabel, word));
        if (words.contains(word))
            return failWith(error, QStringLiteral("%1唤醒词“%2”重复").arg(kindLabel, word));
        for (const QChar c : word) {
            if (!isChineseUnit(c)) {
                return failWith(error,
                    QStringLiteral("%1唤醒词“%2”只能使用中文，暂不支持字符“%3”").arg(kindLabel, word, QString(c)));
            }
        }
        words.append(word);
    }
    return true;
}

QString keywordsFilePath(const SherpaOnnxConfig& config, const QString& applicationDir)
{
    if (!config.kws.keywordsFile.trimmed().isEmpty())
        return config.kws.keywordsFile;
    if (config.rootDir.trimmed().isEmpty())
        return QDir(applicationDir).filePath(QStringLiteral("sherpa-onnx/kws/keywords.txt"));
    return QDir(config.rootDir).filePath(QStringLiteral("kws/keywords.txt"));
}

bool loadKwsTokens(const QString& path, QSet<QString>* tokens, QString* error)
{
    // A null set fails without a message. Otherwise the old tokens are dropped before reading, so
    // every later failure leaves the set empty.
    if (!tokens)
        return false;
    tokens->clear();
    // A package's token list is a few thousand short lines; a pipe or an endless file in its place
    // must neither hold nor grow the station.
    const BoundedFileRead read = readBoundedFile(path.trimmed(), maxKwsTokensBytes);
    // Tested before the general failure, which would tell the cashier that the file was not found.
    if (read.outcome == BoundedFileRead::Outcome::TooLarge)
        return failWith(error, QStringLiteral("KWS tokens.txt 过大（超过 4 MB），无法生成唤醒词"));
    if (!read.ok())
        return failWith(error, QStringLiteral("未找到 KWS tokens.txt，请先部署本地离线唤醒环境包"));
    const QStringList lines = QString::fromUtf8(read.bytes).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        // Trimming also removes the carriage return of a CRLF file, which would otherwise stick to
        // a token that stands alone on its line.
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString token = (space < 0 ? line : line.left(space)).trimmed();
        if (!token.isEmpty())
            tokens->insert(token);
    }
    if (tokens->isEmpty())
        return failWith(error, QStringLiteral("KWS tokens.txt 内容为空，无法生成唤醒词"));
    return true;
}

// The output line is written only after the whole word has passed, so a failure leaves the
// caller's string untouched.
bool wakeWordPinyinTokens(const QString& word, const QSet<QString>& tokens, QString* line, QString* error)
{
    QStringList sequence;
    for (const QChar c : word) {
        const QString text = PinyinTokenTable::lookup(c);
        // A Chinese character missing from the pinyin table and a character that is not Chinese
        // get different messages, since only the first can be cured by a larger table.
        if (text.isEmpty()) {
            return failWith(error,
                isChineseUnit(c) ? QStringLiteral("唤醒词“%1”暂不支持字符“%2”，请换用常见中文词，或联系升级拼音词典。")
                                       .arg(word, QString(c))
                                 : QStringLiteral("唤醒词“%1”只能使用中文，暂不支持字符“%2”。").arg(word, QString(c)));
        }
        // One character can give several tokens separated by spaces, and each must be known to the
        // model.
        const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& token : parts) {
            if (!tokens.contains(token))
                return failWith(
                    error, QStringLiteral("KWS 模型 tokens.txt 不支持唤醒词“%1”的拼音 token：%2").arg(word, token));
        }
        sequence += parts;
    }
    if (sequence.isEmpty())
        return failWith(error, QStringLiteral("唤醒词不能为空"));
    // Characters giving "a b" and "c" for a word W produce "a b c @W". Both arguments go in with
    // one call, so a percent sign in a token is not taken for a placeholder.
    if (line)
        *line = QStringLiteral("%1 @%2").arg(sequence.join(QLatin1Char(' ')), word);
    return true;
}

QString rawKeywordsFilePath(const QString& keywordsFile)
{
    return QFileInfo(keywordsFile).dir().filePath(QStringLiteral("keywords_raw.txt"));
}

bool writeWakeKeywordsFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    // QSaveFile puts its temporary file beside the target and does not create folders, so the
    // folder must exist before open().
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        return failWith(error, QStringLiteral("无法创建唤醒词目录：%1").arg(folder));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failWith(error, QStringLiteral("无法写入唤醒词文件：%1").arg(file.errorString()));
    // An uncommitted save file is discarded, so every failure below leaves the old file in place.
    if (file.write(bytes) != bytes.size())
        return failWith(error, QStringLiteral("唤醒词文件写入不完整：%1").arg(file.errorString()));
    if (!file.commit())
        return failWith(error, QStringLiteral("唤醒词文件保存失败：%1").arg(file.errorString()));
    return true;
}

QByteArray buildCommandWav(const QByteArray& pcm, const QAudioFormat& format)
{
    // The samples follow the header without conversion, so pcm must already match the format
    // described.
    QByteArray wav = VoiceWorkerMessage::wavHeader(pcm.size(), format.channelCount(), format.sampleRate());
    wav += pcm;
    return wav;
}

} // namespace WakeWordKeywords
