// A stand-in for the sherpa-onnx C API library, built from the worker's own
// declarations. It records every configuration it receives as JSON and plays a
// scripted spotter and recognizer driven by environment variables:
//   FAKE_SHERPA_TRACE_DIR      folder receiving kws.json and asr.json
//   FAKE_SHERPA_NULL           comma list of creators returning NULL:
//                              spotter, keywordStream, recognizer, offlineStream
//   FAKE_SHERPA_KEYWORD        keyword reported after enough loud audio
//   FAKE_SHERPA_KEYWORD_AFTER_MS  loud milliseconds needed (default 300)
//   FAKE_SHERPA_ASR_TEXT       text every offline recognition returns
// Build variants leave out SherpaOnnxGetVersionStr or SherpaOnnxGetOfflineStreamResult.

#include "voiceworker/SherpaOnnxCApi.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

QByteArray env(const char* name)
{
    return qgetenv(name);
}

bool returnsNull(const char* creator)
{
    const QList<QByteArray> names = env("FAKE_SHERPA_NULL").split(',');
    return names.contains(QByteArray(creator));
}

QJsonValue text(const char* value)
{
    return value ? QJsonValue(QString::fromUtf8(value)) : QJsonValue(QJsonValue::Null);
}

void trace(const char* fileName, const QJsonObject& object)
{
    const QByteArray dir = env("FAKE_SHERPA_TRACE_DIR");
    if (dir.isEmpty())
        return;
    QFile file(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(fileName));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(object).toJson());
}

QJsonObject feature(const SherpaOnnxFeatureConfig& c)
{
    return { { "sample_rate", c.sample_rate }, { "feature_dim", c.feature_dim } };
}

struct Spotter {
    int dummy = 0;
};
struct KeywordStream {
    double loudMs = 0;
    bool pending = false;
    bool spotted = false;
};
struct Recognizer {
    int dummy = 0;
};
struct OfflineStream {
    int samples = 0;
};

} // namespace

FAKE_EXPORT const SherpaOnnxKeywordSpotter* SherpaOnnxCreateKeywordSpotter(const SherpaOnnxKeywordSpotterConfig* c)
{
    const SherpaOnnxOnlineModelConfig& m = c->model_config;
    QJsonObject model {
        { "transducer",
            QJsonObject { { "encoder", text(m.transducer.encoder) }, { "decoder", text(m.transducer.decoder) },
                { "joiner", text(m.transducer.joiner) } } },
        { "paraformer",
            QJsonObject { { "encoder", text(m.paraformer.encoder) }, { "decoder", text(m.paraformer.decoder) } } },
        { "zipformer2_ctc", text(m.zipformer2_ctc.model) },
        { "tokens", text(m.tokens) },
        { "num_threads", m.num_threads },
        { "provider", text(m.provider) },
        { "debug", m.debug },
        { "model_type", text(m.model_type) },
        { "modeling_unit", text(m.modeling_unit) },
        { "bpe_vocab", text(m.bpe_vocab) },
        { "tokens_buf", text(m.tokens_buf) },
        { "tokens_buf_size", m.tokens_buf_size },
        { "nemo_ctc", text(m.nemo_ctc.model) },
        { "t_one_ctc", text(m.t_one_ctc.model) },
    };
    trace("kws.json",
        QJsonObject {
            { "feat_config", feature(c->feat_config) },
            { "model_config", model },
            { "max_active_paths", c->max_active_paths },
            { "num_trailing_blanks", c->num_trailing_blanks },
            { "keywords_score", double(c->keywords_score) },
            { "keywords_threshold", double(c->keywords_threshold) },
            { "keywords_file", text(c->keywords_file) },
            { "keywords_buf", text(c->keywords_buf) },
            { "keywords_buf_size", c->keywords_buf_size },
        });
    if (returnsNull("spotter"))
        return nullptr;
    return reinterpret_cast<const SherpaOnnxKeywordSpotter*>(new Spotter);
}

FAKE_EXPORT void SherpaOnnxDestroyKeywordSpotter(const SherpaOnnxKeywordSpotter* spotter)
{
    delete reinterpret_cast<const Spotter*>(spotter);
}

