#include "RealVoiceSnippets.h"

#include "SpeechLogging.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

const QString kResourceFolder = QStringLiteral(":/assets/sound/");
const QString kMp3 = QStringLiteral(".mp3");

bool containsAny(const QString& text, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* word : words) {
        if (text.contains(QString::fromUtf16(word)))
            return true;
    }
    return false;
}

// -1 when the text holds no amount or one outside the 32-bit cent range.
qint64 amountCentsInText(const QString& text)
{
    static const QRegularExpression amountPattern(QStringLiteral("(\\d+(?:\\.\\d{1,2})?)"));
    const QRegularExpressionMatch match = amountPattern.match(text);
    if (!match.hasMatch())
        return -1;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return -1;
    const double cents = std::round(value * 100.0); // half away from zero
    if (cents < double(std::numeric_limits<qint32>::min()) || cents > double(std::numeric_limits<qint32>::max()))
        return -1;
    return static_cast<qint64>(cents);
}

} // namespace

QString digitSnippet(int digit)
{
    return QStringLiteral("%1.mp3").arg(qBound(0, digit, 9));
}

QStringList thousandsGroupSnippets(int n)
{
    QStringList out;
    if (n <= 0)
        return out;
    n = qMin(n, 9999);
    const int th = n / 1000;
    const int h = n / 100 % 10;
    const int t = n / 10 % 10;
    const int u = n % 10;
    if (th > 0)
        out << digitSnippet(th) << QStringLiteral("千.mp3");
    if (h > 0)
        out << digitSnippet(h) << QStringLiteral("百.mp3");
    else if (th > 0 && (t > 0 || u > 0))
        out << digitSnippet(0);
    if (t > 0) {
        // Ten to nineteen are said 十…, without a leading 一.
        if (!(t == 1 && th == 0 && h == 0))
            out << digitSnippet(t);
        out << QStringLiteral("十.mp3");
    } else if (h > 0 && u > 0) {
        out << digitSnippet(0);
    }
    if (u > 0)
        out << digitSnippet(u);
    return out;
}

QStringList yuanSnippets(qint64 yuan)
{
    if (yuan <= 0)
        return { digitSnippet(0) };
    QStringList out;
    const qint64 high = yuan / 10000;
    const int low = int(yuan % 10000);
    if (high > 0) {
        out << thousandsGroupSnippets(int(qMin<qint64>(high, 9999))) << QStringLiteral("万.mp3");
        if (low >= 1 && low <= 999)
            out << digitSnippet(0);
    }
    out << thousandsGroupSnippets(low);
    return out;
}

QStringList amountSnippets(qint64 cents)
{
    cents = qMax<qint64>(0, cents);
    QStringList out = yuanSnippets(cents / 100);
    const int fraction = int(cents % 100);
    if (fraction > 0) {
        out << QStringLiteral("点.mp3") << digitSnippet(fraction / 10);
        if (fraction % 10 != 0)
            out << digitSnippet(fraction % 10);
    }
    out << QStringLiteral("元.mp3");
    return out;
}

QString paymentPrefixSnippet(const QString& text)
{
    if (containsAny(text, { u"微信" }))
        return QStringLiteral("微信收款.mp3");
    if (containsAny(text, { u"支付宝" }))
        return QStringLiteral("支付宝收款.mp3");
    if (containsAny(text, { u"银联", u"云闪付" }))
        return QStringLiteral("银联收款.mp3");
    if (containsAny(text, { u"数字货币", u"数字人民币" }))
        return QStringLiteral("数字货币收款.mp3");
    if (containsAny(text, { u"成功收款", u"收款成功", u"支付成功" }))
        return QStringLiteral("成功收款.mp3");
    return {};
}

QStringList realVoiceSnippetsForMessage(const QString& message)
{
    const QString text = message.trimmed();
    if (text.isEmpty() || text.contains(QStringLiteral("核销")))
        return {};
    if (text.contains(QStringLiteral("密码")) && text.contains(QStringLiteral("指纹"))
        && text.contains(QStringLiteral("确认")))
        return { QStringLiteral("请在手机上确认密码或指纹.mp3") };

    const qint64 cents = amountCentsInText(text);
    if (text.contains(QStringLiteral("本次消费"))) {
        QStringList out { QStringLiteral("本次消费.mp3") };
        if (cents >= 0)
            out << amountSnippets(cents);
        if (text.contains(QStringLiteral("付款码")))
            out << QStringLiteral("请展示付款码.mp3");
        return out;
    }
    const QString prefix = paymentPrefixSnippet(text);
    if (!prefix.isEmpty()) {
        QStringList out { prefix };
        if (cents >= 0)
            out << amountSnippets(cents);
        return out;
    }
    // A whole-sentence recording is named after its sentence; a name that would leave
    // the snippet folder is never one.
    if (text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')))
        return {};
    return { text + kMp3 };
}

QByteArray stripMp3Tags(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    qsizetype end = size;
    if (size >= 10 && bytes.startsWith("ID3")) {
        qint64 tagSize = 0;
        for (int i = 6; i <= 9; ++i)
            tagSize = (tagSize << 7) | (quint8(bytes.at(i)) & 0x7f);
        tagSize += (quint8(bytes.at(5)) & 0x10) ? 20 : 10;
        start = qsizetype(qMin<qint64>(tagSize, size));
    }
    if (end - start >= 128 && bytes.mid(size - 128, 3) == "TAG")
        end = size - 128;
    if (end <= start)
        return {};
    return bytes.mid(start, end - start);
}

namespace {

// The joined file a snippet list made in this process, so a repeated announcement needs
// neither the snippets nor their hash again.
struct JoinedFile {
    QString path;
    qint64 size = 0;
};

std::mutex joinedIndexMutex;
QHash<QString, JoinedFile>& joinedIndex()
{
    static QHash<QString, JoinedFile> index;
    return index;
}

QString cacheRoot()
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return root.isEmpty() ? QDir::tempPath() : root;
}

QString joinedIndexKey(const QString& root, const QStringList& names)
{
    return root + QLatin1Char('\n') + names.join(QLatin1Char('\n'));
}

bool isJoinedFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}\\.mp3$"));
    return pattern.match(name).hasMatch();
}

