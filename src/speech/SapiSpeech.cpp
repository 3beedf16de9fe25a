/*
 * Lists the voices and sound outputs of a speech synthesizer as JSON, matches stored names against
 * its tokens, and prepares text, rate and pitch for speaking through SAPI. Both list functions
 * follow one path: initialise the thread, fetch the tokens, drop nameless and repeated ones,
 * uninitialise if needed, then serialise. The matching functions accept the names that the lists
 * hand out. Speech can also go through PowerShell: its arguments carry a whole script, with names
 * and message packed as Base64 and the scaling done inside the script.
 */
#include "SapiSpeech.h"

#include "SpeechLogging.h"
#include "platform/PlatformFactory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

// Full-width parentheses become ASCII ones, because the language tag pattern below knows just the
// ASCII form.
QString withAsciiParentheses(QString text)
{
    text.replace(QChar(0xFF08), QLatin1Char('('));
    text.replace(QChar(0xFF09), QLatin1Char(')'));
    return text;
}

// Cuts a closing tag of two letters, with or without a two-letter region: "Huihui (zh-CN)" becomes
// "Huihui", while "Voice (Natural)" stays whole. A tag in the middle of the name is left alone.
QString withoutLanguageTag(QString text)
{
    static const QRegularExpression languageTag(
        QStringLiteral("\\s*\\([a-z]{2}(?:-[a-z]{2})?\\)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    text.remove(languageTag);
    return text;
}

// Two empty names do not count as equal: otherwise a token without a name would match an unset
// setting.
bool equalNonEmptyIgnoringCase(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Initialises the calling thread for a list operation; false when it cannot be used.
bool initializeForList(SpeechSynthesizer& synthesizer, const char* failureMessage, bool* mustUninitialize)
{
    const qint32 result = synthesizer.initializeThread();
    *mustUninitialize = result == SpeechResult::Ok || result == SpeechResult::False;
    // ChangedMode is negative too, but means the thread already runs under another COM threading
    // mode: COM is usable, yet this call added no initialisation, so mustUninitialize stays false.
    // Ok and False must each be balanced by one uninitialise.
    if (result < 0 && result != SpeechResult::ChangedMode) {
        qCWarning(lcSpeech).noquote() << failureMessage << SpeechResult::hex(result);
        return false;
    }
    return true;
}

// Base64 has no quotes, dollar signs or percent signs, so the text can neither end the script's
// single-quoted literals nor be taken for a placeholder. A blank name gives an empty string, for
// which the script keeps the default voice or output.
QString base64Utf8(const QString& text)
{
    return QString::fromLatin1(text.trimmed().toUtf8().toBase64());
}

// One line of PowerShell: %1 voice, %2 message, %6 output (Base64 of UTF-8), %3 volume, %4 speed, %5 pitch.
const char kPowerShellTemplate[]
    = "$ErrorActionPreference = 'Stop'; $speaker = New-Object -ComObject SAPI.SpVoice; try { "
      "$voiceName = [System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('%1')); "
      "$text = [System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('%2')); "
      "$outputName = [System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('%6')); "
      "function Find-SpeechToken($tokens, $name) { for ($i = 0; $i -lt $tokens.Count; $i++) { "
      "$token = $tokens.Item($i); $tokenName = $null; try { $tokenName = $token.GetAttribute('Name') } catch { }; "
      "if ($token.Id -eq $name -or $token.GetDescription() -eq $name -or $tokenName -eq $name) { return $token } }; "
      "throw 'Configured speech token is unavailable' }; "
      "if ($voiceName) { $speaker.Voice = Find-SpeechToken $speaker.GetVoices() $voiceName }; "
      "if ($outputName) { $speaker.AudioOutput = Find-SpeechToken $speaker.GetAudioOutputs() $outputName }; "
      "$speaker.Volume = %3; "
      "$speed = %4; if ($speed -eq 10) { $rate = 0 } elseif ($speed -lt 10) { $rate = $speed - 10 } "
      "else { $rate = [Math]::Min(10, [Math]::Truncate(($speed - 10) / 4)) }; "
      "$speaker.Rate = [int][Math]::Max(-10, [Math]::Min(10, $rate)); "
      "$pitchValue = %5; if ($pitchValue -eq 10) { $pitch = 0 } elseif ($pitchValue -lt 10) { $pitch = $pitchValue - "
      "10 } "
      "else { $pitch = [int][Math]::Min(10, [Math]::Truncate(($pitchValue - 10) / 4)) }; "
      "$escaped = [System.Security.SecurityElement]::Escape($text); "
      "[void]$speaker.Speak(\"<pitch absmiddle='$pitch'>\" + $escaped + '</pitch>', 8) "
      "} finally { [void][System.Runtime.InteropServices.Marshal]::ReleaseComObject($speaker) }";

} // namespace

int sapiVolumeValue(int volume)
{
    return qBound(0, volume, 100);
}

// Maps a setting of 1..100, with 10 as normal, to -9..10. Below 10 each unit is one step (9 gives
// -1, 1 gives -9); above it four units make one step, rounded down (13 gives 0, 14 gives 1, 30
// gives 5), and from 50 on the result stays at 10. The PowerShell script repeats this formula, so
// change both together.
int sapiScaleValue(int value)
{
    value = qBound(1, value, 100);
    if (value == 10)
        return 0;
    if (value < 10)
        return value - 10;
    return qMin(10, (value - 10) / 4);
}

// One pass over the source characters: an ampersand written as part of an entity is not escaped
// again, as chained replacements in the wrong order would do.
QString escapeSapiXml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString sapiPitchMarkup(const QString& text, int pitch)
{
    // The text goes in last: a "%1" inside an announcement would otherwise be replaced by the
    // pitch.
    return QStringLiteral("<pitch absmiddle=\"%1\">%2</pitch>").arg(pitch).arg(escapeSapiXml(text));
}

// The order matters: parentheses are converted before the tag is cut, so a name tagged with
// full-width parentheses and one tagged with ASCII ones end up alike. A name that is nothing but a
// tag becomes empty.
QString normalizeSapiVoiceName(const QString& name)
{
    return withoutLanguageTag(withAsciiParentheses(name.trimmed())).simplified().toLower();
}

bool sapiNamesMatch(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    const QString left = normalizeSapiVoiceName(a);
    // Names made of a tag alone normalise to nothing; without the empty check "(en)" would match
    // "(zh)".
    return !left.isEmpty() && left == normalizeSapiVoiceName(b);
}

QString sapiTokenDisplayName(const SpeechToken& token)
{
    QString name = token.description.trimmed();
    if (name.isEmpty())
        name = token.nameValue.trimmed();
    if (name.isEmpty())
        name = token.id.trimmed();
    return name;
}

bool voiceTokenMatches(const SpeechToken& token, const QString& name)
{
    return sapiNamesMatch(token.id.trimmed(), name) || sapiNamesMatch(sapiTokenDisplayName(token), name)
        || sapiNamesMatch(token.nameValue.trimmed(), name);
}

// Stricter than the voice match: no language tag is cut, so outputs that differ only in such an
// ending stay distinct.
bool audioOutputTokenMatches(const SpeechToken& token, const QString& name)
{
    return equalNonEmptyIgnoringCase(sapiTokenDisplayName(token), name)
        || equalNonEmptyIgnoringCase(token.nameValue.trimmed(), name)
        || equalNonEmptyIgnoringCase(token.id.trimmed(), name);
}

SpeechSynthesizer& sharedSpeechSynthesizer()
{
    // Created on the first call and kept for the rest of the process, so the returned reference
    // stays valid between calls.
    static const std::unique_ptr<SpeechSynthesizer> synthesizer = PlatformFactory::createSpeechSynthesizer();
    return *synthesizer;
}

QString listSapiVoicesJson()
{
    return listSapiVoicesJson(sharedSpeechSynthesizer());
}

QString listSapiVoicesJson(SpeechSynthesizer& synthesizer)
{
    bool mustUninitialize = false;
    if (!initializeForList(synthesizer, "SAPI5 voice list COM initialize failed:", &mustUninitialize))
        return QStringLiteral("[]");
    QJsonArray voices;
    QList<SpeechToken> tokens;
    const qint32 result = synthesizer.voiceTokens(&tokens);
    if (result < 0) {
        qCWarning(lcSpeech).noquote() << "SAPI5 voice list failed:" << SpeechResult::hex(result);
        // Drops whatever was filled in before the failure and carries on rather than returning, so
        // the uninitialise below is still reached; the result is an empty array.
        tokens.clear();
    }
    QSet<QString> seen;
    const QString defaultId = synthesizer.defaultVoiceId().trimmed();
    for (const SpeechToken& token : std::as_const(tokens)) {
        const QString id = token.id.trimmed();
        const QString nameValue = token.nameValue.trimmed();
        const QString display = sapiTokenDisplayName(token);
        // The id is preferred as the stored name, since display texts can be shared by several
        // voices; voiceTokenMatches finds the token again by any of the three.
        QString name = !id.isEmpty() ? id : (!nameValue.isEmpty() ? nameValue : display);
        // Compared in lower case, as the matching ignores case too; the first of several equal
        // names wins.
        if (name.isEmpty() || seen.contains(name.toLower()))
            continue;
        seen.insert(name.toLower());
        QJsonObject entry { { QStringLiteral("name"), name },
            { QStringLiteral("label"), withoutLanguageTag(withAsciiParentheses(display)).simplified() } };
        if (!id.isEmpty())
            entry.insert(QStringLiteral("id"), id);
        if (!nameValue.isEmpty())
            entry.insert(QStringLiteral("rawName"), nameValue);
        // The settings offer this voice when none is stored, so the pane shows the voice that speaks.
        if (!defaultId.isEmpty() && id.compare(defaultId, Qt::CaseInsensitive) == 0)
            entry.insert(QStringLiteral("default"), true);
        voices.append(entry);
    }
    // Comes after the last call to the synthesizer, which needs the thread initialised.
    if (mustUninitialize)
        synthesizer.uninitializeThread();
    return QString::fromUtf8(QJsonDocument(voices).toJson(QJsonDocument::Compact));
}

QString listSapiAudioOutputsJson()
{
    return listSapiAudioOutputsJson(sharedSpeechSynthesizer());
}

QString listSapiAudioOutputsJson(SpeechSynthesizer& synthesizer)
{
    // The entry with the empty name stands for the system default and is there from the start, so
    // the list offers it even when initialising or listing fails.
    QJsonArray outputs { QJsonObject {
        { QStringLiteral("name"), QString() }, { QStringLiteral("label"), QStringLiteral("系统默认声卡") } } };
    bool mustUninitialize = false;
    if (!initializeForList(synthesizer, "SAPI5 audio output COM initialize failed:", &mustUninitialize))
        return QString::fromUtf8(QJsonDocument(outputs).toJson(QJsonDocument::Compact));
    QList<SpeechToken> tokens;
    const qint32 result = synthesizer.audioOutputTokens(&tokens);
    if (result < 0) {
        qCWarning(lcSpeech).noquote() << "SAPI5 audio output list failed:" << SpeechResult::hex(result);
        tokens.clear();
    }
    QSet<QString> seen;
    const QString defaultId = synthesizer.defaultVoiceId().trimmed();
    for (const SpeechToken& token : std::as_const(tokens)) {
        const QString id = token.id.trimmed();
        // Unlike voices, outputs are stored by description, with the id as fallback. Two devices
        // with the same description therefore appear as one entry, the first.
        QString name = token.description.trimmed();
        if (name.isEmpty())
            name = id;
        if (name.isEmpty() || seen.contains(name.toLower()))
            continue;
        seen.insert(name.toLower());
        QJsonObject entry { { QStringLiteral("name"), name }, { QStringLiteral("label"), name } };
        if (!id.isEmpty())
            entry.insert(QStringLiteral("id"), id);
        outputs.append(entry);
    }
    if (mustUninitialize)
        synthesizer.uninitializeThread();
    return QString::fromUtf8(QJsonDocument(outputs).toJson(QJsonDocument::Compact));
}

// Takes the raw settings, not values already passed through sapiScaleValue: the script scales
// speed and pitch itself, and scaling twice would turn the normal 10 into 0, clamped to 1, and so
// into -9.
QStringList buildSapiPowerShellArguments(
    const QString& message, const QString& voiceName, int volume, int speed, int pitch, const QString& audioOutputName)
{
    // The arguments fill %1 to %6 by number in a single pass, so the output name comes last here
    // although the script uses it before the volume.
    const QString script = QString::fromLatin1(kPowerShellTemplate)
                               .arg(base64Utf8(voiceName), base64Utf8(message), QString::number(qBound(0, volume, 100)),
                                   QString::number(qBound(1, speed, 100)), QString::number(qBound(1, pitch, 100)),
                                   base64Utf8(audioOutputName));
    // EncodedCommand expects Base64 of UTF-16 with the low byte first. Writing the bytes by hand
    // keeps that order on any host: "$" becomes 0x24, 0x00.
    QByteArray utf16;
    utf16.reserve(script.size() * 2);
    for (const QChar c : script) {
        utf16.append(char(c.unicode() & 0xff));
        utf16.append(char(c.unicode() >> 8));
    }
    // The encoded script must directly follow EncodedCommand, which takes the next argument as its
    // value; new switches go before that pair.
    return { QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-Sta"),
        QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"), QStringLiteral("-EncodedCommand"),
        QString::fromLatin1(utf16.toBase64()) };
}