FAKE_EXPORT const SherpaOnnxOnlineStream* SherpaOnnxCreateKeywordStream(const SherpaOnnxKeywordSpotter*)
{
    if (returnsNull("keywordStream"))
        return nullptr;
    return reinterpret_cast<const SherpaOnnxOnlineStream*>(new KeywordStream);
}

FAKE_EXPORT void SherpaOnnxDestroyOnlineStream(const SherpaOnnxOnlineStream* stream)
{
    delete reinterpret_cast<const KeywordStream*>(stream);
}

FAKE_EXPORT void SherpaOnnxOnlineStreamAcceptWaveform(
    const SherpaOnnxOnlineStream* handle, int32_t sampleRate, const float* samples, int32_t n)
{
    auto* stream = const_cast<KeywordStream*>(reinterpret_cast<const KeywordStream*>(handle));
    double sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += double(samples[i]) * samples[i];
    const bool loud = n > 0 && std::sqrt(sum / n) > 0.05;
    stream->loudMs = loud ? stream->loudMs + n * 1000.0 / sampleRate : 0;
    stream->pending = n > 0;
}

FAKE_EXPORT int32_t SherpaOnnxIsKeywordStreamReady(
    const SherpaOnnxKeywordSpotter*, const SherpaOnnxOnlineStream* handle)
{
    return reinterpret_cast<const KeywordStream*>(handle)->pending ? 1 : 0;
}

FAKE_EXPORT void SherpaOnnxDecodeKeywordStream(const SherpaOnnxKeywordSpotter*, const SherpaOnnxOnlineStream* handle)
{
    auto* stream = const_cast<KeywordStream*>(reinterpret_cast<const KeywordStream*>(handle));
    stream->pending = false;
    const QByteArray after = env("FAKE_SHERPA_KEYWORD_AFTER_MS");
    const double needed = after.isEmpty() ? 300 : after.toDouble();
    stream->spotted = !env("FAKE_SHERPA_KEYWORD").isEmpty() && stream->loudMs >= needed;
}

FAKE_EXPORT void SherpaOnnxResetKeywordStream(const SherpaOnnxKeywordSpotter*, const SherpaOnnxOnlineStream* handle)
{
    auto* stream = const_cast<KeywordStream*>(reinterpret_cast<const KeywordStream*>(handle));
    *stream = KeywordStream {};
}

FAKE_EXPORT const SherpaOnnxKeywordResult* SherpaOnnxGetKeywordResult(
    const SherpaOnnxKeywordSpotter*, const SherpaOnnxOnlineStream* handle)
{
    auto* result = new SherpaOnnxKeywordResult {};
    if (reinterpret_cast<const KeywordStream*>(handle)->spotted)
        result->keyword = strdup(env("FAKE_SHERPA_KEYWORD").constData());
    else
        result->keyword = strdup("");
    return result;
}

FAKE_EXPORT void SherpaOnnxDestroyKeywordResult(const SherpaOnnxKeywordResult* result)
{
    if (!result)
        return;
    std::free(const_cast<char*>(result->keyword));
    delete result;
}