// The access time is the file's last use: set on every reuse, so pruning drops the
// amounts not said for the longest.
void markUsed(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileAccessTime);
}

} // namespace

void pruneRealVoiceCache(const QString& folder, const RealVoiceCacheLimits& limits, const QString& keep)
{
    QFileInfoList files;
    qint64 total = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList({ QStringLiteral("*.mp3") }, QDir::Files);
    for (const QFileInfo& info : entries) {
        if (!isJoinedFileName(info.fileName()))
            continue;
        files << info;
        total += info.size();
    }
    if (files.size() <= limits.maxFiles && total <= limits.maxBytes)
        return;
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime usedA = a.lastRead();
        const QDateTime usedB = b.lastRead();
        return usedA != usedB ? usedA < usedB : a.fileName() < b.fileName();
    });
    qsizetype count = files.size();
    int removed = 0;
    for (const QFileInfo& info : std::as_const(files)) {
        if (count <= limits.maxFiles && total <= limits.maxBytes)
            break;
        if (info.fileName() == keep || !QFile::remove(info.filePath()))
            continue;
        --count;
        total -= info.size();
        ++removed;
    }
    qCInfo(lcSpeech).noquote() << "Real voice cache pruned: removed=" + QString::number(removed)
                               << "files=" + QString::number(count) << "bytes=" + QString::number(total);
}

QString composeRealVoiceAudio(const QStringList& names, const RealVoiceCacheLimits& limits)
{
    const QString root = cacheRoot();
    const QString key = joinedIndexKey(root, names);
    {
        std::lock_guard lock(joinedIndexMutex);
        const auto known = joinedIndex().constFind(key);
        if (known != joinedIndex().cend()) {
            const QFileInfo existing(known->path);
            if (existing.isFile() && existing.size() == known->size) {
                markUsed(known->path);
                return known->path;
            }
        }
    }

    QByteArray joined;
    for (const QString& name : names) {
        const QString path = kResourceFolder + name;
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
            qCWarning(lcSpeech).noquote() << "Real voice sound file missing:" << path;
            return {};
        }
        const QByteArray frames = stripMp3Tags(file.readAll());
        if (frames.isEmpty()) {
            qCWarning(lcSpeech).noquote() << "Real voice sound file has no playable mp3 frames:" << path;
            return {};
        }
        joined += frames;
    }
    if (joined.isEmpty())
        return {};

    if (root.isEmpty()) {
        qCWarning(lcSpeech) << "Real voice cache path unavailable";
        return {};
    }
    QDir folder(root);
    if (!folder.mkpath(QStringLiteral("sound/combined")) || !folder.cd(QStringLiteral("sound/combined"))) {
        qCWarning(lcSpeech).noquote() << "Real voice cache directory unavailable:" << root;
        return {};
    }
    const QString name
        = QString::fromLatin1(QCryptographicHash::hash(joined, QCryptographicHash::Sha256).toHex()) + kMp3;
    const QString path = folder.filePath(name);
    const auto remember = [&] {
        std::lock_guard lock(joinedIndexMutex);
        // Bounded like the folder it describes.
        if (joinedIndex().size() >= 2 * qMax(1, limits.maxFiles))
            joinedIndex().clear();
        joinedIndex().insert(key, { path, joined.size() });
    };
    const QFileInfo existing(path);
    if (existing.isFile() && existing.size() == joined.size()) {
        markUsed(path);
        remember();
        return path;
    }

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcSpeech).noquote() << "Real voice combined file cannot be written:" << path;
        return {};
    }
    if (out.write(joined) != joined.size() || !out.flush()) {
        qCWarning(lcSpeech).noquote() << "Real voice combined file write incomplete:" << path;
        out.close();
        out.remove();
        return {};
    }
    out.close();
    remember();
    pruneRealVoiceCache(folder.path(), limits, name);
    return path;
}
