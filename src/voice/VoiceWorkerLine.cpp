#include "VoiceWorkerLine.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace {

// A whole JSON number that fits an int, else 0.
int wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (std::floor(number) != number || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max()))
        return 0;
    return int(number);
}

// Standard Base64 with every character outside the alphabet (padding included) skipped, as
// QByteArray::fromBase64 reads it, but straight from the JSON text and several times faster: a
// command's audio is over half a megabyte, decoded on the GUI thread.
template <typename Unit> QByteArray decodeBase64Skipping(const Unit* at, const Unit* const end)
{
    static constexpr auto values = [] {
        std::array<qint8, 256> table {}; // -1 outside the alphabet
        table.fill(-1);
        for (int i = 0; i < 26; ++i) {
            table[size_t('A' + i)] = qint8(i);
            table[size_t('a' + i)] = qint8(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            table[size_t('0' + i)] = qint8(52 + i);
        table[size_t('+')] = 62;
        table[size_t('/')] = 63;
        return table;
    }();
    const auto valueOf = [](Unit unit) {
        const auto code = std::make_unsigned_t<Unit>(unit);
        if constexpr (sizeof(Unit) == 1)
            return int(values[code]);
        else
            return code < 256 ? int(values[code]) : -1;
    };
    QByteArray out((end - at) * 3 / 4 + 3, Qt::Uninitialized);
    char* next = out.data();
    quint32 buffer = 0;
    int bits = 0;
    while (at < end) {
        // Four characters of the alphabet make three bytes; anything else takes the slow step below.
        if (bits == 0) {
            while (end - at >= 4) {
                const int a = valueOf(at[0]);
                const int b = valueOf(at[1]);
                const int c = valueOf(at[2]);
                const int d = valueOf(at[3]);
                if ((a | b | c | d) < 0)
                    break;
                const quint32 quad = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
                next[0] = char(quad >> 16);
                next[1] = char(quad >> 8);
                next[2] = char(quad);
                next += 3;
                at += 4;
            }
            if (at == end)
                break;
        }
        const int value = valueOf(*at++);
        if (value < 0)
            continue;
        buffer = (buffer << 6) | quint32(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *next++ = char(buffer >> bits);
        }
    }
    out.truncate(next - out.constData());
    return out;
}

// The text of a string member straight from the line, when the key occurs there once, unescaped,
// and the text holds no escape; otherwise nothing, and the parsed value is used. Spares a command's
// half-megabyte text its conversion to UTF-16.
std::optional<QByteArrayView> plainStringMember(QByteArrayView line, QByteArrayView quotedKey)
{
    const qsizetype key = line.indexOf(quotedKey);
    if (key < 0 || line.indexOf(quotedKey, key + 1) >= 0)
        return {};
    qsizetype backslashes = 0;
    while (key - backslashes > 0 && line.at(key - backslashes - 1) == '\\')
        ++backslashes;
    if (backslashes % 2 != 0)
        return {};
    qsizetype at = key + quotedKey.size();
    const auto skipSpace = [&line, &at] {
        while (at < line.size() && (line.at(at) == ' ' || line.at(at) == '\t' || line.at(at) == '\r'))
            ++at;
    };
    skipSpace();
    if (at >= line.size() || line.at(at) != ':')
        return {};
    ++at;
    skipSpace();
    if (at >= line.size() || line.at(at) != '"')
        return {};
    const qsizetype begin = at + 1;
    const qsizetype close = line.indexOf('"', begin);
    if (close < 0)
        return {};
    const QByteArrayView text = line.sliced(begin, close - begin);
    if (text.contains('\\'))
        return {};
    return text;
}

// Printable ASCII only: cut out of its line, such a string leaves a document exactly as valid as
// the whole line was.
bool isPrintableAscii(QByteArrayView text)
{
    bool printable = true;
    for (const char c : text)
        printable &= c >= 0x20 && c < 0x7f;
    return printable;
}

// The line parsed without the text of its audio member, which is most of a command's line: the
// member stays, empty, and `audio` views the text in the line. Lines without such a plain member
// are parsed whole.
QJsonDocument parseWithoutAudio(const QByteArray& line, std::optional<QByteArrayView>& audio)
{
    audio = plainStringMember(line, "\"audioBase64\"");
    if (!audio || !isPrintableAscii(*audio)) {
        audio.reset();
        return QJsonDocument::fromJson(line);
    }
    const qsizetype begin = audio->data() - line.constData();
    const qsizetype end = begin + audio->size();
    QByteArray rest;
    rest.reserve(line.size() - audio->size());
    rest.append(line.constData(), begin).append(line.constData() + end, line.size() - end);
    return QJsonDocument::fromJson(rest);
}

QString trimmedText(const QJsonObject& message, QLatin1StringView key)
{
    return message.value(key).toString().trimmed();
}

} // namespace

VoiceWorkerLine readVoiceWorkerLine(const QByteArray& line, bool plainAudioAllowed)
{
    VoiceWorkerLine read;
    std::optional<QByteArrayView> plainAudio;
    const QJsonDocument document
        = plainAudioAllowed ? parseWithoutAudio(line, plainAudio) : QJsonDocument::fromJson(line);
    if (!document.isObject())
        return read;
    const QJsonObject message = document.object();
    const QString type = message.value(QLatin1StringView("type")).toString();
    const QLatin1StringView messageKey("message");
    if (type == QLatin1StringView("status")) {
        read.type = VoiceWorkerLine::Type::Status;
        read.text = trimmedText(message, messageKey);
    } else if (type == QLatin1StringView("ready")) {
        read.type = VoiceWorkerLine::Type::Ready;
        read.text = trimmedText(message, messageKey);
    } else if (type == QLatin1StringView("transcript")) {
        read.type = VoiceWorkerLine::Type::Transcript;
        read.text = trimmedText(message, QLatin1StringView("text"));
    } else if (type == QLatin1StringView("commandAudio")) {
        read.type = VoiceWorkerLine::Type::CommandAudio;
        const QJsonValue audio = message.value(QLatin1StringView("audioBase64"));
        if (audio.isString()) {
            if (plainAudio) {
                read.wav = decodeBase64Skipping(plainAudio->data(), plainAudio->data() + plainAudio->size());
            } else {
                const QString text = audio.toString();
                read.wav = decodeBase64Skipping(text.utf16(), text.utf16() + text.size());
            }
        }
        read.wakeWord = trimmedText(message, QLatin1StringView("wakeWord"));
        read.sampleRate = wholeNumber(message.value(QLatin1StringView("sampleRate")));
        read.audioDurationMs = wholeNumber(message.value(QLatin1StringView("audioDurationMs")));
    } else if (type == QLatin1StringView("ignored")) {
        read.type = VoiceWorkerLine::Type::Ignored;
        read.text = trimmedText(message, messageKey);
    } else if (type == QLatin1StringView("fatal")) {
        read.type = VoiceWorkerLine::Type::Fatal;
        read.text = trimmedText(message, messageKey);
    }
    return read;
}
