/*
 * Describes the structures exchanged with the sherpa-onnx library and the pointer types for the
 * functions looked up in it. Keyword spotting creates a spotter and an online stream, feeds
 * samples, decodes while the stream is ready and then reads a result. Command recognition creates
 * a recognizer and an offline stream, feeds samples, decodes and reads a result. Whatever a create
 * or get-result function hands out goes back through the matching destroy function. Both waveform
 * functions take the sample rate before the samples and the sample count after them; swapping the
 * two integers would still compile.
 */
#pragma once

// Our declarations of the parts of the sherpa-onnx C API the worker uses. The
// release we ship (1.13.8) carries no header, so these layouts follow that
// release's C API exactly: fields keep their order and types, and structures the
// worker never fills are still declared so every later field keeps its offset.
// A different release may move fields; change this file together with the pin.
// The test against the shipped library catches a shifted recognizer layout: the
// library then reads "greedy_search" as some other field and says so.

#include <cstdint>

extern "C" {

// Embedded by value as the first member of both the spotter and the recognizer configuration, so a
// change in its size would shift every later field of both.
struct SherpaOnnxFeatureConfig {
    int32_t sample_rate;
    int32_t feature_dim;
};

// Streaming (keyword spotting) model.
struct SherpaOnnxOnlineTransducerModelConfig {
    const char* encoder;
    const char* decoder;
    const char* joiner;
};
struct SherpaOnnxOnlineParaformerModelConfig {
    const char* encoder;
    const char* decoder;
};
// Shared by zipformer2_ctc, nemo_ctc and t_one_ctc. If one of them needs another field, give it a
// structure of its own, because a field added here would move all three.
struct SherpaOnnxOnlineSingleModelConfig {
    const char* model;
};

// Not the same order as the offline model configuration: provider stands between num_threads and
// debug here. With 8-byte pointers each of these two integers is therefore followed by 4 bytes of
// padding.
struct SherpaOnnxOnlineModelConfig {
    SherpaOnnxOnlineTransducerModelConfig transducer;
    SherpaOnnxOnlineParaformerModelConfig paraformer;
    SherpaOnnxOnlineSingleModelConfig zipformer2_ctc;
    const char* tokens;
    int32_t num_threads;
    const char* provider;
    int32_t debug;
    const char* model_type;
    const char* modeling_unit;
    const char* bpe_vocab;
    const char* tokens_buf;
    // The size travels beside the pointer, so the two have to be set together; the same goes for
    // keywords_buf and keywords_buf_size.
    int32_t tokens_buf_size;
    SherpaOnnxOnlineSingleModelConfig nemo_ctc;
    SherpaOnnxOnlineSingleModelConfig t_one_ctc;
};

// The nested structures are held by value and have no default initialisers. Value-initialise the
// whole structure before filling it, otherwise the pointers left unset hold indeterminate values
// that the library would read.
struct SherpaOnnxKeywordSpotterConfig {
    SherpaOnnxFeatureConfig feat_config;
    SherpaOnnxOnlineModelConfig model_config;
    int32_t max_active_paths;
    int32_t num_trailing_blanks;
    float keywords_score;
    float keywords_threshold;
    const char* keywords_file;
    const char* keywords_buf;
    int32_t keywords_buf_size;
};

// Allocated by the library and released with DestroyKeywordResult. Text that is needed longer must
// be copied first, since the strings go with the result.
struct SherpaOnnxKeywordResult {
    const char* keyword;
    const char* tokens;
    const char* const* tokens_arr;
    // Gives the length of tokens_arr and timestamps.
    int32_t count;
    float* timestamps;
    float start_time;
    const char* json;
};

// Offline (command) model.
struct SherpaOnnxOfflineTransducerModelConfig {
    const char* encoder;
    const char* decoder;
    const char* joiner;
};
// Reused for every offline model described by a single path, from paraformer to fire_red_asr_ctc,
// so a change here moves many fields at once.
struct SherpaOnnxOfflineSingleModelConfig {
    const char* model;
};
// With 8-byte pointers this takes 32 bytes of pointers and 12 of integers, padded to 48. The
// padding belongs to the layout that the following fields count on.
struct SherpaOnnxOfflineWhisperModelConfig {
    const char* encoder;
    const char* decoder;
    const char* language;
    const char* task;
    int32_t tail_paddings;
    int32_t enable_token_timestamps;
    int32_t enable_segment_timestamps;
};
struct SherpaOnnxOfflineSenseVoiceModelConfig {
    const char* model;
    const char* language;
    // The interface carries switches as int32_t, so a C++ bool such as the configuration's useItn
    // has to become 0 or 1.
    int32_t use_itn;
};
struct SherpaOnnxOfflineMoonshineModelConfig {
    const char* preprocessor;
    const char* encoder;
    const char* uncached_decoder;
    const char* cached_decoder;
    const char* merged_decoder;
};
struct SherpaOnnxOfflineEncoderDecoderModelConfig {
    const char* encoder;
    const char* decoder;
};
struct SherpaOnnxOfflineCanaryModelConfig {
    const char* encoder;
    const char* decoder;
    const char* src_lang;
    const char* tgt_lang;
    int32_t use_pnc;
};
// The four 4-byte fields from max_new_tokens to seed fill 16 bytes, so language follows without
// padding, whereas itn is followed by 4 padding bytes before hotwords when pointers take 8 bytes.
struct SherpaOnnxOfflineFunAsrNanoModelConfig {
    const char* encoder_adaptor;
    const char* llm;
    const char* embedding;
    const char* tokenizer;
    const char* system_prompt;
    const char* user_prompt;
    int32_t max_new_tokens;
    float temperature;
    float top_p;
    int32_t seed;
    const char* language;
    int32_t itn;
    const char* hotwords;
};
// The last member of the offline model configuration. A field too many or too few here leaves the
// model fields before it in place but moves lm_config, decoding_method and what comes after them.
struct SherpaOnnxOfflineQwen3AsrModelConfig {
    const char* conv_frontend;
    const char* encoder;
    const char* decoder;
    const char* tokenizer;
    int32_t max_total_len;
    int32_t max_new_tokens;
    float temperature;
    float top_p;
    int32_t seed;
    const char* hotwords;
    const char* forced_aligner_conv_frontend;
    const char* forced_aligner_encoder;
    const char* forced_aligner_decoder;
    const char* forced_aligner_tokenizer;
};

// Holds one slot per model family next to the settings they share. Here num_threads and debug are
// neighbours and pack into 8 bytes, so the field order of the online structure must not be copied
// over.
struct SherpaOnnxOfflineModelConfig {
    SherpaOnnxOfflineTransducerModelConfig transducer;
    SherpaOnnxOfflineSingleModelConfig paraformer;
    SherpaOnnxOfflineSingleModelConfig nemo_ctc;
    SherpaOnnxOfflineWhisperModelConfig whisper;
    SherpaOnnxOfflineSingleModelConfig tdnn;
    const char* tokens;
    int32_t num_threads;
    int32_t debug;
    const char* provider;
    const char* model_type;
    const char* modeling_unit;
    const char* bpe_vocab;
    const char* telespeech_ctc;
    SherpaOnnxOfflineSenseVoiceModelConfig sense_voice;
    SherpaOnnxOfflineMoonshineModelConfig moonshine;
    SherpaOnnxOfflineEncoderDecoderModelConfig fire_red_asr;
    SherpaOnnxOfflineSingleModelConfig dolphin;
    SherpaOnnxOfflineSingleModelConfig zipformer_ctc;
    SherpaOnnxOfflineCanaryModelConfig canary;
    SherpaOnnxOfflineSingleModelConfig wenet_ctc;
    SherpaOnnxOfflineSingleModelConfig omnilingual;
    SherpaOnnxOfflineSingleModelConfig medasr;
    SherpaOnnxOfflineFunAsrNanoModelConfig funasr_nano;
    SherpaOnnxOfflineSingleModelConfig fire_red_asr_ctc;
    SherpaOnnxOfflineQwen3AsrModelConfig qwen3_asr;
};

struct SherpaOnnxOfflineLMConfig {
    const char* model;
    float scale;
};
struct SherpaOnnxHomophoneReplacerConfig {
    const char* dict_dir;
    const char* lexicon;
    const char* rule_fsts;
};
struct SherpaOnnxOfflineCtcFstDecoderConfig {
    const char* graph;
    int32_t max_active;
};

// As with the spotter configuration, value-initialise it before setting fields. The offset of
// decoding_method depends on the sizes of the three structures ahead of it, which makes it a good
// field to check a layout by.
struct SherpaOnnxOfflineRecognizerConfig {
    SherpaOnnxFeatureConfig feat_config;
    SherpaOnnxOfflineModelConfig model_config;
    SherpaOnnxOfflineLMConfig lm_config;
    const char* decoding_method;
    int32_t max_active_paths;
    const char* hotwords_file;
    float hotwords_score;
    const char* rule_fsts;
    const char* rule_fars;
    float blank_penalty;
    SherpaOnnxHomophoneReplacerConfig hr;
    SherpaOnnxOfflineCtcFstDecoderConfig ctc_fst_decoder_config;
};

// Allocated by the library and released with DestroyOfflineRecognizerResult, so the text has to be
// copied before that call.
struct SherpaOnnxOfflineRecognizerResult {
    const char* text;
    float* timestamps;
    int32_t count;
    const char* tokens;
    const char* const* tokens_arr;
    const char* json;
    const char* lang;
    const char* emotion;
    const char* event;
    float* durations;
    float* ys_log_probs;
    const float* segment_timestamps;
    const float* segment_durations;
    const char* segment_texts;
    const char* const* segment_texts_arr;
    // Counts the segment arrays; the token arrays are counted by count above, and the two numbers
    // are independent.
    int32_t segment_count;
};

// Handles are opaque.
struct SherpaOnnxKeywordSpotter;
// Left incomplete on purpose of the interface: code can hold a pointer to a handle but cannot
// create, copy or measure one. Online and offline streams are distinct types, so the compiler
// rejects an offline stream passed to a keyword function.
struct SherpaOnnxOnlineStream;
struct SherpaOnnxOfflineRecognizer;
struct SherpaOnnxOfflineStream;

} // extern "C"