FAKE_EXPORT const SherpaOnnxOfflineRecognizer* SherpaOnnxCreateOfflineRecognizer(
    const SherpaOnnxOfflineRecognizerConfig* c)
{
    const SherpaOnnxOfflineModelConfig& m = c->model_config;
    // Every field the worker could set, and a sample of the others: all must be zero
    // unless named by the chosen recognizer kind.
    QJsonObject model {
        { "transducer",
            QJsonObject { { "encoder", text(m.transducer.encoder) }, { "decoder", text(m.transducer.decoder) },
                { "joiner", text(m.transducer.joiner) } } },
        { "paraformer", text(m.paraformer.model) },
        { "nemo_ctc", text(m.nemo_ctc.model) },
        { "whisper_encoder", text(m.whisper.encoder) },
        { "tdnn", text(m.tdnn.model) },
        { "tokens", text(m.tokens) },
        { "num_threads", m.num_threads },
        { "debug", m.debug },
        { "provider", text(m.provider) },
        { "model_type", text(m.model_type) },
        { "modeling_unit", text(m.modeling_unit) },
        { "bpe_vocab", text(m.bpe_vocab) },
        { "telespeech_ctc", text(m.telespeech_ctc) },
        { "sense_voice",
            QJsonObject { { "model", text(m.sense_voice.model) }, { "language", text(m.sense_voice.language) },
                { "use_itn", m.sense_voice.use_itn } } },
        { "moonshine_encoder", text(m.moonshine.encoder) },
        { "fire_red_asr_encoder", text(m.fire_red_asr.encoder) },
        { "dolphin", text(m.dolphin.model) },
        { "zipformer_ctc", text(m.zipformer_ctc.model) },
        { "canary_encoder", text(m.canary.encoder) },
        { "wenet_ctc", text(m.wenet_ctc.model) },
        { "omnilingual", text(m.omnilingual.model) },
        { "medasr", text(m.medasr.model) },
        { "funasr_nano_llm", text(m.funasr_nano.llm) },
        { "fire_red_asr_ctc", text(m.fire_red_asr_ctc.model) },
        { "qwen3_asr_encoder", text(m.qwen3_asr.encoder) },
    };
    trace("asr.json",
        QJsonObject {
            { "feat_config", feature(c->feat_config) },
            { "model_config", model },
            { "lm_model", text(c->lm_config.model) },
            { "lm_scale", double(c->lm_config.scale) },
            { "decoding_method", text(c->decoding_method) },
            { "max_active_paths", c->max_active_paths },
            { "hotwords_file", text(c->hotwords_file) },
            { "hotwords_score", double(c->hotwords_score) },
            { "rule_fsts", text(c->rule_fsts) },
            { "rule_fars", text(c->rule_fars) },
            { "blank_penalty", double(c->blank_penalty) },
            { "hr_lexicon", text(c->hr.lexicon) },
            { "ctc_fst_graph", text(c->ctc_fst_decoder_config.graph) },
        });
    if (returnsNull("recognizer"))
        return nullptr;
    return reinterpret_cast<const SherpaOnnxOfflineRecognizer*>(new Recognizer);
}

FAKE_EXPORT void SherpaOnnxDestroyOfflineRecognizer(const SherpaOnnxOfflineRecognizer* recognizer)
{
    delete reinterpret_cast<const Recognizer*>(recognizer);
}

FAKE_EXPORT const SherpaOnnxOfflineStream* SherpaOnnxCreateOfflineStream(const SherpaOnnxOfflineRecognizer*)
{
    if (returnsNull("offlineStream"))
        return nullptr;
    return reinterpret_cast<const SherpaOnnxOfflineStream*>(new OfflineStream);
}

FAKE_EXPORT void SherpaOnnxDestroyOfflineStream(const SherpaOnnxOfflineStream* stream)
{
    delete reinterpret_cast<const OfflineStream*>(stream);
}

FAKE_EXPORT void SherpaOnnxAcceptWaveformOffline(
    const SherpaOnnxOfflineStream* handle, int32_t, const float*, int32_t n)
{
    const_cast<OfflineStream*>(reinterpret_cast<const OfflineStream*>(handle))->samples += n;
}

FAKE_EXPORT void SherpaOnnxDecodeOfflineStream(const SherpaOnnxOfflineRecognizer*, const SherpaOnnxOfflineStream*)
{
}

#ifndef FAKE_SHERPA_WITHOUT_OFFLINE_RESULT
FAKE_EXPORT const SherpaOnnxOfflineRecognizerResult* SherpaOnnxGetOfflineStreamResult(const SherpaOnnxOfflineStream*)
{
    auto* result = new SherpaOnnxOfflineRecognizerResult {};
    result->text = strdup(env("FAKE_SHERPA_ASR_TEXT").constData());
    return result;
}
#endif

FAKE_EXPORT void SherpaOnnxDestroyOfflineRecognizerResult(const SherpaOnnxOfflineRecognizerResult* result)
{
    if (!result)
        return;
    std::free(const_cast<char*>(result->text));
    delete result;
}

#ifndef FAKE_SHERPA_WITHOUT_VERSION
FAKE_EXPORT const char* SherpaOnnxGetVersionStr()
{
    return "0.0.0-fake";
}
#endif
