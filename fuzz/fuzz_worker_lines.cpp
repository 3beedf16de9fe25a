// Fuzz program over the lines the voice worker prints: the typed reading the engine acts on, with
// its fast path for a command's audio checked against a reading of the whole line by the parser.
// libFuzzer: build-fuzz/bin/fuzz_worker_lines -max_total_time=60 fuzz/corpus/worker_lines
#include "FuzzHarness.h"
#include "voice/VoiceWorkerLine.h"

// An empty result means the line passed; otherwise the text names the first rule broken. Both
// readings start from the same UTF-8 bytes, so a mismatch can only come from how they were read.
QString fuzzCheck(const QString& text)
{
    const QByteArray line = text.toUtf8();
    const VoiceWorkerLine read = readVoiceWorkerLine(line);
    if (read != readVoiceWorkerLine(line, false))
        return QStringLiteral("the audio's fast path reads another line than the parser");
    // Trimming a trimmed text changes nothing, so equality proves the reader has already cut the
    // blanks, as it must for the seed " 收款十二元 ".
    if (read.text != read.text.trimmed() || read.wakeWord != read.wakeWord.trimmed())
        return QStringLiteral("a text with blanks around it");
    if (read.type != VoiceWorkerLine::Type::CommandAudio && !read.wav.isEmpty())
        return QStringLiteral("audio on a line that carries none");
    // Base64 spends four characters on three bytes ("AAAA" gives 3), so decoded audio can't
    // outgrow its line.
    if (read.wav.size() > line.size())
        return QStringLiteral("%1 bytes of audio from a line of %2").arg(read.wav.size()).arg(line.size());
    return {};
}

const FuzzInputs::Vocabulary& fuzzVocabulary()
{
    // Whole lines first, then fragments, then keys. The fragments aim at edges: bad padding,
    // escaped quotes, an escaped backslash whose following quote does end the string, a fraction,
    // and -2147483649, one below the 32-bit minimum.
    static const FuzzInputs::Vocabulary vocabulary {
        { QStringLiteral(R"({"type":"commandAudio","wakeWord":" 你好收银 ","audioBase64":"UklGRiQAAABXQVZF",)"
                         R"("sampleRate":16000,"audioDurationMs":1200.0,"endpointed":true})"),
            QStringLiteral(R"({"type":"ready","message":"离线语音已就绪","runtimeVersion":"1.13.8"})"),
            QStringLiteral(R"({"type":"transcript","text":" 收款十二元 "})"),
            QStringLiteral(R"({"type":"fatal","message":""})") },
        { QStringLiteral("commandAudio"), QStringLiteral("status"), QStringLiteral("ignored"), QStringLiteral("AAAA"),
            QStringLiteral("A==="), QStringLiteral("\\u0041"), QStringLiteral("\\\""), QStringLiteral("=="),
            QStringLiteral("\\\\\"audioBase64\\\\\""), QStringLiteral("1e10"), QStringLiteral("-2147483649"),
            QStringLiteral("1.5") },
        { QStringLiteral("type"), QStringLiteral("message"), QStringLiteral("text"), QStringLiteral("wakeWord"),
            QStringLiteral("audioBase64"), QStringLiteral("sampleRate"), QStringLiteral("audioDurationMs") },
    };
    return vocabulary;
}

CASHIER_FUZZ_ENTRY