// The 19 functions, in the order they are resolved.
namespace SherpaOnnxCApi {
using CreateKeywordSpotter = const SherpaOnnxKeywordSpotter* (*)(const SherpaOnnxKeywordSpotterConfig*);
using DestroyKeywordSpotter = void (*)(const SherpaOnnxKeywordSpotter*);
using CreateKeywordStream = const SherpaOnnxOnlineStream* (*)(const SherpaOnnxKeywordSpotter*);
using IsKeywordStreamReady = int32_t (*)(const SherpaOnnxKeywordSpotter*, const SherpaOnnxOnlineStream*);
using DecodeKeywordStream = void (*)(const SherpaOnnxKeywordSpotter*, const SherpaOnnxOnlineStream*);
using ResetKeywordStream = void (*)(const SherpaOnnxKeywordSpotter*, const SherpaOnnxOnlineStream*);
using GetKeywordResult
    = const SherpaOnnxKeywordResult* (*)(const SherpaOnnxKeywordSpotter*, const SherpaOnnxOnlineStream*);
using DestroyKeywordResult = void (*)(const SherpaOnnxKeywordResult*);
using DestroyOnlineStream = void (*)(const SherpaOnnxOnlineStream*);
using OnlineStreamAcceptWaveform = void (*)(const SherpaOnnxOnlineStream*, int32_t, const float*, int32_t);
using CreateOfflineRecognizer = const SherpaOnnxOfflineRecognizer* (*)(const SherpaOnnxOfflineRecognizerConfig*);
using DestroyOfflineRecognizer = void (*)(const SherpaOnnxOfflineRecognizer*);
using CreateOfflineStream = const SherpaOnnxOfflineStream* (*)(const SherpaOnnxOfflineRecognizer*);
using DestroyOfflineStream = void (*)(const SherpaOnnxOfflineStream*);
using AcceptWaveformOffline = void (*)(const SherpaOnnxOfflineStream*, int32_t, const float*, int32_t);
using DecodeOfflineStream = void (*)(const SherpaOnnxOfflineRecognizer*, const SherpaOnnxOfflineStream*);
using GetOfflineStreamResult = const SherpaOnnxOfflineRecognizerResult* (*)(const SherpaOnnxOfflineStream*);
using DestroyOfflineRecognizerResult = void (*)(const SherpaOnnxOfflineRecognizerResult*);
using GetVersionStr = const char* (*)();
} // namespace SherpaOnnxCApi
