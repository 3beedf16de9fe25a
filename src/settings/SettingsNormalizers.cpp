/*
 * Turns loose setting text into the fixed values the program works with, and holds helpers that
 * read typed environment values and shape the backend addresses. The mode functions compare the
 * text with accepted English and Chinese spellings and end in a default when nothing matches, so
 * they report no error. Running a text normaliser on its own result gives that result again, so
 * repeated passes change nothing. websocketUrlFromApiBase takes its scheme from the API address,
 * so normalizeApiBaseUrl has to run first if its move to "https" is to carry over.
 */
#include "SettingsNormalizers.h"

#include "BuildConfig.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTime>

#include <initializer_list>

namespace {

// Forms compared with this result must be written in lowercase, or they can never match.
QString canonical(const QString& text)
{
    return text.trimmed().toLower();
}

bool isOneOf(const QString& value, std::initializer_list<const char16_t*> forms)
{
    for (const char16_t* form : forms) {
        if (value == QStringView(form))
            return true;
    }
    return false;
}

// The registrable part of the built-in API host ("norvaly.example" of
// "api.norvaly.example"), so every host of the backend counts.
QString backendDomain()
{
    static const QString domain = [] {
        const QString host = QUrl(QString::fromUtf8(BuildConfig::apiBaseUrl)).host().toLower();
        if (host.isEmpty() || !QHostAddress(host).isNull())
            return host;
        const QStringList labels = host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        if (labels.size() <= 2)
            return host;
        return labels.mid(labels.size() - 2).join(QLatin1Char('.'));
    }();
    return domain;
}

} // namespace

// "offline" selects "sherpa", not "local"; "local" is what empty or unknown text gets.
QString normalizeRecognitionChannel(const QString& text)
{
    const QString value = canonical(text);
    if (isOneOf(value,
            { u"windows", u"sapi", u"sapi5", u"windows_speech", u"windows speech", u"windows语音识别",
                u"windows 语音识别", u"系统语音识别" }))
        return QStringLiteral("windows");
    if (isOneOf(value, { u"cloud", u"remote", u"tencent", u"baidu", u"百度", u"云端", u"云端高速识别", u"高速识别" }))
        return QStringLiteral("cloud");
    if (isOneOf(value,
            { u"sherpa", u"sherpa-onnx", u"sherpa_onnx", u"offline", u"local_offline", u"本地离线识别", u"离线识别",
                u"本地高性能识别" }))
        return QStringLiteral("sherpa");
    return QStringLiteral("local");
}

// The digits 1 to 5 and the two English words pass through, Chinese forms map onto them, and the
// rest, such as "6" or empty text, becomes "all".
QString normalizeUnattendedCountMode(const QString& text)
{
    const QString value = canonical(text);
    if (isOneOf(value, { u"all", u"manual", u"1", u"2", u"3", u"4", u"5" }))
        return value;
    if (isOneOf(value, { u"全部", u"全部核销" }))
        return QStringLiteral("all");
    if (isOneOf(value, { u"人工", u"人工确认", u"确认" }))
        return QStringLiteral("manual");
    if (isOneOf(value, { u"一份", u"核销一份" }))
        return QStringLiteral("1");
    if (isOneOf(value, { u"两份", u"二份", u"核销两份", u"核销二份" }))
        return QStringLiteral("2");
    if (isOneOf(value, { u"三份", u"核销三份" }))
        return QStringLiteral("3");
    if (isOneOf(value, { u"四份", u"核销四份" }))
        return QStringLiteral("4");
    if (isOneOf(value, { u"五份", u"核销五份" }))
        return QStringLiteral("5");
    return QStringLiteral("all");
}

QString normalizeVoiceTerminalMode(const QString& text)
{
    const QString value = canonical(text);
    if (isOneOf(value, { u"current", u"当前", u"当前终端" }))
        return QStringLiteral("current");
    if (isOneOf(value, { u"selected", u"选择", u"指定", u"指定终端" }))
        return QStringLiteral("selected");
    return QStringLiteral("all");
}

QString normalizeThemeMode(const QString& text)
{
    const QString value = canonical(text);
    if (isOneOf(value, { u"system", u"auto", u"follow_system", u"跟随系统", u"跟随手机系统" }))
        return QStringLiteral("system");
    if (isOneOf(value, { u"dark", u"深色", u"深色模式" }))
        return QStringLiteral("dark");
    return QStringLiteral("light");
}

QString normalizePageTheme(const QString& text)
{
    const QString value = canonical(text);
    if (isOneOf(value, { u"blue", u"蓝色" }))
        return QStringLiteral("blue");
    if (isOneOf(value, { u"green", u"绿色" }))
        return QStringLiteral("green");
    if (isOneOf(value, { u"pink", u"粉色" }))
        return QStringLiteral("pink");
    if (isOneOf(value, { u"yellow", u"黄色" }))
        return QStringLiteral("yellow");
    if (isOneOf(value, { u"purple", u"浅紫色", u"紫色" }))
        return QStringLiteral("purple");
    return QStringLiteral("orange");
}

QString normalizeFloatAnimationMode(const QString& text)
{
    const QString value = canonical(text);
    if (isOneOf(value, { u"subtle", u"low", u"lowkey", u"低调", u"低调动画" }))
        return QStringLiteral("subtle");
    if (isOneOf(value, { u"off", u"none", u"disabled", u"关闭", u"关闭动画" }))
        return QStringLiteral("off");
    return QStringLiteral("standard");
}

QString normalizeBackgroundCouponVerifyMode(const QString& text)
{
    const QString value = canonical(text);
    if (isOneOf(value, { u"hotkey", u"system" }))
        return value;
    return QStringLiteral("off");
}

