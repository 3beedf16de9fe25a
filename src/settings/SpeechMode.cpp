/*
 * Translates between speech modes and their text through one table that serves both directions.
 * Reading searches the accepted spellings of each row and returns that row's mode; writing uses
 * the mode's number as the row index. The rows must therefore stay in the order of the enum
 * values.
 */
#include "SpeechMode.h"

#include <QStringList>

#include <array>

namespace {

struct SpeechModeForms {
    SpeechMode mode;
    // Also has to appear in accepted, or a stored name would not read back as the same mode.
    const char* name;
    // Lower case throughout, since the text is lower-cased before the search.
    QStringList accepted;
};

const std::array<SpeechModeForms, 8>& speechModeTable()
{
    static const std::array<SpeechModeForms, 8> table { {
        { SpeechMode::Real, "real",
            { QStringLiteral("real"), QStringLiteral("realvoice"), QStringLiteral("voice"),
                QStringLiteral("真人语音") } },
        { SpeechMode::System, "system",
            { QStringLiteral("system"), QStringLiteral("tts"), QStringLiteral("系统语音") } },
        { SpeechMode::SkyVoice, "skyvoice",
            { QStringLiteral("skyvoice"), QStringLiteral("sky"), QStringLiteral("langsheng"), QStringLiteral("朗声"),
                QStringLiteral("朗声语音"), QStringLiteral("朗声语音合成") } },
        { SpeechMode::Sapi5, "sapi5",
            { QStringLiteral("sapi"), QStringLiteral("sapi5"), QStringLiteral("sapi5语音"),
                QStringLiteral("sapi5语音合成") } },
        { SpeechMode::Baoyi, "baoyi",
            { QStringLiteral("baoyi"), QStringLiteral("保益"), QStringLiteral("保益语音"),
                QStringLiteral("保益语音合成播报") } },
        { SpeechMode::Zdsr, "zdsr",
            { QStringLiteral("zdsr"), QStringLiteral("zhengdu"), QStringLiteral("争渡"), QStringLiteral("争渡语音"),
                QStringLiteral("争渡语音合成播报") } },
        { SpeechMode::Nvda, "nvda",
            { QStringLiteral("nvda"), QStringLiteral("nvda读屏"), QStringLiteral("nvda读屏播报") } },
        { SpeechMode::Off, "off",
            { QStringLiteral("off"), QStringLiteral("none"), QStringLiteral("disabled"), QStringLiteral("关闭") } },
    } };
    return table;
}

} // namespace

SpeechMode normalizeSpeechMode(const QString& text, SpeechMode fallback)
{
    // " TTS " becomes "tts" and gives System; an empty text matches no row and gives the fallback.
    const QString value = text.trimmed().toLower();
    for (const SpeechModeForms& forms : speechModeTable()) {
        if (forms.accepted.contains(value))
            return forms.mode;
    }
    return fallback;
}

QString speechModeName(SpeechMode mode)
{
    const auto index = static_cast<qint32>(mode);
    // Real, with index 0, takes this way out too and gets the same name as its table row. The
    // upper bound must grow with the table, or a new mode would be written as "real".
    if (index < 1 || index > 7)
        return QStringLiteral("real");
    return QString::fromLatin1(speechModeTable()[size_t(index)].name);
}
