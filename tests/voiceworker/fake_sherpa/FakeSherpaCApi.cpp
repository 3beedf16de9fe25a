// A stand-in for the sherpa-onnx C API library, built from the worker's own
// declarations. It records every field of each configuration it receives as
// JSON (strings as text or null, numbers as numbers) and plays a
// scripted spotter and recognizer driven by environment variables:
//   FAKE_SHERPA_TRACE_DIR      folder receiving kws.json and asr.json
//   FAKE_SHERPA_NULL           comma list of creators returning NULL:
//                              spotter, keywordStream, recognizer, offlineStream
//   FAKE_SHERPA_THROW          the same names, for creators that throw instead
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
#include <stdexcept>
#include <string>

// C linkage keeps the function names unmangled so they can be looked up by their plain names, and
// default visibility exports them even if the build hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Read afresh on every call, so a variable changed between two calls takes effect without
// reloading the library. An unset variable and an empty one both come back as an empty array.
QByteArray env(const char* name)
{
    return qgetenv(name);
}

bool returnsNull(const char* creator)
{
    // Names must match exactly, with no spaces trimmed: "spotter, recognizer" selects the spotter
    // but not the recognizer. An unset variable splits into one empty name, which matches no
    // creator.
    const QList<QByteArray> names = env("FAKE_SHERPA_NULL").split(',');
    return names.contains(QByteArray(creator));
}

// The shipped library throws from a creator on a damaged model file.
void throwIfAsked(const char* creator)
{
    // Uses the same exact matching as returnsNull(). The exception leaves through a C function, so
    // the caller has to catch it on its side of the library boundary.
    if (env("FAKE_SHERPA_THROW").split(',').contains(QByteArray(creator)))
        throw std::runtime_error(std::string("fake failure in ") + creator);
}

// Keeps a null pointer apart from an empty string: the first is recorded as JSON null, the second
// as "". A test can thus tell a field left unset from one deliberately set to nothing.
QJsonValue text(const char* value)
{
    return value ? QJsonValue(QString::fromUtf8(value)) : QJsonValue(QJsonValue::Null);
}

// Writes one configuration as a JSON file in the trace folder.
void trace(const char* fileName, const QJsonObject& object)
{
    const QByteArray dir = env("FAKE_SHERPA_TRACE_DIR");
    // Without a trace folder the fake still plays its script and just records nothing.
    if (dir.isEmpty())
        return;
    // Truncating means the file describes the latest creation: a second spotter replaces the
    // kws.json of the first. A file that can't be opened is skipped silently, so a missing trace
    // can also mean a wrong folder.
    QFile file(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(fileName));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(object).toJson());
}

// Covers the differently typed model structs that are recorded by their model field alone; being a
// template, it needs no common base among these C structs.
template <typename Single> QJsonObject single(const Single& config)
{
    return { { "model", text(config.model) } };
}

// Shared by both creators, so feat_config has the same shape in kws.json and asr.json.
QJsonObject feature(const SherpaOnnxFeatureConfig& c)
{
    return { { "sample_rate", c.sample_rate }, { "feature_dim", c.feature_dim } };
}

// Gives the caller a distinct non-null handle to hold and destroy. The state of the spotting
// script lives in KeywordStream, so streams don't affect one another.
struct Spotter {
    int dummy = 0;
};
// State behind an online stream handle. Accepting audio updates loudMs and pending, decoding turns
// them into spotted, and fetching a result reads spotted.
struct KeywordStream {
    // Length of the current unbroken loud run, not a total: one quiet chunk sets it back to zero.
    double loudMs = 0;
    // True between accepting audio and decoding it.
    bool pending = false;
    // Verdict of the last decode, replaced by the next one.
    bool spotted = false;
};
// Non-null handle without state, since the recognized text comes straight from the environment.
struct Recognizer {
    int dummy = 0;
};
struct OfflineStream {
    int samples = 0;
};

} // namespace

