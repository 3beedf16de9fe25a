// The station's espeak-ng layer in a process of its own, for the first-audio benchmark.
//   fresh TEXT: speaks TEXT once in the station's default voice from a cold start, the PCM going
//               to stdout as it is rendered, so the caller times exec to first byte as it does
//               for the espeak-ng command line.
//   warm TEXT:  loads the layer and its voice, speaks once untimed, then prints the milliseconds
//               from speak() to the first chunk of a second call.
#include "platform/EspeakSpeechSynthesizer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Writes each chunk straight to the file descriptor: no stdio buffer between the first chunk and the reader.
class FdStream final : public PcmStream {
public:
    bool write(const QByteArray& chunk) override
    {
        qsizetype done = 0;
        while (done < chunk.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, chunk.constData() + done, size_t(chunk.size() - done));
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    qint32 finish() override { return SpeechResult::Ok; }
};

// Notes when the first chunk arrives and drops the audio.
class FirstChunkStream final : public PcmStream {
public:
    explicit FirstChunkStream(double* firstAt)
        : m_firstAt(firstAt)
    {
    }
    bool write(const QByteArray& chunk) override
    {
        if (*m_firstAt == 0 && !chunk.isEmpty())
            *m_firstAt = nowMs();
        return true;
    }
    qint32 finish() override { return SpeechResult::Ok; }

private:
    double* m_firstAt;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const QString text = QString::fromUtf8(argv[2]);
    if (std::strcmp(argv[1], "fresh") == 0) {
        EspeakSpeechSynthesizer synthesizer(EspeakSpeechSynthesizer::defaultMandarinVoice(),
            EspeakSpeechSynthesizer::PcmStreamOpener([](int, const QByteArray&, qint32* result) {
                *result = SpeechResult::Ok;
                return std::make_unique<FdStream>();
            }));
        std::unique_ptr<SpeechVoice> voice;
        if (synthesizer.createVoice(&voice) < 0 || voice->speak(text, 0) < 0)
            return 1;
        return 0;
    }
    if (std::strcmp(argv[1], "warm") == 0) {
        double firstAt = 0;
        EspeakSpeechSynthesizer synthesizer(EspeakSpeechSynthesizer::defaultMandarinVoice(),
            EspeakSpeechSynthesizer::PcmStreamOpener([&firstAt](int, const QByteArray&, qint32* result) {
                *result = SpeechResult::Ok;
                return std::make_unique<FirstChunkStream>(&firstAt);
            }));
        std::unique_ptr<SpeechVoice> voice;
        if (synthesizer.createVoice(&voice) < 0 || voice->prepare() < 0 || voice->speak(text, 0) < 0)
            return 1;
        firstAt = 0;
        const double start = nowMs();
        if (voice->speak(text, 0) < 0 || firstAt == 0)
            return 1;
        std::printf("%.4f\n", firstAt - start);
        return 0;
    }
    return 2;
}
