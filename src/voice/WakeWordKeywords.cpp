#include "WakeWordKeywords.h"

#include "TranscriptText.h"

#include "voiceworker/SherpaOnnxConfig.h"
#include "voiceworker/VoiceWorkerMessage.h"

#include <QAudioFormat>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace WakeWordKeywords {

namespace {

bool isChineseUnit(QChar c)
{
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
}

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

bool validateWakeWordList(
    const QString& text, const QString& kindLabel, const QStringList& presets, QStringList& words, QString* error)
{
    words.clear();
    const QStringList candidates = TranscriptText::splitWakeWordList(text);
    if (candidates.size() > 5)
        return failWith(error, QStringLiteral("%1唤醒词最多支持 5 个").arg(kindLabel));
    for (const QString& word : candidates) {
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

QString rawKeywordsFilePath(const QString& keywordsFile)
{
    return QFileInfo(keywordsFile).dir().filePath(QStringLiteral("keywords_raw.txt"));
}

bool writeWakeKeywordsFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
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
    QByteArray wav = VoiceWorkerMessage::wavHeader(pcm.size(), format.channelCount(), format.sampleRate());
    wav += pcm;
    return wav;
}

} // namespace WakeWordKeywords