// Records the configuration, then fails or succeeds as scripted. The returned handle is owned by
// the caller and has to go back through SherpaOnnxDestroyKeywordSpotter().
FAKE_EXPORT const SherpaOnnxKeywordSpotter* SherpaOnnxCreateKeywordSpotter(const SherpaOnnxKeywordSpotterConfig* c)
{
    const SherpaOnnxOnlineModelConfig& m = c->model_config;
    const QJsonObject model {
        { "transducer",
            QJsonObject { { "encoder", text(m.transducer.encoder) }, { "decoder", text(m.transducer.decoder) },
                { "joiner", text(m.transducer.joiner) } } },
        { "paraformer",
            QJsonObject { { "encoder", text(m.paraformer.encoder) }, { "decoder", text(m.paraformer.decoder) } } },
        { "zipformer2_ctc", single(m.zipformer2_ctc) },
        { "tokens", text(m.tokens) },
        { "num_threads", m.num_threads },
        { "provider", text(m.provider) },
        { "debug", m.debug },
        { "model_type", text(m.model_type) },
        { "modeling_unit", text(m.modeling_unit) },
        { "bpe_vocab", text(m.bpe_vocab) },
        { "tokens_buf", text(m.tokens_buf) },
        { "tokens_buf_size", m.tokens_buf_size },
        { "nemo_ctc", single(m.nemo_ctc) },
        { "t_one_ctc", single(m.t_one_ctc) },
    };
    // Traced before any scripted failure, so a test can inspect the configuration even when
    // creation throws or returns null. Float fields are widened to double, so a value such as 0.1f
    // is recorded as about 0.100000001 and should be compared as a float.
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
    // Checked before the null list: a creator named in both variables throws.
    throwIfAsked("spotter");
    if (returnsNull("spotter"))
        return nullptr;
    // The API's handle type is opaque to callers, so it can carry the address of the fake's own
    // type. Each function receiving the handle must cast back to that same type.
    return reinterpret_cast<const SherpaOnnxKeywordSpotter*>(new Spotter);
}

FAKE_EXPORT void SherpaOnnxDestroyKeywordSpotter(const SherpaOnnxKeywordSpotter* spotter)
{
    // Deleting through the real type matches the new in the creator; a null handle does nothing.
    delete reinterpret_cast<const Spotter*>(spotter);
}

// Has its own failure name, so a test can let the spotter succeed and fail one step later. The
// spotter handle is ignored and no configuration is recorded.
FAKE_EXPORT const SherpaOnnxOnlineStream* SherpaOnnxCreateKeywordStream(const SherpaOnnxKeywordSpotter*)
{
    throwIfAsked("keywordStream");
    if (returnsNull("keywordStream"))
        return nullptr;
    return reinterpret_cast<const SherpaOnnxOnlineStream*>(new KeywordStream);
}

FAKE_EXPORT void SherpaOnnxDestroyOnlineStream(const SherpaOnnxOnlineStream* stream)
{
    // Online streams in this library come from SherpaOnnxCreateKeywordStream(), so the cast to
    // KeywordStream matches what was allocated.
    delete reinterpret_cast<const KeywordStream*>(stream);
}

FAKE_EXPORT void SherpaOnnxOnlineStreamAcceptWaveform(
    const SherpaOnnxOnlineStream* handle, int32_t sampleRate, const float* samples, int32_t n)
{
    // The API passes streams as const pointers although feeding changes them; the object was
    // allocated non-const, so casting const away is valid.
    auto* stream = const_cast<KeywordStream*>(reinterpret_cast<const KeywordStream*>(handle));
    double sum = 0;
    // Sums the squares in double, from which the root mean square of the chunk follows.
    for (int32_t i = 0; i < n; ++i)
        sum += double(samples[i]) * samples[i];
    // Testing n first avoids dividing by zero. Samples all at 0.1 have a root mean square of 0.1
    // and count as loud; at 0.05 or less in level a chunk is quiet.
    const bool loud = n > 0 && std::sqrt(sum / n) > 0.05;
    // 480 loud samples at 16000 Hz add 30 ms, so ten such chunks in a row reach the default 300
    // ms. A quiet or empty chunk drops the run to zero.
    stream->loudMs = loud ? stream->loudMs + n * 1000.0 / sampleRate : 0;
    // An empty chunk also clears the flag, leaving nothing to decode.
    stream->pending = n > 0;
}

FAKE_EXPORT int32_t SherpaOnnxIsKeywordStreamReady(
    const SherpaOnnxKeywordSpotter*, const SherpaOnnxOnlineStream* handle)
{
    // Stays 1 until the next decode, so a loop that decodes while the stream is ready ends after a
    // single pass.
    return reinterpret_cast<const KeywordStream*>(handle)->pending ? 1 : 0;
}

// Judges the loud run collected so far against the scripted limit; the audio itself is no longer
// needed at this point.
FAKE_EXPORT void SherpaOnnxDecodeKeywordStream(const SherpaOnnxKeywordSpotter*, const SherpaOnnxOnlineStream* handle)
{
    auto* stream = const_cast<KeywordStream*>(reinterpret_cast<const KeywordStream*>(handle));
    // Without this the stream would remain ready and a decode loop would never finish.
    stream->pending = false;
    const QByteArray after = env("FAKE_SHERPA_KEYWORD_AFTER_MS");
    // Text that is not a number converts to 0, which makes the keyword appear at the first decode,
    // even after quiet audio.
    const double needed = after.isEmpty() ? 300 : after.toDouble();
    // Recomputed on each decode: it stays true while loud audio continues and turns false after a
    // quiet chunk, so the result has to be fetched before more audio is decoded. With no keyword
    // scripted it is never true.
    stream->spotted = !env("FAKE_SHERPA_KEYWORD").isEmpty() && stream->loudMs >= needed;
}