QString normalizeSmartScannerMode(const QString& text)
{
    if (text.trimmed().compare(QLatin1String("serial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("serial");
    return QStringLiteral("command");
}

QString normalizeSensitivity(const QString& text)
{
    if (isOneOf(canonical(text), { u"high", u"高", u"高灵敏" }))
        return QStringLiteral("high");
    return QStringLiteral("normal");
}

QString normalizeWakeupProfile(const QString& text)
{
    if (isOneOf(canonical(text), { u"profile2", u"2", u"方案二", u"唤醒词方案二" }))
        return QStringLiteral("profile2");
    return QStringLiteral("profile1");
}

QString normalizePaymentWakeWord(const QString& text)
{
    const QString value = text.trimmed();
    if (isOneOf(value, { u"你好小铃", u"掌柜收款", u"掌柜收银" }))
        return value;
    return QStringLiteral("你好小铃");
}

// The default phrase is absent from the list because it is returned anyway when nothing matches.
QString normalizeCouponWakeWord(const QString& text)
{
    const QString value = text.trimmed();
    if (isOneOf(value, { u"猫猫团购核销", u"招财猫团购核销" }))
        return value;
    return QStringLiteral("小铃团购核销");
}

int parseScheduledTaskType(const QString& text)
{
    return isOneOf(canonical(text), { u"1", u"restart", u"reboot", u"定时重启", u"重启" }) ? 1 : 0;
}

// Pads the hour: "7:05" becomes "07:05". An impossible time such as "25:00", or empty text,
// becomes "06:00".
QString normalizeBusinessDayStartTime(const QString& text)
{
    const QString value = text.trimmed();
    QTime time = QTime::fromString(value, QStringLiteral("H:mm"));
    if (!time.isValid())
        time = QTime::fromString(value, QStringLiteral("HH:mm"));
    return time.isValid() ? time.toString(QStringLiteral("HH:mm")) : QStringLiteral("06:00");
}

// Accepts times with or without a colon and returns four digits, so "7:30" becomes "0730". Unlike
// the business day start there is no default time: unreadable text gives an empty string.
QString normalizeScheduledTaskTime(const QString& text)
{
    const QString value = text.trimmed();
    QTime time = QTime::fromString(value, QStringLiteral("HHmm"));
    if (!time.isValid())
        time = QTime::fromString(value, QStringLiteral("H:mm"));
    if (!time.isValid())
        time = QTime::fromString(value, QStringLiteral("HH:mm"));
    return time.isValid() ? time.toString(QStringLiteral("HHmm")) : QString();
}

// Keeps the first occurrence of each positive id, in input order, and drops the rest silently. "7,
// 7;-2 abc 012" splits into five parts: the second 7 is a duplicate, -2 is not positive, abc is no
// number and 012 reads as 12 in base 10, so the result is "7,12".
QString parseIdList(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QStringList kept;
    QSet<qint64> seen;
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok, 10);
        if (!ok || id <= 0 || seen.contains(id))
            continue;
        seen.insert(id);
        kept.append(QString::number(id));
    }
    return kept.join(QLatin1Char(','));
}

bool envBool(const QByteArray& raw)
{
    return isOneOf(canonical(QString::fromUtf8(raw)), { u"1", u"true", u"yes", u"on" });
}

// A number with trailing text, such as "58mm", or one too big for int gives the fallback; a set
// "0" is a real value and is kept. No range is checked here.
int envInt(const char* name, int fallback)
{
    const QByteArray raw = qgetenv(name);
    if (raw.isEmpty())
        return fallback;
    bool ok = false;
    const int value = QString::fromUtf8(raw).toInt(&ok, 10);
    return ok ? value : fallback;
}

bool hasSchemeAndHost(const QUrl& url)
{
    return url.isValid() && !url.scheme().isEmpty() && !url.host(QUrl::FullyDecoded).isEmpty();
}

bool isBackendHost(const QString& host)
{
    const QString value = canonical(host);
    const QString domain = backendDomain();
    if (value.isEmpty() || domain.isEmpty())
        return false;
    // The added dot makes the match stop at a label border: with the domain "norvaly.example",
    // "api.norvaly.example" matches but "mynorvaly.example" does not.
    return value == domain || value.endsWith(QLatin1Char('.') + domain);
}

QUrl normalizeApiBaseUrl(const QUrl& url)
{
    QUrl result = url;
    // Only backend hosts are moved to "https"; a server elsewhere, for example on the local
    // network, keeps "http".
    if (isBackendHost(result.host()) && result.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        result.setScheme(QStringLiteral("https"));
    // The closing slash matters when relative paths are resolved: "orders" against "/v1/" gives
    // "/v1/orders", but against "/v1" it gives "/orders". An empty path becomes "/".
    const QString path = result.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/')))
        result.setPath(path + QLatin1Char('/'), QUrl::DecodedMode);
    return result;
}

// Keeps host and port of the base and replaces scheme and path: "https" on port 8443 with the path
// "/v1/" gives "wss" on port 8443 with "/ws/main". A scheme other than "https" gives "ws".
QUrl websocketUrlFromApiBase(const QUrl& apiBase)
{
    QUrl result = apiBase;
    const bool secure = apiBase.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    result.setScheme(secure ? QStringLiteral("wss") : QStringLiteral("ws"));
    result.setPath(QStringLiteral("/ws/main"));
    // Null strings remove query and fragment together with their "?" and "#", which empty non-null
    // ones would leave behind.
    result.setQuery(QString());
    result.setFragment(QString());
    return result;
}