FAKE_EXPORT void SherpaOnnxResetKeywordStream(const SherpaOnnxKeywordSpotter*, const SherpaOnnxOnlineStream* handle)
{
    // Clears the loud run as well as the verdict, so a keyword must be earned again with the full
    // loud duration after a reset.
    auto* stream = const_cast<KeywordStream*>(reinterpret_cast<const KeywordStream*>(handle));
    *stream = KeywordStream {};
}

// Returns a result in both cases; an empty keyword means nothing was spotted. The caller owns it
// and releases it with SherpaOnnxDestroyKeywordResult().
FAKE_EXPORT const SherpaOnnxKeywordResult* SherpaOnnxGetKeywordResult(
    const SherpaOnnxKeywordSpotter*, const SherpaOnnxOnlineStream* handle)
{
    // The braces zero the fields this fake doesn't fill, so a caller reading them finds null or
    // zero rather than garbage.
    auto* result = new SherpaOnnxKeywordResult {};
    // The keyword is copied because the array returned by env() is temporary. Reading a result
    // doesn't clear spotted: without a reset the same keyword can be returned again.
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
    // The two releases differ because the allocations do: strdup() uses malloc, the struct uses
    // new.
    std::free(const_cast<char*>(result->keyword));
    delete result;
}

// Follows the same order as the spotter creator: trace, throw, null, then a handle owned by the
// caller.
FAKE_EXPORT const SherpaOnnxOfflineRecognizer* SherpaOnnxCreateOfflineRecognizer(
    const SherpaOnnxOfflineRecognizerConfig* c)
{
    const SherpaOnnxOfflineModelConfig& m = c->model_config;
    const auto& w = m.whisper;
    const auto& mo = m.moonshine;
    const auto& ca = m.canary;
    const auto& fn = m.funasr_nano;
    const auto& q = m.qwen3_asr;
    // The nesting mirrors the C configuration, model family by model family, so a family the
    // worker should leave alone can be checked too. telespeech_ctc is itself a C string and
    // therefore goes through text() instead of single().
    const QJsonObject model {
        { "transducer",
            QJsonObject { { "encoder", text(m.transducer.encoder) }, { "decoder", text(m.transducer.decoder) },
                { "joiner", text(m.transducer.joiner) } } },
        { "paraformer", single(m.paraformer) },
        { "nemo_ctc", single(m.nemo_ctc) },
        { "whisper",
            QJsonObject { { "encoder", text(w.encoder) }, { "decoder", text(w.decoder) },
                { "language", text(w.language) }, { "task", text(w.task) }, { "tail_paddings", w.tail_paddings },
                { "enable_token_timestamps", w.enable_token_timestamps },
                { "enable_segment_timestamps", w.enable_segment_timestamps } } },
        { "tdnn", single(m.tdnn) },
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
        { "moonshine",
            QJsonObject { { "preprocessor", text(mo.preprocessor) }, { "encoder", text(mo.encoder) },
                { "uncached_decoder", text(mo.uncached_decoder) }, { "cached_decoder", text(mo.cached_decoder) },
                { "merged_decoder", text(mo.merged_decoder) } } },
        { "fire_red_asr",
            QJsonObject { { "encoder", text(m.fire_red_asr.encoder) }, { "decoder", text(m.fire_red_asr.decoder) } } },
        { "dolphin", single(m.dolphin) },
        { "zipformer_ctc", single(m.zipformer_ctc) },
        { "canary",
            QJsonObject { { "encoder", text(ca.encoder) }, { "decoder", text(ca.decoder) },
                { "src_lang", text(ca.src_lang) }, { "tgt_lang", text(ca.tgt_lang) }, { "use_pnc", ca.use_pnc } } },
        { "wenet_ctc", single(m.wenet_ctc) },
        { "omnilingual", single(m.omnilingual) },
        { "medasr", single(m.medasr) },
        { "funasr_nano",
            QJsonObject { { "encoder_adaptor", text(fn.encoder_adaptor) }, { "llm", text(fn.llm) },
                { "embedding", text(fn.embedding) }, { "tokenizer", text(fn.tokenizer) },
                { "system_prompt", text(fn.system_prompt) }, { "user_prompt", text(fn.user_prompt) },
                { "max_new_tokens", fn.max_new_tokens }, { "temperature", double(fn.temperature) },
                { "top_p", double(fn.top_p) }, { "seed", fn.seed }, { "language", text(fn.language) },
                { "itn", fn.itn }, { "hotwords", text(fn.hotwords) } } },
        { "fire_red_asr_ctc", single(m.fire_red_asr_ctc) },
        { "qwen3_asr",
            QJsonObject { { "conv_frontend", text(q.conv_frontend) }, { "encoder", text(q.encoder) },
                { "decoder", text(q.decoder) }, { "tokenizer", text(q.tokenizer) },
                { "max_total_len", q.max_total_len }, { "max_new_tokens", q.max_new_tokens },
                { "temperature", double(q.temperature) }, { "top_p", double(q.top_p) }, { "seed", q.seed },
                { "hotwords", text(q.hotwords) },
                { "forced_aligner_conv_frontend", text(q.forced_aligner_conv_frontend) },
                { "forced_aligner_encoder", text(q.forced_aligner_encoder) },
                { "forced_aligner_decoder", text(q.forced_aligner_decoder) },
                { "forced_aligner_tokenizer", text(q.forced_aligner_tokenizer) } } },
    };
    // Written under another name than the spotter's trace, so one folder can hold both
    // configurations of a run.
    trace("asr.json",
        QJsonObject {
            { "feat_config", feature(c->feat_config) },
            { "model_config", model },
            { "lm_config",
                QJsonObject { { "model", text(c->lm_config.model) }, { "scale", double(c->lm_config.scale) } } },
            { "decoding_method", text(c->decoding_method) },
            { "max_active_paths", c->max_active_paths },
            { "hotwords_file", text(c->hotwords_file) },
            { "hotwords_score", double(c->hotwords_score) },
            { "rule_fsts", text(c->rule_fsts) },
            { "rule_fars", text(c->rule_fars) },
            { "blank_penalty", double(c->blank_penalty) },
            { "hr",
                QJsonObject { { "dict_dir", text(c->hr.dict_dir) }, { "lexicon", text(c->hr.lexicon) },
                    { "rule_fsts", text(c->hr.rule_fsts) } } },
            { "ctc_fst_decoder_config",
                QJsonObject { { "graph", text(c->ctc_fst_decoder_config.graph) },
                    { "max_active", c->ctc_fst_decoder_config.max_active } } },
        });
    // As with the spotter, the trace is already written and throwing takes precedence over
    // returning null.
    throwIfAsked("recognizer");
    if (returnsNull("recognizer"))
        return nullptr;
    return reinterpret_cast<const SherpaOnnxOfflineRecognizer*>(new Recognizer);
}

FAKE_EXPORT void SherpaOnnxDestroyOfflineRecognizer(const SherpaOnnxOfflineRecognizer* recognizer)
{
    // Must stay paired with the Recognizer allocated by the creator; null is accepted.
    delete reinterpret_cast<const Recognizer*>(recognizer);
}

// Can be made to fail separately from the recognizer, which covers a failure at the time of a
// recognition instead of at loading.
FAKE_EXPORT const SherpaOnnxOfflineStream* SherpaOnnxCreateOfflineStream(const SherpaOnnxOfflineRecognizer*)
{
    throwIfAsked("offlineStream");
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
    // Adds up the sample counts of successive calls; the sample rate and the audio content play no
    // part.
    const_cast<OfflineStream*>(reinterpret_cast<const OfflineStream*>(handle))->samples += n;
}

// Nothing to compute: the result function takes its text from the environment, whether or not this
// was called.
FAKE_EXPORT void SherpaOnnxDecodeOfflineStream(const SherpaOnnxOfflineRecognizer*, const SherpaOnnxOfflineStream*)
{
}

#ifndef FAKE_SHERPA_WITHOUT_OFFLINE_RESULT
// Gives the same scripted text for any stream, even one that received no audio. The caller owns
// the result.
FAKE_EXPORT const SherpaOnnxOfflineRecognizerResult* SherpaOnnxGetOfflineStreamResult(const SherpaOnnxOfflineStream*)
{
    auto* result = new SherpaOnnxOfflineRecognizerResult {};
    // An unset variable gives an empty string, not a null pointer, because constData() of an empty
    // array still points to a terminator.
    result->text = strdup(env("FAKE_SHERPA_ASR_TEXT").constData());
    return result;
}
#endif

FAKE_EXPORT void SherpaOnnxDestroyOfflineRecognizerResult(const SherpaOnnxOfflineRecognizerResult* result)
{
    if (!result)
        return;
    // Mirrors the allocation in SherpaOnnxGetOfflineStreamResult(): free() for the duplicated
    // text, delete for the struct.
    std::free(const_cast<char*>(result->text));
    delete result;
}

#ifndef FAKE_SHERPA_WITHOUT_VERSION
FAKE_EXPORT const char* SherpaOnnxGetVersionStr()
{
    // A string literal with static lifetime, which the caller must not free.
    return "0.0.0-fake";
}
#endif
